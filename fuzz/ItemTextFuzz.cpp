// libFuzzer target for the stored and received texts of the items and the save: the inventory
// text (replacing and adding to a list), the sticker text, and the player save text.
//
// One device lives for every input: a catalog of test items in a temporary assets folder and
// a survivor with body stickers. Each input is read as every text; besides not crashing, an
// inventory that read a text must write a text that reads back to the same list.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/World.h"
#include "game/items/CharacterInventory.h"
#include "game/items/InventoryText.h"
#include "game/save/PlayerSave.h"
#include "tests/support/ItemTestWorld.h"

namespace {

class Harness {
 public:
  Harness() : items_(std::make_unique<itemtest::ItemWorld>()) {
    engine::World::Scope scope(items_->world());
    inventory_ = items_->Survivor();
    if (!inventory_) {
      std::fprintf(stderr, "item fuzz: no survivor (%s)\n", items_->loadError().c_str());
      std::abort();
    }
  }

  void Run(std::string_view text) {
    engine::World::Scope scope(items_->world());
    game::itemtext::ReadInventoryText(text, 4, 4);
    game::itemtext::ReadStickerText(text);

    inventory_->SetItemsFromText(text);
    std::string written = inventory_->GetItemDataText();
    inventory_->SetItemsFromText(written);
    if (inventory_->GetItemDataText() != written) {
      std::fprintf(stderr, "item fuzz: '%s' does not read back as itself\n", written.c_str());
      std::abort();
    }
    inventory_->AddItemFromText(text);
    inventory_->ReSetupStickers(text);
    inventory_->GenStickerTextData();
    (void)game::PlayerSave::GetSaveDataFromText(text);
    inventory_->RemoveAllItem();
    // Now and then a frame, so the models the sticker texts attached are really destroyed.
    if (++inputs_ % 64 == 0) items_->world().Step(1.f / 60);
  }

 private:
  std::unique_ptr<itemtest::ItemWorld> items_;
  game::CharacterInventory* inventory_ = nullptr;
  int inputs_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;
  harness.Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
