#pragma once
// For tests that read one authored value through a field's codec, outside any file: a context
// in which references are not followed and no other asset can be loaded.
#include <functional>
#include <string>
#include <typeinfo>

#include "engine/content/FieldCodec.h"

namespace support {

class NoReferences : public engine::FieldContext {
 public:
  void DeferReference(std::string, const std::type_info*, std::function<void(engine::GameObject*)>) override {}
  engine::Prefab LoadPrefab(const std::string&, std::string& error) override {
    error = "no assets here";
    return {};
  }
};

}  // namespace support
