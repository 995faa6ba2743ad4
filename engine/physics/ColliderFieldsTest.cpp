// The authored fields of the physics components, as a scene file sets them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/FieldReading.h"

#include <functional>

#include "engine/content/ComponentRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/physics/WheelCollider.h"

namespace {

using engine::Vec3;

using support::NoReferences;

// Sets authored fields of the physics components by name from JSON, the way a scene file does.
// Each table row goes through the registry: the class is looked up by type name, the field by its
// own name, a new component is created, the parsed JSON is read into it, and a typed check then
// inspects the component itself. After the table come a value of the wrong length, which has to be
// refused, and the base class, which has to be marked abstract.
TEST(ColliderFields, ScenesSetEveryAuthoredField) {
  struct Case {
    const char* type;
    const char* field;
    const char* json;
    // Gets the base Component and casts it down to the class in `type` or a base of it. The
    // static_cast is unchecked, so a row whose cast does not fit its type is undefined behaviour,
    // not a failed expectation.
    std::function<bool(engine::Component&)> holds;
  };
  // The isTrigger and layer rows name concrete classes although Collider declares those members,
  // so they fail if inherited fields cannot be found through the derived class.
  const Case cases[] = {
      {"BoxCollider", "size", "[1, 2, 3]", [](auto& c) { return static_cast<engine::BoxCollider&>(c).size == Vec3(1, 2, 3); }},
      {"BoxCollider", "center", "[0, 1, 0]", [](auto& c) { return static_cast<engine::BoxCollider&>(c).center == Vec3(0, 1, 0); }},
      {"BoxCollider", "isTrigger", "true", [](auto& c) { return static_cast<engine::Collider&>(c).isTrigger; }},
      {"SphereCollider", "layer", "9", [](auto& c) { return static_cast<engine::Collider&>(c).layer == 9; }},
      {"SphereCollider", "radius", "2.5", [](auto& c) { return static_cast<engine::SphereCollider&>(c).radius == 2.5f; }},
      {"CapsuleCollider", "direction", "2", [](auto& c) { return static_cast<engine::CapsuleCollider&>(c).direction == 2; }},
      {"CapsuleCollider", "height", "3", [](auto& c) { return static_cast<engine::CapsuleCollider&>(c).height == 3; }},
      {"MeshCollider", "vertices", "[[0,0,0],[1,0,0],[0,0,1]]",
       [](auto& c) { return static_cast<engine::MeshCollider&>(c).vertices.size() == 3; }},
      {"MeshCollider", "triangles", "[0, 2, 1]",
       [](auto& c) { return static_cast<engine::MeshCollider&>(c).triangles == std::vector<int>{0, 2, 1}; }},
      {"TerrainCollider", "resolution", "3", [](auto& c) { return static_cast<engine::TerrainCollider&>(c).resolution == 3; }},
      {"TerrainCollider", "heights", "[0, 0.5, 1, 0]",
       [](auto& c) { return static_cast<engine::TerrainCollider&>(c).heights.size() == 4; }},
      {"Rigidbody", "isKinematic", "true", [](auto& c) { return static_cast<engine::Rigidbody&>(c).isKinematic(); }},
      {"Rigidbody", "centerOfMass", "[0, -1, 0]",
       [](auto& c) { return static_cast<engine::Rigidbody&>(c).centerOfMass() == Vec3(0, -1, 0); }},
      {"Rigidbody", "drag", "0.5", [](auto& c) { return static_cast<engine::Rigidbody&>(c).drag == 0.5f; }},
      {"CharacterController", "slopeLimit", "60",
       [](auto& c) { return static_cast<engine::CharacterController&>(c).slopeLimit == 60; }},
      {"CharacterController", "isTrigger", "false", [](auto& c) { return !static_cast<engine::Collider&>(c).isTrigger; }},
      {"WheelCollider", "suspensionDistance", "0.2",
       [](auto& c) { return static_cast<engine::WheelCollider&>(c).suspensionDistance == 0.2f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.field);
    const engine::ComponentClass* cls = engine::ComponentRegistry::Instance().Find(c.type);
    ASSERT_NE(cls, nullptr);
    const engine::FieldInfo* field = cls->FindField(c.field);
    ASSERT_NE(field, nullptr);
    auto component = cls->Create();
    // One context per row, so the error text printed on a failure belongs to this row.
    NoReferences context;
    ASSERT_TRUE(field->read(*component, nlohmann::json::parse(c.json), context)) << context.error();
    EXPECT_TRUE(c.holds(*component));
  }
  const engine::ComponentClass* box = engine::ComponentRegistry::Instance().Find("BoxCollider");
  NoReferences context;
  auto component = box->Create();
  // A Vec3 field needs three numbers; two make the read return false.
  EXPECT_FALSE(box->FindField("size")->read(*component, nlohmann::json::parse("[1, 2]"), context));
  // Collider leaves BuildShape pure virtual, so it is registered but cannot be created itself.
  EXPECT_TRUE(engine::ComponentRegistry::Instance().Find("Collider")->abstract());
}

}  // namespace
