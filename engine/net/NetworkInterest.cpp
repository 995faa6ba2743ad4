/*
 * Registers the component and describes Radius under that name as its one field.
 */
#include "engine/net/NetworkInterest.h"

#include "engine/content/ComponentRegistry.h"

namespace engine::net {

void NetworkInterest::Describe(ClassBuilder<NetworkInterest>& c) { c.Field("Radius", &NetworkInterest::Radius); }

VANTOR_COMPONENT(NetworkInterest, engine::Component);

}  // namespace engine::net
