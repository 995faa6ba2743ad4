// The built-in authored forms read one value at a time: every integer width keeps its own range,
// and each refusal says what was found, word for word.
#include "engine/content/FieldCodec.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/GameObject.h"
#include "tests/support/FieldReading.h"

namespace {

// The uint8_t base sets the range: the enum codec reads through the integer codec of the
// underlying type, so 256 is refused, while a number without an enumerator, such as 1, would be
// stored.
enum class Shade : uint8_t { Dark = 0, Light = 2 };

// Picks the form at compile time and calls itself for list items, so a vector prints with the same
// rules as its elements.
template <class T>
std::string Text(const T& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    return v;
  } else if constexpr (std::is_enum_v<T>) {
    return std::to_string(static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_arithmetic_v<T>) {
    // to_string promotes int8_t and uint8_t to int, so -128 prints as a number and not as a
    // character. A bool prints as 1, and a float with six decimals: 2.5 gives "2.500000".
    return std::to_string(v);
  } else if constexpr (std::is_same_v<T, engine::Ref<engine::GameObject>> || std::is_same_v<T, engine::Prefab>) {
    return v ? "set" : "none";
  } else {
    std::string out = "[";
    // The size passes 1 once an item follows the bracket, so the space goes only between items:
    // "[1 2 3]", and "[]" for an empty list.
    for (const auto& item : v) out += (out.size() > 1 ? " " : "") + Text(item);
    return out + "]";
  }
}

// The value read, as text, or the refusal.
template <class T>
std::string Outcome(const char* json) {
  // A fresh context for each call, so an error from one row cannot show up in the next.
  support::NoReferences ctx;
  T v{};
  if (!engine::FieldCodec<T>::Read(nlohmann::json::parse(json), v, ctx)) return "refused: " + ctx.error();
  return Text(v);
}

TEST(FieldCodec, ReadsEachBuiltInFormOrSaysWhatItFound) {
  struct Case {
    const char* json;
    // A plain function pointer hides T, which lets one table mix codecs of different types.
    std::string (*read)(const char*);
    const char* want;
  };
  // Integer rows pair the last accepted value with the first refused one. 9223372036854775808 is
  // one past the int64_t maximum though it fits 64 bits unsigned, and 1e39 is finite as a double
  // but above the float maximum of about 3.4e38. List items count from 0, so the bad second entry
  // is reported as item 1.
  const Case cases[] = {
      {"-128", Outcome<int8_t>, "-128"},
      {"-129", Outcome<int8_t>, "refused: integer out of range"},
      {"127", Outcome<int8_t>, "127"},
      {"128", Outcome<int8_t>, "refused: integer out of range"},
      {"255", Outcome<uint8_t>, "255"},
      {"-1", Outcome<uint8_t>, "refused: integer out of range"},
      {"-2147483648", Outcome<int>, "-2147483648"},
      {"2147483648", Outcome<int>, "refused: integer out of range"},
      {"-9223372036854775808", Outcome<int64_t>, "-9223372036854775808"},
      {"9223372036854775808", Outcome<int64_t>, "refused: integer out of range"},
      {"18446744073709551615", Outcome<uint64_t>, "18446744073709551615"},
      {"-1", Outcome<uint64_t>, "refused: integer out of range"},
      {"2.5", Outcome<int>, "refused: expected an integer, found 2.5"},
      {R"("3")", Outcome<int>, "refused: expected an integer, found a text"},
      {"2", Outcome<Shade>, "2"},
      {"256", Outcome<Shade>, "refused: integer out of range"},
      {"2.5", Outcome<float>, "2.500000"},
      {"3", Outcome<float>, "3.000000"},
      {"1e39", Outcome<float>, "refused: expected a finite number within range"},
      {"0.25", Outcome<double>, "0.250000"},
      {"null", Outcome<float>, "refused: expected a number, found null"},
      {"true", Outcome<bool>, "1"},
      {"1", Outcome<bool>, "refused: expected true or false, found an integer"},
      {R"("Axe")", Outcome<std::string>, "Axe"},
      {"[1, 2]", Outcome<std::string>, "refused: expected a text, found a list of 2"},
      {"[1, 2, 3]", Outcome<std::vector<int>>, "[1 2 3]"},
      {"[]", Outcome<std::vector<int>>, "[]"},
      {R"([1, "a"])", Outcome<std::vector<int>>, "refused: item 1: expected an integer, found a text"},
      {"{}", Outcome<std::vector<int>>, "refused: expected a list, found an object"},
      {"null", Outcome<engine::Ref<engine::GameObject>>, "none"},
      {"3", Outcome<engine::Ref<engine::GameObject>>, "refused: expected a path or null, found an integer"},
      {"null", Outcome<engine::Prefab>, "none"},
      {"5", Outcome<engine::Prefab>, "refused: expected an asset name, found an integer"},
      {R"("templates/Axe")", Outcome<engine::Prefab>, "refused: no assets here"},
  };
  for (const Case& c : cases) {
    // The rows share one EXPECT line, so the trace adds the JSON text that tells which one failed.
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.read(c.json), c.want);
  }
}

}  // namespace
