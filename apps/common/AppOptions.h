#pragma once
// Command-line flags of the headless programs: "--name value" pairs and bare switches, each
// checked against the flags a program knows.
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace apps {

class AppOptions {
 public:
  // False (with `error` set) for an unknown flag or a flag without its value.
  bool Parse(int argc, char** argv, const std::set<std::string>& valued, const std::set<std::string>& switches,
             std::string& error) {
    for (int i = 1; i < argc; ++i) {
      std::string arg = argv[i];
      if (switches.count(arg)) {
        values_[arg] = "";
      } else if (valued.count(arg)) {
        if (i + 1 >= argc) return error = arg + " needs a value", false;
        values_[arg] = argv[++i];
      } else {
        return error = "unknown argument " + arg, false;
      }
    }
    return true;
  }
  bool Has(const std::string& flag) const { return values_.count(flag) > 0; }
  std::string Text(const std::string& flag, const std::string& fallback = "") const {
    auto it = values_.find(flag);
    return it == values_.end() ? fallback : it->second;
  }
  // The flag as a whole number in [min, max]; nullopt when it is not one.
  std::optional<long> Number(const std::string& flag, long fallback, long min, long max) const {
    auto it = values_.find(flag);
    if (it == values_.end()) return fallback;
    char* end = nullptr;
    long v = std::strtol(it->second.c_str(), &end, 10);
    if (end == it->second.c_str() || *end || v < min || v > max) return std::nullopt;
    return v;
  }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace apps
