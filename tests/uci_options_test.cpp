// The UCI options: what setoption answers and sets, whatever the case of the
// name, and the texts that describe the options held to what the engine
// announces: README's options list, --help, the manual page, the Windows
// readme and the fuzz dictionary.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "helpers.h"

using namespace velmo_test;

namespace {

// ---------------------------------------------------------------- setoption

// Every answer of setoption, byte for byte: its messages spell the option as
// "uci" announces it, whatever case the command used, and an accepted value
// says nothing.
TEST(UciOptions, SetoptionAnswersByteForByte) {
  struct Case {
    const char* line;
    const char* answer;  // the whole line printed, or "" for none
  };
  const Case cases[] = {
      {"setoption name Threads value 2", ""},
      {"setoption name ownbook value false", ""},
      {"setoption name CAPTUREDEPTH value -24", ""},
      {"setoption name threads value 0",
       "info string Threads must be a whole number from 1 to 128: 0"},
      {"setoption name Threads value 129",
       "info string Threads must be a whole number from 1 to 128: 129"},
      {"setoption name capturedepth value 1",
       "info string CaptureDepth must be a whole number from -24 to 0: 1"},
      {"setoption name CaptureDepth value -2x",
       "info string CaptureDepth must be a whole number from -24 to 0: -2x"},
      {"setoption name ownBook value yes", "info string OwnBook must be true or false: yes"},
      {"setoption name Ponder value TRUE", "info string Ponder must be true or false: TRUE"},
      {"setoption name ponder", "info string setoption Ponder needs a value"},
      {"setoption name threads", "info string setoption Threads needs a value"},
      {"setoption name Hash value 16", "info string unknown option: Hash"},
      {"setoption name Hash", "info string unknown option: Hash"},
      {"setoption name Threads value", "info string malformed setoption for Threads"},
      {"setoption name Threads val 2", "info string malformed setoption for Threads"},
      {"setoption name Threads value 2 3", "info string malformed setoption for Threads"},
      {"setoption", "info string setoption needs: setoption name NAME value VALUE"},
      {"setoption Threads value 2", "info string setoption needs: setoption name NAME value VALUE"},
  };
  std::string script = "uci\n", expected;
  for (const Case& c : cases) {
    script += std::string(c.line) + "\nisready\n";
    expected += c.answer[0] ? std::string(c.answer) + "\nreadyok\n" : "readyok\n";
  }
  RunResult r = RunEngine(script + "quit\n");
  size_t start = r.out.find("uciok\n");
  ASSERT_NE(start, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(start + 6), expected);
}

// Sends lines to a live engine in dir, then reads up to the bestmove of the
// last line, a go. Returns the lines read, the bestmove last.
std::vector<std::string> RunToBestmove(const TempDir& dir, const std::vector<std::string>& lines) {
  Engine engine(dir);
  for (const std::string& line : lines) engine.Send(line);
  std::vector<std::string> out;
  std::string line;
  while (engine.ReadLine(&line, 60000)) {
    out.push_back(line);
    if (line.rfind("bestmove ", 0) == 0) break;
  }
  engine.Send("quit");
  EXPECT_EQ(engine.WaitForExit(10000), 0);
  return out;
}

// The node counts of a search's info lines, which the capture depth changes.
std::vector<std::string> NodeCounts(const std::vector<std::string>& lines) {
  std::vector<std::string> counts;
  for (const std::string& line : lines) {
    std::vector<std::string> w = Split(line);
    for (size_t i = 0; i + 1 < w.size(); i++)
      if (w[0] == "info" && w[i] == "nodes") counts.push_back(w[i + 1]);
  }
  return counts;
}

// A setoption whose name differs in case from the announced one still sets
// what it names, and the last value set is the one that holds.
TEST(UciOptions, ANameInAnyCaseSetsItsOption) {
  const std::string position = "position startpos moves e2e4 e7e5";
  auto run = [&](const std::vector<std::string>& options, const std::string& go) {
    TempDir dir;
    dir.Write("velmo.bk", "e2e4 e7e5 g1f3 #\n");
    std::vector<std::string> lines = {"uci"};
    lines.insert(lines.end(), options.begin(), options.end());
    lines.push_back(position);
    lines.push_back(go);
    std::vector<std::string> out = RunToBestmove(dir, lines);
    EXPECT_FALSE(out.empty());
    return out;
  };
  auto said = [](const std::vector<std::string>& out, const std::string& text) {
    return std::any_of(out.begin(), out.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  // OwnBook: the book's move, or a search.
  EXPECT_TRUE(said(run({}, "go depth 2"), "info string book move g1f3"));
  EXPECT_FALSE(said(run({"setoption name OWNBOOK value false"}, "go depth 2"), "book move"));
  // Ponder: the bestmove names the expected reply, or not.
  std::vector<std::string> noBook = {"setoption name OwnBook value false"};
  EXPECT_FALSE(said(run(noBook, "go depth 3"), " ponder "));
  std::vector<std::string> ponder = noBook;
  ponder.push_back("setoption name pONDER value true");
  EXPECT_TRUE(said(run(ponder, "go depth 3"), " ponder "));
  ponder.push_back("setoption name ponder value false");
  EXPECT_FALSE(said(run(ponder, "go depth 3"), " ponder "));
  // CaptureDepth: the capture search changes the nodes searched.
  std::vector<std::string> captures = noBook;
  captures.push_back("setoption name capturedepth value -3");
  std::vector<std::string> plain = NodeCounts(run(noBook, "go depth 3"));
  EXPECT_FALSE(plain.empty());
  EXPECT_NE(NodeCounts(run(captures, "go depth 3")), plain);
}

// ---------------------------------------------------------------- the texts

// An option as "uci" announces it, or as a text describes it (a text leaves
// out what it does not say: its fields are then empty).
struct Option {
  std::string name;
  std::string type;          // spin or check
  std::string low, high;     // a spin's bounds, in either order
  std::string defaultValue;  // a number, true or false
};

// A spin's bounds, the lower first ("" for a check).
std::string Bounds(const Option& o) {
  if (o.low.empty()) return "";
  int a = std::stoi(o.low), b = std::stoi(o.high);
  return std::to_string(std::min(a, b)) + " to " + std::to_string(std::max(a, b));
}

// What is said of o, of the fields that given has: its name, then its type,
// bounds and default where given says them.
std::string AsGiven(const Option& o, const Option& given) {
  std::string text = o.name;
  if (!given.type.empty()) text.append(" ").append(o.type);
  if (!given.low.empty()) text.append(" ").append(Bounds(o));
  if (!given.defaultValue.empty()) text.append(" default ").append(o.defaultValue);
  return text;
}

std::vector<Option> AnnouncedOptions() {
  RunResult r = RunEngine("uci\nquit\n");
  const std::regex announced(
      "option name (\\S+) type (spin|check) default (\\S+)(?: min (-?[0-9]+) max (-?[0-9]+))?");
  std::vector<Option> out;
  for (const std::string& line : Lines(r.out)) {
    if (line.rfind("option ", 0) != 0) continue;
    std::smatch m;
    if (!std::regex_match(line, m, announced)) {
      ADD_FAILURE() << "an option line of another form: " << line;
      continue;
    }
    out.push_back({m[1], m[2], m[4], m[5], m[3]});
  }
  return out;
}

std::string SourceFile(const std::string& path) {
  std::string text = ReadWholeFile(VELMO_SOURCE_DIR "/" + path);
  EXPECT_FALSE(text.empty()) << path;
  return text;
}

// The text from the first start on to the next end after it ("" when start
// is missing).
std::string Between(const std::string& text, const std::string& start, const std::string& end) {
  size_t from = text.find(start);
  if (from == std::string::npos) return "";
  from += start.size();
  size_t to = text.find(end, from);
  return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::string OneLine(const std::string& text) {
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

// "spin, 0 to -24, default 0" or "check, default true", at the start of a
// description.
Option Described(const std::string& name, const std::string& description) {
  static const std::regex kind("(spin|check), (?:(-?[0-9]+) to (-?[0-9]+), )?default (\\w+)");
  std::smatch m;
  if (!std::regex_search(description, m, kind, std::regex_constants::match_continuous)) {
    ADD_FAILURE() << name << " has no type and default: " << description;
    return {name, "?", "", "", "?"};
  }
  return {name, m[1], m[2], m[3], m[4]};
}

// README: the list under "Options:" in the UCI section, an option an item:
// - `CaptureDepth` (spin, 0 to -24, default 0): ...
std::vector<Option> ReadmeOptions() {
  std::string section = Between(SourceFile("README.md"), "### In a UCI front end", "\n### ");
  std::string list = Between(section, "\nOptions:\n\n", "\n\n");
  std::vector<Option> out;
  const std::regex item("- `(\\w+)` \\((.*)");
  for (const std::string& line : Lines(list)) {
    std::smatch m;
    if (std::regex_match(line, m, item)) out.push_back(Described(m[1], m[2]));
  }
  return out;
}

// The manual page: the tagged paragraphs of its UCI section.
// .TP
// .B CaptureDepth
// spin, 0 to \-24, default 0: ...
std::vector<Option> ManualOptions() {
  std::string section = Between(SourceFile("packaging/velmo.6.in"), "\n.SH UCI\n", "\n.SH ");
  std::vector<std::string> lines = Lines(std::regex_replace(section, std::regex("\\\\-"), "-"));
  std::vector<Option> out;
  for (size_t i = 0; i + 2 < lines.size(); i++)
    if (lines[i] == ".TP" && lines[i + 1].rfind(".B ", 0) == 0)
      out.push_back(Described(lines[i + 1].substr(3), lines[i + 2]));
  return out;
}

// --help: the names between the semicolon and "in UCI mode".
std::vector<Option> HelpOptions() {
  TempDir dir;
  std::string help = OneLine(RunWithArguments(dir, "--help").out);
  size_t end = help.find(" in UCI mode");
  if (end == std::string::npos) return {};
  size_t start = help.rfind(';', end);
  std::string names = help.substr(start + 1, end - start - 1);
  std::vector<Option> out;
  const std::regex word("[A-Za-z]+");
  for (std::sregex_iterator i(names.begin(), names.end(), word), e; i != e; ++i)
    if (i->str() != "and") out.push_back({i->str(), "", "", "", ""});
  return out;
}

// The Windows readme: "Its options are CaptureDepth (0 to -24), OwnBook
// (true or false) and ...", each name before its range or its two values.
std::vector<Option> WindowsReadmeOptions() {
  std::string paragraph =
      OneLine(Between(SourceFile("packaging/README-windows.txt"), "Its options are", "\n\n"));
  std::vector<Option> out;
  const std::regex option("(\\w+) \\((?:(-?[0-9]+) to (-?[0-9]+)|(true or false))");
  for (std::sregex_iterator i(paragraph.begin(), paragraph.end(), option), e; i != e; ++i) {
    const std::smatch& m = *i;
    out.push_back({m[1], m[4].matched ? "check" : "spin", m[2], m[3], ""});
  }
  return out;
}

// The fuzz dictionary: every word of both protocols, one quoted a line.
std::vector<Option> FuzzDictionaryWords() {
  std::vector<Option> out;
  const std::regex quoted("\"(\\w+)\"");
  for (const std::string& line : Lines(SourceFile("fuzz/commands.dict"))) {
    std::smatch m;
    if (std::regex_match(line, m, quoted)) out.push_back({m[1], "", "", "", ""});
  }
  return out;
}

// Each text names every option the engine announces, with the type, bounds
// and default it announces where the text gives them; a text that lists the
// options names no other (the fuzz dictionary holds every other word too).
TEST(UciOptionTexts, EveryTextDescribesTheAnnouncedOptions) {
  std::vector<Option> announced = AnnouncedOptions();
  ASSERT_FALSE(announced.empty());
  struct Text {
    const char* what;
    std::vector<Option> options;
    bool onlyOptions;
  };
  const Text texts[] = {
      {"README.md's UCI options", ReadmeOptions(), true},
      {"velmo --help", HelpOptions(), true},
      {"packaging/velmo.6.in", ManualOptions(), true},
      {"packaging/README-windows.txt", WindowsReadmeOptions(), true},
      {"fuzz/commands.dict", FuzzDictionaryWords(), false},
  };
  auto find = [](const std::vector<Option>& options, const std::string& name) {
    auto i = std::find_if(options.begin(), options.end(),
                          [&](const Option& o) { return o.name == name; });
    return i == options.end() ? nullptr : &*i;
  };
  for (const Text& text : texts) {
    SCOPED_TRACE(text.what);
    for (const Option& option : announced) {
      const Option* said = find(text.options, option.name);
      if (said == nullptr) {
        ADD_FAILURE() << "does not name " << option.name;
        continue;
      }
      EXPECT_EQ(AsGiven(*said, *said), AsGiven(option, *said));
    }
    if (!text.onlyOptions) continue;
    for (const Option& said : text.options) {
      EXPECT_NE(find(announced, said.name), nullptr)
          << "names an option the engine lacks: " << said.name;
    }
  }
}

}  // namespace
