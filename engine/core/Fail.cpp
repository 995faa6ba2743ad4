/*
 * Logs a failed check as one line, keeping only the file name of the source path:
 * "engine/core/Drop.cpp" is shown as "Drop.cpp".
 */
#include "engine/core/Fail.h"

#include <string>

#include "engine/core/Log.h"

namespace engine::detail {

void LogFailure(std::string_view why, const char* function, const char* file, int line) {
  std::string_view path(file);
  if (size_t slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  Log::Info(std::string(why) + " [" + function + " " + std::string(path) + ":" + std::to_string(line) + "]");
}

}  // namespace engine::detail
