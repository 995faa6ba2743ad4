#pragma once
// The one way game and engine code turn down what they cannot do with something a player or a
// peer sent (an item picked up, a command, a stored text): check, say where and why on the
// device's log, and return a safe value.
//
//   VANTOR_FAIL_IF(!inventory, false, "no inventory to take " + itemid);
//   VANTOR_FAIL_IF(count < 1, , "Drop of " + itemid + " refused: no units");   // in a void function
//
// The line reads "<why> [<function> <file>:<line>]". `why` is built only when the check fails.
// An absent manager or template is not a failure: the game skips that step without a word.
#include <string_view>

namespace engine::detail {
void LogFailure(std::string_view why, const char* function, const char* file, int line);
}  // namespace engine::detail

#define VANTOR_FAIL_IF(condition, result, why)                                  \
  do {                                                                          \
    if (condition) {                                                            \
      ::engine::detail::LogFailure((why), __func__, __FILE__, __LINE__);        \
      return result;                                                            \
    }                                                                           \
  } while (false)
