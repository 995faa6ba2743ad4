// The weapon tests' shared set-up (WeaponTestWorld.h).
#include "tests/support/WeaponTestWorld.h"

#include "engine/content/Assets.h"
#include "game/characters/CharacterSystem.h"
#include "game/hub/HubSystem.h"
#include "game/items/CharacterInventory.h"
#include "game/net/GameManager.h"
#include "tests/support/Devices.h"

namespace weapon_test {

// Writes the templates the weapon tests load. They refer to each other by path below root without
// the extension, so "templates/test/items/Bullets" is the file templates/test/items/Bullets.json,
// and moving a file means changing each path that names it.
void WriteWeaponAssets(const std::filesystem::path& root) {
  using support::WriteFile;
  // The fields text is pasted into the ItemData object after a comma, so it must be at least one
  // complete JSON member with no trailing comma.
  auto item = [&](const std::string& file, const std::string& fields) {
    WriteFile(root / ("templates/test/items/" + file + ".json"),
              R"({"name": ")" + file + R"(", "components": [{"type": "NetworkIdentity"}, {"type": "ItemData", )" +
                  fields + R"(}, {"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}]})");
  };
  item("Rifle", R"("ItemName": "Rifle", "Stack": false, "ItemFPS": "templates/test/weapons/RifleHeld")");
  item("Bullets", R"("ItemName": "Bullets")");
  item("Shotgun", R"("ItemName": "Shotgun", "Stack": false, "ItemFPS": "templates/test/weapons/ShotgunHeld")");
  item("Beans", R"("ItemName": "Beans")");
  // Fields left out here, such as HoldFire, BulletNum and Distance, keep the component's defaults,
  // while the shotgun below sets them. Both weapons name the same Bullets item.
  WriteFile(root / "templates/test/weapons/RifleHeld.json", R"({"name": "RifleHeld", "components": [
      {"type": "FPSWeaponEquipment", "FireRate": 0.09, "Damage": 20, "Ammo": 30, "AmmoMax": 30, "ClipSize": 30,
       "ItemUsed": "templates/test/items/Bullets", "FOVZoom": 30}]})");
  WriteFile(root / "templates/test/weapons/ShotgunHeld.json", R"({"name": "ShotgunHeld", "components": [
      {"type": "FPSWeaponEquipment", "HoldFire": false, "FireRate": 0.8, "BulletNum": 8, "Damage": 12,
       "Distance": 30, "Ammo": 6, "AmmoMax": 6, "ClipSize": 1, "ItemUsed": "templates/test/items/Bullets"}]})");
  // The list order gives Rifle 0, Bullets 1, Shotgun 2 and Beans 3. Add new items at the end so
  // that these positions hold.
  WriteFile(root / "templates/test/weapons/Catalog.json", R"({"name": "Catalog", "components": [{"type": "ItemManager",
      "ItemsList": ["templates/test/items/Rifle", "templates/test/items/Bullets", "templates/test/items/Shotgun",
                    "templates/test/items/Beans"]}]})");
  // Builds one body part as JSON text. The size arrives as a ready-made JSON array, while the
  // numbers go through to_string, so 0.45 is written as 0.450000.
  auto part = [](const char* name, float y, const char* size, float mult) {
    return std::string(R"({"name": ")") + name + R"(", "position": [0, )" + std::to_string(y) +
           R"(, 0], "components": [{"type": "BoxCollider", "size": )" + size +
           R"(}, {"type": "HitMark", "Freeze": true, "DamageMult": )" + std::to_string(mult) + "}]}";
  };
  // With size as the full extent, the parts stack without gaps: legs from 0 to 0.9, torso from 0.9
  // to 1.5, head from 1.5 to 1.8. The height of a level shot therefore decides the part and its
  // multiplier. The View entry ends in a comma because the parts are joined on as further
  // children.
  WriteFile(root / "templates/test/Shooter.json",
            std::string(R"({"name": "Shooter", "tag": "Player", "components": [
      {"type": "NetworkIdentity"},
      {"type": "CharacterInventory", "FPSItemView": "View/Hand"},
      {"type": "TestFighter", "DeadReplacement": "templates/test/FighterBody", "DeadReplaceLifeTime": 1,
       "DestroyOnDead": false},
      {"type": "FPSRayActive", "IgnoreTag": ["Player", "Zumbi"]},
      {"type": "FPSController", "FPSViewPart": "View", "FPSCamera": "View/Camera"}],
     "children": [
      {"name": "View", "position": [0, 1.6, 0], "children": [
        {"name": "Camera", "components": [{"type": "Camera"}]},
        {"name": "Hand", "components": [{"type": "ItemSticker", "equipType": 6}]}]},
      )") + part("Legs", 0.45f, "[0.4, 0.9, 0.3]", 0.5f) + ",\n" + part("Torso", 1.2f, "[0.5, 0.6, 0.3]", 1) + ",\n" +
                part("Head", 1.65f, "[0.3, 0.3, 0.3]", 2.5f) + "]}");
}

