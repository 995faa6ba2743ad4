// The inventory text of a thirty-record inventory (the default slot limit): writing it from the
// list, reading it back into the list, and the bare reader. Saving, storage boxes and backpacks
// all go through these. Then a player record carrying that text, written to the device's
// settings file as the one grouped write (one transaction, synchronous on disk) a save is.
#include <benchmark/benchmark.h>

#include "game/items/CharacterInventory.h"
#include "game/items/InventoryText.h"
#include "game/save/PlayerSave.h"
#include "tests/support/Devices.h"
#include "tests/support/ItemTestWorld.h"

namespace {

// Thirty records: five stacks and twenty-five single units, some on shortcuts.
std::string ThirtyRecords() {
  std::vector<game::itemtext::Entry> entries;
  const char* stacks[] = {"XB2", "XB3", "XB4", "XB5", "XB8"};
  for (int i = 0; i < 5; ++i) entries.push_back({stacks[i], 100 + i, -1, i});
  for (int i = 0; i < 25; ++i) entries.push_back({i % 2 ? "XB0" : "XB7", 1, 30 - i, i < 5 ? 5 + i : -1});
  return game::itemtext::WriteInventoryText(entries);
}

struct Bench {
  itemtest::ItemWorld items;
  game::CharacterInventory* inventory = nullptr;
  std::string text = ThirtyRecords();
  Bench() {
    engine::World::Scope scope(items.world());
    inventory = items.Survivor();
    inventory->SetItemsFromText(text);
  }
};

void BM_WriteThirtyRecordText(benchmark::State& state) {
  Bench b;
  engine::World::Scope scope(b.items.world());
  if (b.inventory->Items.size() != 30) state.SkipWithError("the inventory does not hold thirty records");
  for (auto _ : state) benchmark::DoNotOptimize(b.inventory->GetItemDataText());
}
BENCHMARK(BM_WriteThirtyRecordText);

void BM_ReadThirtyRecordTextIntoTheList(benchmark::State& state) {
  Bench b;
  engine::World::Scope scope(b.items.world());
  for (auto _ : state) {
    b.inventory->SetItemsFromText(b.text);
    benchmark::DoNotOptimize(b.inventory->Items.data());
  }
}
BENCHMARK(BM_ReadThirtyRecordTextIntoTheList);

void BM_ParseThirtyRecordText(benchmark::State& state) {
  const std::string text = ThirtyRecords();
  for (auto _ : state) benchmark::DoNotOptimize(game::itemtext::ReadInventoryText(text));
}
BENCHMARK(BM_ParseThirtyRecordText);

void BM_WritePlayerRecordAsOneGroupedWrite(benchmark::State& state) {
  support::TempFolder folder("vantor-bench-save");
  engine::World world(support::QuietWorldOptions(folder));
  engine::World::Scope scope(world);
  auto* save = world.CreateObject("PlayerSave")->AddComponent<game::PlayerSave>();
  game::PlayerSaveData record;
  record.UID = "6B2B2778-28B0B-2E38C882";
  record.ItemData = ThirtyRecords();
  record.EquipData = "XB18,XB19,XB20,";
  record.FPSItemIndex = 3;
  record.PlayerName = "Scavenger";
  record.CharacterKey = "6B2B2779-1A2B3-4C5D6E7F";
  record.Position = "12.5,0.01,-30.25";
  record.LevelName = "zombieland";
  record.Food = 80, record.Water = 65, record.Health = 100;
  if (!save->WriteData(record)) state.SkipWithError("the record was not written");
  for (auto _ : state) {
    record.Health = 100 - int(state.iterations() % 50);
    benchmark::DoNotOptimize(save->WriteData(record));
  }
}
BENCHMARK(BM_WritePlayerRecordAsOneGroupedWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
