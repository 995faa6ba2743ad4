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

  struct Figures {
    size_t ticks = 0;
    double mean = 0, p99 = 0, max = 0;  // milliseconds
  };
  // The figures of the frames since the last Take or TakeLine, which it forgets.
  Figures Take() {
    Figures figures;
    if (ticks_.empty()) return figures;
    double sum = 0;
    for (double t : ticks_) sum += t, figures.max = std::max(figures.max, t);
    // The 99th percentile by rank: the frame that 99 in 100 do not exceed.
    size_t rank = std::min(ticks_.size() - 1, (ticks_.size() * 99 + 99) / 100 - 1);
    std::nth_element(ticks_.begin(), ticks_.begin() + long(rank), ticks_.end());
    figures.ticks = ticks_.size();
    figures.mean = sum / double(ticks_.size());
    figures.p99 = ticks_[rank];
    ticks_.clear();
    return figures;
  }

  // "ticks N mean A p99 B max C" (milliseconds) of the frames since the last call, which it forgets.
  std::string TakeLine() { return Line(Take()); }
  static std::string Line(const Figures& figures) {
    if (figures.ticks == 0) return "ticks 0";
    char line[160];
    std::snprintf(line, sizeof line, "ticks %zu mean %.2f p99 %.2f max %.2f", figures.ticks, figures.mean,
                  figures.p99, figures.max);
    return line;
  }

 private:
  std::vector<double> ticks_;
};

}  // namespace apps