// The CombatNet base has to be built first, as it provides the assets folder and the devices. The
// templates are then written before anything registers or loads them.
WeaponNet::WeaponNet(int count) : CombatNet(count) {
  WriteWeaponAssets(net().assets());
  Register("templates/test/Shooter");
  for (int i = 0; i < count; ++i) {
    engine::World::Scope scope((*this)[i]);
    engine::GameObject* managers = engine::Instantiate(engine::LoadPrefab("templates/test/weapons/Catalog"));
    game::HubSystem& hub = game::HubSystem::Of((*this)[i]);
    // Each device has its own hub, so each gets its own catalog and game manager. The catalog
    // stays null if its template could not be instantiated.
    hub.itemManager = managers ? managers->GetComponent<game::ItemManager>() : nullptr;
    engine::GameObject* gm = (*this)[i].CreateObject("GameManager");
    hub.gameManager = gm->AddComponent<game::GameManager>();
  }
  NamePlayers();
}

// Gives the host the ID "0" and every other device its connection number as text, so connection 2
// becomes "2". It needs the game managers to exist, which is why the constructor calls it last; a
// device without one is skipped.
void WeaponNet::NamePlayers() {
  for (int i = 0; i < devices().size(); ++i)
    if (game::GameManager* gm = game::HubSystem::Of((*this)[i]).gameManager.get())
      gm->PlayerID = i == 0 ? "0" : std::to_string(ConnectionOf(i));
}

// Returns the network ID of the new shooter, or 0 on failure. A negative owner means no connection
// plays it, so it is returned as soon as it is spawned.
uint32_t WeaponNet::Shooter(engine::Vec3 at, const std::string& id, const std::string& team, int owner) {
  uint32_t made = Spawn(at, id, team, owner, "templates/test/Shooter");
  if (!made || owner < 0) return made;
  {
    engine::World::Scope scope((*this)[0]);
    // The swap is made on device 0, the host, using the host's own copy of the shooter.
    if (!system(0).ReplacePlayerForConnection(owner, On(0, made)->gameObject())) return 0;
  }
  // Stays at the host unless a client's connection matches the owner.
  int device = 0;
  for (int i = 1; i < devices().size(); ++i)
    if (ConnectionOf(i) == owner) device = i;
  // The owner's device learns that the shooter is its player only as the devices step. If that
  // does not happen within the limit, the result is 0 although the object was spawned.
  bool local = StepUntil([&] { return On(device, made)->isLocalPlayer(); }, 120);
  return local ? made : 0;
}

// Puts a held weapon straight into the shooter's hand on device i, without adding an item to the
// inventory. The held argument is a bare file name such as "RifleHeld". Returns null if the
// shooter, its inventory, its hand or the template is missing.
game::FPSWeaponEquipment* WeaponNet::Hold(int i, uint32_t shooter, const std::string& held) {
  engine::World::Scope scope((*this)[i]);
  combat_test::TestFighter* f = On(i, shooter);
  if (!f || !f->inventory || !f->inventory->FPSItemView) return nullptr;
  engine::GameObject& hand = f->inventory->FPSItemView->gameObject();
  engine::GameObject* copy = engine::Instantiate(engine::LoadPrefab("templates/test/weapons/" + held),
                                                 hand.transform().position(), hand.transform().rotation(), &hand);
  if (!copy) return nullptr;
  // The inventory must point at this copy, since it was made here and not by the inventory itself.
  f->inventory->FPSEquipment = copy;
  return copy->GetComponent<game::FPSWeaponEquipment>();
}

game::ItemManager* WeaponNet::catalog(int i) { return game::HubSystem::Of((*this)[i]).itemManager.get(); }

}  // namespace weapon_test
