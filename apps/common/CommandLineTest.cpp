// The command lines of the four programs: the shared table's value readers in this process, then
// each real program run with --help, with bad flags and values, and with start-ups that must fail
// before the program says it is ready.
#include "apps/common/CommandLine.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/support/AppProcesses.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Devices.h"
#include "tests/support/NetFixture.h"

namespace {

// --- the table, in this process -----------------------------------------------------------------

struct Parsed {
  // Empty when Parse() tells the program to go on, 0 once the help is printed, 2 once a fault is
  // named.
  std::optional<int> exit;
  std::string out, err;
};

// Runs Parse() as a program's main would and gathers its status and what it printed. `args` is
// taken by value because argv needs writable char pointers, and these stay good only while the
// strings live unmoved. No null pointer closes argv here: Parse() counts up to argc and never
// looks for one.
Parsed ParseArgs(apps::CommandLine& cli, std::vector<std::string> args) {
  // Parse() starts at index 1, so argv[0] needs a filler. It goes in before the pointers are
  // taken, since an insert moves the strings and would leave earlier pointers dangling.
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // The capture opens just before Parse() and closes right after it, so `out` and `err` hold only
  // what Parse() printed.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Parsed parsed;
  parsed.exit = cli.Parse(int(argv.size()), argv.data());
  parsed.out = testing::internal::GetCapturedStdout();
  parsed.err = testing::internal::GetCapturedStderr();
  return parsed;
}

// One pass over every kind of row. Each variable starts with a value other than the one on the
// command line, so a store that did nothing would show.
TEST(CommandLine, ReadsEveryKindOfValueIntoItsVariable) {
  bool fast = false;
  std::string name = "x";
  int count = 3;
  // The Port row below takes a minimum of 0, so "--port 0" is a legal value here and must replace
  // 7777.
  int port = 7777;
  double seconds = 30;
  // A float goes through the same reader as the double: ReadDecimal fills a double and the row's
  // store casts it down.
  float radius = 100;
  apps::Endpoint join;
  apps::CommandLine cli("prog", "[flags]", "A program.");
  cli.Switch("--fast", fast, "go fast");
  cli.Text("--name", "NAME", name, "a name");
  cli.Number("--count", "N", count, 1, 10, "how many");
  cli.Port("--port", port, 0, "a port");
  cli.Decimal("--seconds", "S", seconds, 0.05, 100, "how long");
  cli.Decimal("--radius", "R", radius, 0, 1000, "how far");
  cli.Address("--join", join, "where");
  // "--count" comes twice, first with 10, the top of its range, then with 4. Each is stored as it
  // is read, so the later one stands.
  Parsed parsed = ParseArgs(cli, {"--fast", "--name", "Kilo", "--count", "10", "--port", "0", "--seconds", "0.5", "--join",
                            "10.0.0.2:7000", "--count", "4", "--radius", "62.5"});
  EXPECT_EQ(parsed.exit, std::nullopt) << parsed.err;
  EXPECT_TRUE(fast);
  EXPECT_EQ(name, "Kilo");
  EXPECT_EQ(count, 4) << "a flag given twice keeps the last value";
  EXPECT_EQ(port, 0);
  EXPECT_DOUBLE_EQ(seconds, 0.5);
  EXPECT_FLOAT_EQ(radius, 62.5f);
  EXPECT_EQ(join.host, "10.0.0.2");
  EXPECT_EQ(join.port, 7000);
  // Given() turns true only after the flag's value has been read and stored.
  EXPECT_TRUE(cli.Given("--join"));
  EXPECT_TRUE(parsed.err.empty()) << parsed.err;
}

// Compares the whole of stderr for each refusal, so a change to any wording in CommandLine has to
// be made here too.
TEST(CommandLine, NamesTheFlagTheValueAndWhyItIsRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // The rows follow the readers' branches. std::from_chars takes neither a leading space nor a
  // '+', and stops at the point of "4.0", so all three fail as not whole. The twenty-digit number
  // is read to its end but overflows long long, which makes it out of range instead. "1e3", "inf"
  // and "nan" fall to ReadDecimal's own scan of the characters. "-5" counts as a value because
  // IsFlag() knows only the table's names and the two help flags, while "-h" and "--fast" after
  // "--name" leave it without one.
  const Case cases[] = {
      {{"--count", "abc"}, "prog: --count: 'abc' is not a whole number\n"},
      {{"--count", " 4"}, "prog: --count: ' 4' is not a whole number\n"},
      {{"--count", "+4"}, "prog: --count: '+4' is not a whole number\n"},
      {{"--count", "4.0"}, "prog: --count: '4.0' is not a whole number\n"},
      {{"--count", "0"}, "prog: --count: 0 is out of range 1..10\n"},
      {{"--count", "-5"}, "prog: --count: -5 is out of range 1..10\n"},
      {{"--count", "99999999999999999999"}, "prog: --count: 99999999999999999999 is out of range 1..10\n"},
      {{"--port", "99999"}, "prog: --port: port 99999 is out of range 0..65535\n"},
      {{"--seconds", "inf"}, "prog: --seconds: 'inf' is not a number\n"},
      {{"--seconds", "1e3"}, "prog: --seconds: '1e3' is not a number\n"},
      {{"--seconds", "0.01"}, "prog: --seconds: 0.01 is out of range 0.05..100\n"},
      {{"--seconds", "1.2.3"}, "prog: --seconds: '1.2.3' is not a number\n"},
      {{"--radius", "-1"}, "prog: --radius: -1 is out of range 0..1000\n"},
      {{"--radius", "nan"}, "prog: --radius: 'nan' is not a number\n"},
      {{"--radius", "1000.5"}, "prog: --radius: 1000.5 is out of range 0..1000\n"},
      {{"--join", "nohost"}, "prog: --join: 'nohost' is not HOST:PORT\n"},
      {{"--join", ":7777"}, "prog: --join: ':7777' is not HOST:PORT\n"},
      {{"--join", "h:"}, "prog: --join: 'h:' is not HOST:PORT\n"},
      {{"--join", "h:port"}, "prog: --join: 'h:port' is not HOST:PORT\n"},
      {{"--join", "h:0"}, "prog: --join: port 0 is out of range 1..65535\n"},
      {{"--name", "bad name"}, "prog: --name: 'bad name' has a space\n"},
      {{"--name", ""}, "prog: --name: the value is empty\n"},
      {{"--name"}, "prog: --name: needs a value (NAME)\n"},
      {{"--name", "--fast"}, "prog: --name: needs a value (NAME)\n"},
      {{"--name", "-h"}, "prog: --name: needs a value (NAME)\n"},
      {{"--bogus"}, "prog: unknown argument --bogus\n"},
      {{"bare"}, "prog: unknown argument bare\n"},
  };
  // Each case gets a new table and new variables, so no stored value or `given` mark carries over
  // from the case before.
  for (const Case& c : cases) {
    // The rows keep references to these variables, so they are declared before the table and
    // outlive it.
    bool fast = false;
    std::string name;
    int count = 3, port = 1;
    double seconds = 1;
    float radius = 5;
    apps::Endpoint join;
    apps::CommandLine cli("prog", "[flags]", "A program.");
    cli.Switch("--fast", fast, "go fast");
    // Check() wraps the store already in the row, so the test for a space runs first and a refused
    // text never reaches `name`. An empty value does not get this far: Parse() refuses it before
    // calling the store.
    cli.Text("--name", "NAME", name, "a name").Check([](const std::string& text) {
      return text.find(' ') == std::string::npos ? std::string() : "'" + text + "' has a space";
    });
    cli.Number("--count", "N", count, 1, 10, "how many");
    cli.Port("--port", port, 0, "a port");
    cli.Decimal("--seconds", "S", seconds, 0.05, 100, "how long");
    // The reason quotes the value as it was typed, while the bounds are printed through a stream,
    // so 0 and 1000 appear as "0..1000" with no decimals.
    cli.Decimal("--radius", "R", radius, 0, 1000, "how far");
    cli.Address("--join", join, "where");
    Parsed parsed = ParseArgs(cli, c.args);
    EXPECT_EQ(parsed.exit, apps::CommandLine::kRefused) << c.args[0];
    // Refuse() adds the program's name in front and the pointer to --help behind; `says` holds the
    // first line with its newline.
    EXPECT_EQ(parsed.err, c.says + "Try 'prog --help' for the flags.\n") << c.args[0];
    EXPECT_TRUE(parsed.out.empty()) << parsed.out;
    // A reader's result is copied into the variable only when its reason is empty, so the starting
    // 3 survives "0" and "abc" alike.
    EXPECT_EQ(count, 3) << "a refused value is not stored";
    EXPECT_EQ(radius, 5.f) << "a refused value is not stored";
    EXPECT_EQ(name, "");
  }
}

// Compares the help character for character, which fixes the order of the rows, their padding and
// the form of the note in brackets.
TEST(CommandLine, HelpShowsEveryFlagWithItsValueRangeAndDefault) {
  bool fast = false;
  std::string data;
  // The starting value is not tested against the row's range: -1 lies outside 1..100 and would be
  // shown as the default if Default() did not replace it.
  long frames = -1;
  int width = 1280;
  apps::CommandLine cli("prog", "[flags]", "A program.");
  cli.Switch("--fast", fast, "go fast");
  cli.Text("--data", "DIR", data, "the data folder").Default("~/.local/share/vantor");
  cli.Number("--frames", "N", frames, 1, 100, "stop after N frames").Default("no limit");
  // With no Default() call the help shows the variable's value at the time the row was added, here
  // 1280.
  cli.Number("--width", "W", width, 160, 16384, "the window's width");
  cli.Epilogue("Exit status: 0.");
  // "--frames 5" is read before the help is printed, yet the help still says "no limit", because
  // the default's text was fixed when the row was made. Parse() returns at "-h", so "--bogus"
  // behind it is never looked at and the status stays 0.
  Parsed parsed = ParseArgs(cli, {"--frames", "5", "-h", "--bogus"});
  EXPECT_EQ(parsed.exit, 0);
  // The widest left side has 10 characters ("--data DIR"), so the help column starts after 2 + 10
  // + 2 = 14. "--fast", with 6, is therefore followed by 6 spaces. A row without a range shows the
  // default alone.
  EXPECT_EQ(parsed.out,
            "usage: prog [flags]\n"
            "\n"
            "A program.\n"
            "\n"
            "flags:\n"
            "  --fast      go fast (default: off)\n"
            "  --data DIR  the data folder (default: ~/.local/share/vantor)\n"
            "  --frames N  stop after N frames (1..100; default: no limit)\n"
            "  --width W   the window's width (160..16384; default: 1280)\n"
            "  -h, --help  print this help and exit\n"
            "\n"
            "Exit status: 0.\n");
  EXPECT_TRUE(parsed.err.empty()) << parsed.err;
}

// The last row, "-h, --help", is the widest at 10 characters, so the text starts at column 14. The
// 60 a's bring it to 74, and a space and the 30 b's would make 105, past the limit of 100, so the
// b's move to the next line under 14 spaces. The default's note then fits behind them at 60
// columns.
TEST(CommandLine, LongHelpWrapsUnderItsColumn) {
  std::string text;
  apps::CommandLine cli("prog", "[flags]", "A program.");
  cli.Text("--text", "T", text, std::string(60, 'a') + " " + std::string(30, 'b'));
  std::string help = cli.Help();
  EXPECT_NE(help.find("\n  --text T    " + std::string(60, 'a') + "\n" + std::string(14, ' ') + std::string(30, 'b') +
                      " (default: none)\n"),
            std::string::npos)
      << help;
}

// --- the four programs, as processes --------------------------------------------------------------

const std::string kGame = VANTOR_BINARY;

struct Program {
  std::string path;
  std::vector<std::string> flags;  // every flag it has, as --help must list them
};

// Built when a test first asks for it, by which time kGame has its value, and shared by reference
// after that.
const std::vector<Program>& Programs() {
  // A flag added to or taken from a program must be changed here as well: the help test looks for
  // each name and also compares the number of defaults with the length of the list.
  static const std::vector<Program> programs = {
      {kGame,
       {"--headless", "--frames", "--data", "--assets", "--width", "--height", "--fullscreen", "--stats", "--tour",
        "--armed", "--meet", "--name", "--zombies", "--survive", "--host", "--join"}},
      {support::kServerProgram,
       {"--level", "--port", "--max-players", "--name", "--matchmaker", "--data", "--assets", "--tick-rate",
        "--send-rate", "--stats-interval", "--stats-every", "--metrics-port", "--metrics-address", "--interest-radius",
        "--zombies"}},
      {support::kBotProgram,
       {"--connect", "--match", "--matchmaker", "--name", "--seconds", "--wander", "--chat", "--drop-flood",
        "--idle-connections", "--eat", "--pickup", "--fight", "--sight", "--hold-fire", "--reconnect", "--save-every", "--data", "--assets", "--count"}},
      {support::kMatchmakerProgram,
       {"--port", "--relay-port", "--public-address", "--bind", "--expiry-seconds", "--relay-idle-seconds",
        "--max-matches", "--max-allocations", "--relay-claim-seconds", "--max-waiting-joins", "--http-request-seconds",
        "--http-workers", "--http-max-connections", "--http-connections-per-address", "--redis"}},
  };
  return programs;
}

// The bare file name, which is also the name each program is expected to print in its usage and
// error lines.
std::string Name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Counts matches that do not overlap. `what` must not be empty: the search would find it at the
// same place for ever.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The flag at the start of one of the help's rows.
bool ListsFlag(const std::string& help, const std::string& flag) {
  // The newline and exactly two spaces tie the match to the start of a row, since wrapped help
  // text is indented further. The space or newline after the flag keeps "--match" from being found
  // in the row of "--matchmaker". Help() pads each left side with at least two spaces, so its rows
  // match the first form.
  return help.find("\n  " + flag + " ") != std::string::npos || help.find("\n  " + flag + "\n") != std::string::npos;
}

// Runs each program once for each spelling of the help flag, as either must give the same rows.
TEST(ProgramCommandLines, HelpListsEveryFlagWithItsDefaultOnStdoutAndExitsZero) {
  for (const Program& program : Programs())
    for (const char* help : {"--help", "-h"}) {
      support::ChildProcess p({program.path, help});
      ASSERT_EQ(p.Wait(std::chrono::seconds(10)), 0) << Name(program.path) << " " << help << "\n" << p.Stderr();
      const std::string out = p.Stdout();
      // rfind with position 0 can match only at the very start, so this asks whether the output
      // begins with the usage line.
      EXPECT_EQ(out.rfind("usage: " + Name(program.path) + " ", 0), 0u) << out;
      for (const std::string& flag : program.flags)
        EXPECT_TRUE(ListsFlag(out, flag)) << Name(program.path) << " " << help << " does not list " << flag << ":\n"
                                          << out;
      EXPECT_TRUE(ListsFlag(out, "-h, --help")) << out;
      // Each flag's row shows one default and the "-h, --help" row none, so a flag the program has
      // but Programs() lacks makes the count too high. The word "default:" in a help text or an
      // epilogue would be counted too.
      EXPECT_EQ(Count(out, "default:"), program.flags.size())
          << "every flag shows its default:\n" << out;
      EXPECT_TRUE(p.Stderr().empty()) << p.Stderr();
    }
}

// Looks for each flag behind an opening backquote only, so that a flag written together with its
// value, as in `--port N`, also counts. If the README cannot be opened the text is empty and every
// flag is reported.
TEST(ProgramCommandLines, TheReadmeNamesEveryFlag) {
  std::ifstream in(std::string(VANTOR_SOURCE_DIR) + "/README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  for (const Program& program : Programs())
    for (const std::string& flag : program.flags)
      EXPECT_NE(readme.str().find("`" + flag), std::string::npos) << Name(program.path) << " " << flag;
}

// Every refused command line exits 2 before any world is made: the data folder it names first
// is never created.
TEST(ProgramCommandLines, BadFlagsAndValuesAreNamedOnStderrAndExitTwo) {
  struct Case {
    // A reference, not a copy, because the loop below compares addresses to tell which program a
    // case is for.
    const std::string& program;
    std::vector<std::string> args;
    std::string says;  // after "<program>: "
  };
  const std::string& server = support::kServerProgram;
  const std::string& bot = support::kBotProgram;
  const std::string& matchmaker = support::kMatchmakerProgram;
  // The table knows nothing of how flags go together, so the refusals of pairs come from each
  // program's own checks after Parse(). "--max-players 64" shows both layers: it is inside 1..121
  // and is refused only because a matchmaker is named. Bot cases mostly start with a good
  // "--connect h:1", so that the flag under test is the only fault. In "--wander yes" the switch
  // takes no value, and "yes" is read as an argument of its own.
  const Case cases[] = {
      {kGame, {"--frames", "abc"}, "--frames: 'abc' is not a whole number"},
      {kGame, {"--frames", "lots"}, "--frames: 'lots' is not a whole number"},
      {kGame, {"--frames", "0"}, "--frames: 0 is out of range 1..1000000000"},
      {kGame, {"--frames"}, "--frames: needs a value (N)"},
      {kGame, {"--width", "-5"}, "--width: -5 is out of range 160..16384"},
      {kGame, {"--height", "0"}, "--height: 0 is out of range 120..16384"},
      {kGame, {"--width", "1280px"}, "--width: '1280px' is not a whole number"},
      {kGame, {"--host", "99999"}, "--host: port 99999 is out of range 1..65535"},
      {kGame, {"--host", "0"}, "--host: port 0 is out of range 1..65535"},
      {kGame, {"--join", "nohost"}, "--join: 'nohost' is not HOST:PORT"},
      {kGame, {"--join", "h:0"}, "--join: port 0 is out of range 1..65535"},
      {kGame, {"--host", "7777", "--join", "a:1"}, "--host and --join cannot be used together"},
      {kGame, {"--headless", "--tour", "shots"}, "--tour needs the window: it cannot be used with --headless"},
      {kGame, {"--armed"}, "--armed is a way to play the --tour: give --tour DIR"},
      {kGame, {"--zombies"}, "--zombies is a way to play the --tour: give --tour DIR"},
      {kGame, {"--tour", "shots", "--armed", "--zombies"}, "--armed and --zombies cannot be used together"},
      {kGame, {"--survive"}, "--survive is a way to play the --tour: give --tour DIR"},
      {kGame, {"--tour", "shots", "--survive", "--armed"}, "--survive cannot be used with --armed, --meet or --zombies"},
      {kGame, {"--data"}, "--data: needs a value (DIR)"},
      {kGame, {"--assets", ""}, "--assets: the value is empty"},
      {kGame, {"--bogus"}, "unknown argument --bogus"},
      {server, {"--port", "seventy"}, "--port: 'seventy' is not a whole number"},
      {server, {"--port", "65536"}, "--port: port 65536 is out of range 1..65535"},
      {server, {"--max-players", "0"}, "--max-players: 0 is out of range 1..121"},
      {server, {"--max-players", "122"}, "--max-players: 122 is out of range 1..121"},
      {server, {"--max-players", "64", "--matchmaker", "http://127.0.0.1:1"},
       "--max-players: a match on the matchmaker holds at most 63 players besides the server's own client"},
      {server, {"--stats-interval", "-1"}, "--stats-interval: -1 is out of range 0..86400"},
      {server, {"--metrics-port", "0"}, "--metrics-port: port 0 is out of range 1..65535"},
      {server, {"--metrics-address", "0.0.0.0"}, "--metrics-address needs --metrics-port"},
      {server, {"--tick-rate", "-30"}, "--tick-rate: -30 is out of range 1..240"},
      {server, {"--send-rate", "fast"}, "--send-rate: 'fast' is not a whole number"},
      {server, {"--level"}, "--level: needs a value (NAME)"},
      {server, {"--name", "--port", "7777"}, "--name: needs a value (NAME)"},
      {server, {"--stats-every", "-1"}, "--stats-every: -1 is out of range 0..86400"},
      {server, {"--interest-radius", "-5"}, "--interest-radius: -5 is out of range 0..100000"},
      {server, {"--interest-radius", "far"}, "--interest-radius: 'far' is not a number"},
      {server, {"--interest-radius", "inf"}, "--interest-radius: 'inf' is not a number"},
      {server, {"--interest-radius", "100001"}, "--interest-radius: 100001 is out of range 0..100000"},
      {server, {"--interest-radius"}, "--interest-radius: needs a value (R)"},
      {server, {"--zombies", "1001"}, "--zombies: 1001 is out of range 0..1000"},
      {server, {"--zombies", "-1"}, "--zombies: -1 is out of range 0..1000"},
      {server, {"--zombies", "many"}, "--zombies: 'many' is not a whole number"},
      {server, {"--bogus"}, "unknown argument --bogus"},
      {bot, {"--seconds", "3"}, "give --connect HOST:PORT, or --match NAME with --matchmaker URL"},
      {bot, {"--connect", "nohost"}, "--connect: 'nohost' is not HOST:PORT"},
      {bot, {"--connect", "h:99999"}, "--connect: port 99999 is out of range 1..65535"},
      {bot, {"--match", "Camp"}, "--match needs --matchmaker URL"},
      {bot, {"--connect", "h:1", "--match", "Camp", "--matchmaker", "http://h"},
       "--connect and --match cannot be used together"},
      {bot, {"--connect", "h:1", "--seconds", "0"}, "--seconds: 0 is out of range 1..86400"},
      {bot, {"--connect", "h:1", "--wander", "--pickup"}, "--wander, --pickup and --fight cannot be used together"},
      {bot, {"--connect", "h:1", "--pickup", "--fight"}, "--wander, --pickup and --fight cannot be used together"},
      {bot, {"--connect", "h:1", "--wander", "--sight", "5"}, "--sight is a way to --fight: give --fight"},
      {bot, {"--connect", "h:1", "--wander", "yes"}, "unknown argument yes"},
      {bot, {"--connect", "h:1", "--save-every", "0"}, "--save-every: 0 is out of range 0.05..3600"},
      {bot, {"--connect", "h:1", "--count", "0"}, "--count: 0 is out of range 1..256"},
      {bot, {"--connect", "h:1", "--count", "2", "--idle-connections", "3"},
       "--count and --idle-connections cannot be used together"},
      {bot, {"--connect", "h:1", "--drop-flood", "-5"}, "--drop-flood: -5 is out of range 0..100000"},
      {bot, {"--match", "Camp", "--matchmaker", "http://h", "--idle-connections", "8"},
       "--idle-connections needs --connect HOST:PORT"},
      {bot, {"--bogus"}, "unknown argument --bogus"},
      {matchmaker, {"--port", "http"}, "--port: 'http' is not a whole number"},
      {matchmaker, {"--relay-port", "-1"}, "--relay-port: port -1 is out of range 0..65535"},
      {matchmaker, {"--expiry-seconds", "0"}, "--expiry-seconds: 0 is out of range 0.05..86400"},
      {matchmaker, {"--relay-idle-seconds", "1m"}, "--relay-idle-seconds: '1m' is not a number"},
      {matchmaker, {"--max-matches", "0"}, "--max-matches: 0 is out of range 1..1000000"},
      {matchmaker, {"--max-allocations", "lots"}, "--max-allocations: 'lots' is not a whole number"},
      {matchmaker, {"--public-address", "a b"}, "--public-address: 'a b' is not an address"},
      {matchmaker, {"--bind"}, "--bind: needs a value (ADDRESS)"},
      {matchmaker, {"--bogus"}, "unknown argument --bogus"},
  };
  support::TempFolder folder("vantor-cli");
  int n = 0;
  for (const Case& c : cases) {
    std::vector<std::string> argv{c.program};
    // A new folder name for each case, so one that a faulty case did create cannot make a later
    // case fail.
    const std::filesystem::path data = folder.path() / std::to_string(++n);
    // The data folder goes ahead of the case's own arguments, so that a case such as "--frames"
    // still ends the line and lacks its value. The matchmaker has no --data and would refuse it as
    // unknown, hiding the fault under test.
    if (&c.program != &matchmaker) argv.insert(argv.end(), {"--data", data.string()});
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string line = Name(c.program);
    for (const std::string& a : c.args) line += " " + a;

    support::ChildProcess p(argv);
    EXPECT_EQ(p.Wait(std::chrono::seconds(10)), 2) << line << "\n" << p.Stderr();
    // The whole of stderr is compared, so a program that logs anything before it has read its
    // arguments fails here.
    EXPECT_EQ(p.Stderr(), Name(c.program) + ": " + c.says + "\nTry '" + Name(c.program) + " --help' for the flags.\n")
        << line;
    EXPECT_TRUE(p.Stdout().empty()) << line << "\n" << p.Stdout();
    EXPECT_FALSE(std::filesystem::exists(data)) << line << ": a world was made before the arguments were checked";
  }
}

// A socket holding a port, so that a program asked to open it cannot.
class HeldPort {
 public:
  // Binds a port the kernel picks and keeps it until the object goes. A failure at any step leaves
  // port_ at 0, which ok() reports, so a test must ask ok() before using port().
  HeldPort(int type, uint32_t address) : fd_(socket(AF_INET, type, 0)) {
    // Zeroed, so sin_port stays 0, which asks bind for any free port.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(address);
    socklen_t size = sizeof at;
    // The order matters, as each step needs the one before: only a bound socket has a port for
    // getsockname to report. listen is for TCP alone; a UDP socket holds its port once it is
    // bound.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&at), size) != 0 ||
        (type == SOCK_STREAM && listen(fd_, 1) != 0) || getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      return;
    port_ = ntohs(at.sin_port);
  }
  // The descriptor is closed even when the constructor gave up after opening it.
  ~HeldPort() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same descriptor a second time, and by then the number could belong to
  // another file.
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  std::string port() const { return std::to_string(port_); }
  bool ok() const { return port_ != 0; }

 private:
  int fd_;
  uint16_t port_ = 0;
};

// These command lines are all well formed, so the programs get past Parse() and fail on what they
// then try to open, with status 1 instead of 2.
TEST(ProgramCommandLines, FatalStartUpsExitOneWithTheReasonBeforeAnyReadyLine) {
  support::TempFolder folder("vantor-cli");
  // A plain file where a folder is needed: nothing can be created beneath it, whatever rights the
  // test runs with.
  support::WriteFile(folder.path() / "a-file", "not a folder");
  const std::string blocked = (folder.path() / "a-file" / "data").string();
  // The UDP port is held on every address, so it clashes with a program whichever local address it
  // binds. The TCP port is held on loopback, the address the matchmaker is told to bind below.
  HeldPort udp(SOCK_DGRAM, INADDR_ANY), tcp(SOCK_STREAM, INADDR_LOOPBACK);
  ASSERT_TRUE(udp.ok() && tcp.ok());
  // For the cases that must fail on their level or data folder: the port is free, so it cannot be
  // the cause.
  const std::string freePort = std::to_string(support::FreeUdpPort());
  // Each case that needs a usable data folder gets its own, so the port or the level is all that
  // can stop it.
  auto data = [&](const std::string& name) { return (folder.path() / name).string(); };

  struct Case {
    std::vector<std::string> argv;
    std::string says;   // on stderr
    std::string ready;  // never on stdout or stderr
  };
  // Each row has one thing wrong and leaves the rest workable. The last gives the matchmaker port
  // 0 for its listener, so that only the relay's held UDP port can fail.
  const Case cases[] = {
      {{kGame, "--headless", "--frames", "30", "--data", blocked},
       "vantor: the data folder " + blocked + " cannot be used; name another with --data",
       "Loaded scene boot"},
      {{kGame, "--headless", "--frames", "30", "--host", udp.port(), "--data", data("game")},
       "vantor: cannot host a game on UDP port " + udp.port(), "Server is Initialized!"},
      {{support::kServerProgram, "--level", "nowhere", "--port", freePort, "--data", data("server-level")},
       "vantor-server: the level nowhere cannot be loaded: ", "Server is Initialized!"},
      {{support::kServerProgram, "--port", freePort, "--data", blocked},
       "vantor-server: the data folder " + blocked + " cannot be used; name another with --data",
       "Server is Initialized!"},
      {{support::kServerProgram, "--port", udp.port(), "--data", data("server-port")},
       "vantor-server: cannot host a game on UDP port " + udp.port(), "Server is Initialized!"},
      {{support::kBotProgram, "--connect", "127.0.0.1:" + freePort, "--data", blocked},
       "vantor-bot: the data folder " + blocked + " cannot be used; name another with --data", "\"connected\""},
      {{support::kMatchmakerProgram, "--bind", "127.0.0.1", "--port", tcp.port(), "--relay-port", "0"},
       "vantor-matchmaker: cannot listen on 127.0.0.1:" + tcp.port(), "listening"},
      {{support::kMatchmakerProgram, "--port", "0", "--relay-port", udp.port()},
       "vantor-matchmaker: cannot bind UDP 0.0.0.0:" + udp.port(), "listening"},
  };
  for (const Case& c : cases) {
    std::string line = Name(c.argv[0]);
    for (size_t i = 1; i < c.argv.size(); ++i) line += " " + c.argv[i];
    support::ChildProcess p(c.argv);
    // 1 is kFailedToStart. The wait is longer than for a refused line because the program really
    // begins to start.
    EXPECT_EQ(p.Wait(std::chrono::seconds(20)), 1) << line << "\n" << p.Stderr();
    // Searched for, not compared whole, since a program that has begun to start may log other
    // lines, and the level's message goes on with a reason that is not checked.
    EXPECT_NE(p.Stderr().find(c.says), std::string::npos) << line << "\n" << p.Stderr();
    // The ready line is looked for on both streams, so the test does not depend on which one a
    // program logs to.
    EXPECT_EQ(p.Stderr().find(c.ready), std::string::npos) << line << "\n" << p.Stderr();
    EXPECT_EQ(p.Stdout().find(c.ready), std::string::npos) << line << "\n" << p.Stdout();
  }
}

}  // namespace
