#pragma once
// How long a headless program's frames take to compute, gathered over a period and written as
// one line: the server's operators (and the soak) read its tick figures from its log.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace apps {

class TickStats {
 public:
  void Add(double milliseconds) { ticks_.push_back(milliseconds); }
  size_t Count() const { return ticks_.size(); }

  // "ticks N mean A p99 B max C" (milliseconds) of the frames since the last call, which it forgets.
  std::string TakeLine() {
    if (ticks_.empty()) return "ticks 0";
    double sum = 0, max = 0;
    for (double t : ticks_) sum += t, max = std::max(max, t);
    // The 99th percentile by rank: the frame that 99 in 100 do not exceed.
    size_t rank = std::min(ticks_.size() - 1, (ticks_.size() * 99 + 99) / 100 - 1);
    std::nth_element(ticks_.begin(), ticks_.begin() + long(rank), ticks_.end());
    char line[160];
    std::snprintf(line, sizeof line, "ticks %zu mean %.2f p99 %.2f max %.2f", ticks_.size(),
                  sum / double(ticks_.size()), ticks_[rank], max);
    ticks_.clear();
    return line;
  }

 private:
  std::vector<double> ticks_;
};

}  // namespace apps
