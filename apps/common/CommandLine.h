#pragma once
// The command line of each of our programs as one table: every flag's name, the value it takes,
// its default, a line on what it does, and the variable it fills. Parse() reads argv against the
// table; --help (or -h) prints the table on stdout; a bad flag or value is named on stderr with a
// pointer to --help. Standard library only: the matchmaker, built without the engine, uses it too.
//
//   int port = 7777;
//   bool wander = false;
//   apps::CommandLine cli("vantor-bot", "[flags]", "A headless client.");
//   cli.Number("--port", "N", port, 1, 65535, "the UDP port players join on");
//   cli.Switch("--wander", wander, "walk about");
//   if (std::optional<int> exit = cli.Parse(argc, argv)) return *exit;  // 0 after --help, 2 refused
//   if (cli.Given("--a") && cli.Given("--b")) return cli.Refuse("--a and --b cannot be used together");
//
// Values are read strictly: a number is the whole text and in its range; no value is empty; a
// flag followed by nothing or by another flag is missing its value. A flag given twice keeps the
// last value.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace apps {

// HOST:PORT, as --connect and --join take it.
struct Endpoint {
  std::string host;
  int port = 0;
};

class CommandLine {
 public:
  // Exit statuses: a refused command line, and a fatal error while starting.
  static constexpr int kRefused = 2;
  static constexpr int kFailedToStart = 1;
  // The help's lines are wrapped to this many columns.
  static constexpr size_t kHelpWidth = 100;

  // One row of the table.
  struct Flag {
    std::string name;         // "--port"
    std::string value;        // what it takes, as the help names it ("N", "DIR"); empty for a switch
    std::string help;         // a line on what it does
    std::string range;        // the values it takes ("1..65535"); empty when any will do
    std::string defaultText;  // the default as the help shows it
    // Reads a value into the flag's variable: "" when it did, else why the value is bad.
    std::function<std::string(const std::string&)> store;
    bool given = false;

    // The default as the help shows it, where the variable's first value does not say it.
    Flag& Default(std::string text) {
      defaultText = std::move(text);
      return *this;
    }
    // A further test of the value before it is stored: "" when it passes, else why not.
    Flag& Check(std::function<std::string(const std::string&)> check) {
      store = [read = std::move(store), check = std::move(check)](const std::string& text) {
        std::string why = check(text);
        return why.empty() ? read(text) : why;
      };
      return *this;
    }
  };

  // `synopsis` follows the program's name on the usage line; `about` says what the program is.
  CommandLine(std::string program, std::string synopsis, std::string about)
      : program_(std::move(program)), synopsis_(std::move(synopsis)), about_(std::move(about)) {}

  // --- the table ---------------------------------------------------------------------------
  Flag& Switch(std::string name, bool& into, std::string help) {
    return Add(std::move(name), "", std::move(help), "off", [&into](const std::string&) {
      into = true;
      return std::string();
    });
  }

  Flag& Text(std::string name, std::string value, std::string& into, std::string help) {
    return Add(std::move(name), std::move(value), std::move(help), into.empty() ? "none" : into,
               [&into](const std::string& text) {
                 into = text;
                 return std::string();
               });
  }

  // A whole number in [min, max]; the help shows the range.
  template <class T>
  Flag& Number(std::string name, std::string value, T& into, long long min, long long max, std::string help) {
    return Add(std::move(name), std::move(value), std::move(help), std::to_string(into), Range(min, max),
               [&into, min, max](const std::string& text) {
                 long long n = 0;
                 std::string why = ReadWhole(text, min, max, "", n);
                 if (why.empty()) into = T(n);
                 return why;
               });
  }

  // A port number in [min, 65535].
  Flag& Port(std::string name, int& into, int min, std::string help) {
    return Add(std::move(name), "PORT", std::move(help), std::to_string(into), Range(min, 65535),
               [&into, min](const std::string& text) {
      long long n = 0;
      std::string why = ReadWhole(text, min, 65535, "port ", n);
      if (why.empty()) into = int(n);
      return why;
    });
  }

  // A decimal number ("30", "0.5") in [min, max], into a double or a float.
  template <class T>
  Flag& Decimal(std::string name, std::string value, T& into, double min, double max, std::string help) {
    static_assert(std::is_floating_point_v<T>, "Decimal reads into a double or a float");
    return Add(std::move(name), std::move(value), std::move(help), Shown(into), Range(min, max),
               [&into, min, max](const std::string& text) {
                 double d = 0;
                 std::string why = ReadDecimal(text, min, max, d);
                 if (why.empty()) into = T(d);
                 return why;
               });
  }

  // HOST:PORT, the port in 1..65535.
  Flag& Address(std::string name, Endpoint& into, std::string help) {
    return Add(std::move(name), "HOST:PORT", std::move(help), "none", [&into](const std::string& text) {
      return ReadEndpoint(text, into);
    });
  }

  // Lines the help ends with (what the program prints, its exit statuses).
  void Epilogue(std::string text) { epilogue_ = std::move(text); }

