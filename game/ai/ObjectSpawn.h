#pragma once
// ObjectSpawn: a one-shot marker. When it starts it puts a copy of Item (a plain local object)
// where it stands, turned as it is, hands the copy the item identity it carries (the messages
// "SetItemID" and "SetItemUID", which a placed object or a held item takes and anything else
// ignores), and removes itself, with or without Item.
#include <string>

#include "engine/content/FieldCodec.h"
#include "engine/core/Component.h"

namespace game {

class ObjectSpawn : public engine::Component {
 public:
  std::string ItemID;   // catalog item ID handed to the copy
  std::string ItemUID;  // unique ID handed to the copy
  engine::Prefab Item;  // what to place
  int Group = 2;        // group of a networked creation; the local copy does not use it

  void SetItemID(const std::string& id) { ItemID = id; }
  void SetItemUID(const std::string& uid) { ItemUID = uid; }
  // ItemUID := a new unique ID.
  void GenItemUID();

  void OnStart() override;
  static void Describe(engine::ClassBuilder<ObjectSpawn>& c);
};

}  // namespace game
