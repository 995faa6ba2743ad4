// The matchmaker's log for its fuzzers: kept in memory instead of stderr, where a line per
// created match or opened port would bury libFuzzer's own output. MATCHMAKER_FUZZ_VERBOSE=1
// prints the lines as the service would.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/vantor-matchmaker/ServiceLog.h"

namespace matchmaker {

void LogLine(std::string_view text) {
  static const bool verbose = std::getenv("MATCHMAKER_FUZZ_VERBOSE") != nullptr;
  static std::string last;
  last.assign(text);
  if (verbose) std::fprintf(stderr, "vantor-matchmaker: %s\n", last.c_str());
}

}  // namespace matchmaker
