/*
 * Passes the component's URL to OpenWebAddress when AbrirURL is called; the result is dropped, so
 * a refusal does not reach the caller.
 */
#include "game/world/url.h"

#include "engine/content/ComponentRegistry.h"
#include "game/world/SystemBrowser.h"

namespace game {

void url::AbrirURL() { OpenWebAddress(URL); }

void url::Describe(engine::ClassBuilder<url>& c) {
  c.Field("URL", &url::URL);
  c.Message("AbrirURL", &url::AbrirURL);
}

VANTOR_COMPONENT(url, engine::Component);

}  // namespace game