  // --- reading ------------------------------------------------------------------------------
  // Fills the table's variables from argv. Nothing when the program should go on; otherwise
  // the status to exit with: 0 once the help is printed, kRefused once the fault is named.
  std::optional<int> Parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--help" || arg == "-h") {
        std::fputs(Help().c_str(), stdout);
        std::fflush(stdout);
        return 0;
      }
      Flag* flag = Find(arg);
      if (!flag) return Refuse("unknown argument " + arg);
      if (flag->value.empty()) {
        flag->store("");
      } else {
        if (i + 1 >= argc || IsFlag(argv[i + 1])) return Refuse(arg + ": needs a value (" + flag->value + ")");
        const std::string text = argv[++i];
        if (text.empty()) return Refuse(arg + ": the value is empty");
        if (std::string why = flag->store(text); !why.empty()) return Refuse(arg + ": " + why);
      }
      flag->given = true;
    }
    return std::nullopt;
  }

  // Whether the flag was on the command line.
  bool Given(std::string_view name) const {
    for (const Flag& flag : flags_)
      if (flag.name == name) return flag.given;
    return false;
  }

  // Names what is wrong with the command line on stderr, with the pointer to --help: kRefused.
  int Refuse(const std::string& why) const {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for the flags.\n", program_.c_str(), why.c_str(), program_.c_str());
    return kRefused;
  }

  // The usage line, what the program is, and every flag with its value, default and help.
  std::string Help() const {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Flag& flag : flags_)
      rows.emplace_back(flag.name + (flag.value.empty() ? "" : " " + flag.value),
                        flag.help + " (" + (flag.range.empty() ? "" : flag.range + "; ") + "default: " +
                            flag.defaultText + ")");
    rows.emplace_back("-h, --help", "print this help and exit");
    size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    std::string out = "usage: " + program_ + " " + synopsis_ + "\n\n" + about_ + "\n\nflags:\n";
    const size_t indent = 2 + width + 2;
    for (const auto& [left, right] : rows) {
      out += "  " + left + std::string(width + 2 - left.size(), ' ');
      // The help wraps at word breaks under its own column.
      size_t column = indent;
      std::istringstream words(right);
      std::string word;
      for (bool first = true; words >> word; first = false) {
        if (!first && column + 1 + word.size() > kHelpWidth) {
          out += "\n" + std::string(indent, ' ');
          column = indent;
        } else if (!first) {
          out += ' ';
          ++column;
        }
        out += word;
        column += word.size();
      }
      out += "\n";
    }
    if (!epilogue_.empty()) out += "\n" + epilogue_ + "\n";
    return out;
  }

  // --- the value readers (public for their tests) ------------------------------------------
  // A whole number in [min, max] into `out`: "" when it is one, else why not. `noun` leads the
  // number in the out-of-range reason ("port 99999 is out of range 1..65535").
  static std::string ReadWhole(const std::string& text, long long min, long long max, const std::string& noun,
                               long long& out) {
    long long n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (end != text.data() + text.size() || ec == std::errc::invalid_argument)
      return "'" + text + "' is not a whole number";
    if (ec == std::errc::result_out_of_range || n < min || n > max)
      return noun + text + " is out of range " + Range(min, max);
    out = n;
    return "";
  }

  // A decimal number (digits, a point and digits; a leading '-') in [min, max].
  static std::string ReadDecimal(const std::string& text, double min, double max, double& out) {
    size_t digits = 0, points = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c >= '0' && c <= '9') ++digits;
      else if (c == '.') ++points;
      else if (!(c == '-' && i == 0)) return "'" + text + "' is not a number";
    }
    if (digits == 0 || points > 1) return "'" + text + "' is not a number";
    double d = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (end != text.data() + text.size() || ec == std::errc::invalid_argument) return "'" + text + "' is not a number";
    if (ec == std::errc::result_out_of_range || d < min || d > max) return text + " is out of range " + Range(min, max);
    out = d;
    return "";
  }

  // HOST:PORT (the last ':' divides them) into `out`.
  static std::string ReadEndpoint(const std::string& text, Endpoint& out) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return "'" + text + "' is not HOST:PORT";
    long long port = 0;
    const std::string portText = text.substr(colon + 1);
    std::string why = ReadWhole(portText, 1, 65535, "port ", port);
    if (why.empty()) {
      out = {text.substr(0, colon), int(port)};
    } else if (why.find("whole number") != std::string::npos) {
      why = "'" + text + "' is not HOST:PORT";
    }
    return why;
  }

 private:
  Flag& Add(std::string name, std::string value, std::string help, std::string defaultText,
            std::function<std::string(const std::string&)> store) {
    return Add(std::move(name), std::move(value), std::move(help), std::move(defaultText), "", std::move(store));
  }

  Flag& Add(std::string name, std::string value, std::string help, std::string defaultText, std::string range,
            std::function<std::string(const std::string&)> store) {
    Flag& flag = flags_.emplace_back();
    flag.name = std::move(name);
    flag.value = std::move(value);
    flag.help = std::move(help);
    flag.defaultText = std::move(defaultText);
    flag.range = std::move(range);
    flag.store = std::move(store);
    return flag;
  }

  Flag* Find(std::string_view name) {
    for (Flag& flag : flags_)
      if (flag.name == name) return &flag;
    return nullptr;
  }

  bool IsFlag(std::string_view text) { return text == "-h" || text == "--help" || Find(text); }

  template <class T>
  static std::string Range(T min, T max) {
    return Shown(min) + ".." + Shown(max);
  }

  template <class T>
  static std::string Shown(T value) {
    std::ostringstream out;
    out << value;
    return out.str();
  }

  std::string program_, synopsis_, about_, epilogue_;
  std::deque<Flag> flags_;  // a deque: the Flag& handed out stays good as rows are added
};

}  // namespace apps
