/*
 * Builds each line in full, then writes and flushes it under one process-wide mutex so threads
 * cannot interleave.
 */
#include "apps/vantor-matchmaker/ServiceLog.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace matchmaker {

void LogLine(std::string_view text) {
  static std::mutex mutex;
  std::string line = "vantor-matchmaker: ";
  line.append(text);
  line += '\n';
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace matchmaker
