// Shared helpers of the test suite: a guard against the engine ending the
// test program, positions from FEN, move texts, the listed legal moves, and
// running the real binary on a command script (or with arguments) in a fresh
// temporary folder, or driving it line by line through pipes.
#ifndef VELMO_TEST_HELPERS_H
#define VELMO_TEST_HELPERS_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game.h"

namespace velmo_test {

// ---------------------------------------------------------------- exit guard

// Move execution ends the program with status 0 on an internal error, which
// a test run would take for success. In every test binary that includes this
// header, an exit in the middle of the run fails the run instead. Child
// processes (death tests, forks) are left alone: they are meant to end.
inline bool testRunActive = false;
inline pid_t testRunPid = 0;

class ExitGuard : public testing::EmptyTestEventListener {
  void OnTestProgramStart(const testing::UnitTest&) override {
    testRunPid = getpid();
    testRunActive = true;
  }
  void OnTestProgramEnd(const testing::UnitTest&) override { testRunActive = false; }
};

inline void FailIfExitedInsideTheRun() {
  if (!testRunActive || getpid() != testRunPid || testing::internal::InDeathTestChild()) return;
  std::fflush(stdout);
  std::fprintf(stderr,
               "The program ended inside the test run (an internal error of the engine?)\n");
  std::_Exit(1);
}

inline bool InstallExitGuard() {
  testing::UnitTest::GetInstance()->listeners().Append(new ExitGuard);
  std::atexit(FailIfExitedInsideTheRun);
  return true;
}

inline const bool exitGuardInstalled = InstallExitGuard();

// ---------------------------------------------------------------- random games

// xorshift64: the same games on every machine and standard library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed ? seed : 1) {}
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  int Below(int n) { return (int)(Next() % (uint64_t)n); }

 private:
  uint64_t state_;
};

// ---------------------------------------------------------------- positions and moves

// Sets up a position from a whole FEN record (missing fields take defaults).
inline Game FromFen(const std::string& fen) {
  std::istringstream in(fen);
  std::string f[6] = {"", "w", "-", "-", "0", "1"};
  for (auto& field : f) {
    std::string word;
    if (in >> word) field = word;
  }
  Game game;
  InitGameFromFen(&game, f[0].c_str(), f[1].c_str(), f[2].c_str(), f[3].c_str(), f[4].c_str(),
                  f[5].c_str());
  return game;
}

inline Game StartGame() {
  Game game;
  InitGame(&game);
  return game;
}

// Plays moves given as blank-separated coordinate texts, unchecked.
inline void Play(Game* game, const std::string& moves) {
  std::istringstream in(moves);
  std::string move;
  while (in >> move) MakeMoveStr(move.c_str(), game);
}

inline std::string Text(const Move& move) {
  char text[6] = {0};
  MoveToStr(move, text);
  return text;
}

inline std::vector<std::string> Texts(const Move* list, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; i++) out.push_back(Text(list[i]));
  return out;
}

inline std::vector<std::string> GeneratedMoves(const Game& game) {
  Move list[MOVE_LIST_SIZE];
  int n = MoveGen(&game, list, 0);
  return Texts(list, n);
}

// ---------------------------------------------------------------- searches

// The plan of a search that only its depth (or a mate) ends: no time and no
// node limit, however slow the build or busy the machine.
inline MoveBudget NoLimitPlan() {
  SearchLimits infinite = {0, 0, 0, 0, 0, 1};
  return PlanMove(&infinite);
}

// A search of game to depth, capturing to captureDepth (as SIQ), on one
// thread, under no limit and with no listener.
inline SearchRequest DepthSearch(const Game& game, int depth, int captureDepth) {
  SearchRequest request;
  request.position = game;
  request.plan = NoLimitPlan();
  request.captureDepth = captureDepth;
  request.maxDepth = depth;
  return request;
}

// The blank-separated words of a text.
inline std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  std::string word;
  while (in >> word) out.push_back(word);
  return out;
}

// A position of tests/data/legal-moves.tsv with its legal moves (none: mate
// or stalemate).
struct ListedPosition {
  std::string fen;
  std::vector<std::string> moves;
};

inline std::vector<ListedPosition> LegalMovesFile() {
  std::ifstream in(VELMO_TEST_DATA "/legal-moves.tsv");
  std::vector<ListedPosition> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    std::vector<std::string> moves;
    if (tab != std::string::npos) moves = Split(line.substr(tab + 1));
    out.push_back({line.substr(0, tab), moves});
  }
  return out;
}

// ---------------------------------------------------------------- running the binary

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char pattern[] = "/tmp/velmo-test-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path, ec);
  }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(path / name) << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Files of the folder whose names end with suffix.
  std::vector<std::string> FilesEndingWith(const std::string& suffix) const {
    std::vector<std::string> out;
    for (auto& entry : std::filesystem::directory_iterator(path)) {
      std::string name = entry.path().filename().string();
      if (name.size() >= suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.push_back(name);
    }
    return out;
  }
};

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or -1 when the process did not exit normally
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a shell command that sends the engine's output to the files out and
// err; returns what they held (and removes them) with the exit status.
inline RunResult RunShell(const std::string& command, const std::string& out,
                          const std::string& err) {
  int raw = std::system(command.c_str());
  RunResult result;
  result.out = ReadWholeFile(out);
  result.err = ReadWholeFile(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

// Runs the velmo binary in dir with script as its standard input and
// arguments (blank-separated) on its command line.
inline RunResult RunEngineIn(const TempDir& dir, const std::string& script,
                             int timeoutSeconds = 120, const std::string& arguments = "") {
  std::string in = (dir.path / ".stdin").string();
  std::string out = (dir.path / ".stdout").string();
  std::string err = (dir.path / ".stderr").string();
  std::ofstream(in) << script;
  std::string command = "cd '" + dir.path.string() + "' && timeout " +
                        std::to_string(timeoutSeconds) + " '" VELMO_BINARY "' " + arguments +
                        " < '" + in + "' > '" + out + "' 2> '" + err + "'";
  RunResult result = RunShell(command, out, err);
  std::filesystem::remove(in);
  return result;
}

// Runs the binary in a fresh folder that holds no opening book.
inline RunResult RunEngine(const std::string& script, int timeoutSeconds = 120) {
  TempDir dir;
  return RunEngineIn(dir, script, timeoutSeconds);
}

// Runs the binary with arguments in dir, standard input holding "quit"; its
// output goes beside dir, so that dir holds only what the engine wrote.
inline RunResult RunWithArguments(const TempDir& dir, const std::string& arguments) {
  std::string out = (dir.path.parent_path() / (dir.path.filename().string() + ".out")).string();
  std::string err = out + ".err";
  std::string command = "cd '" + dir.path.string() +
                        "' && echo quit | timeout 60 '" VELMO_BINARY "' " + arguments + " > '" +
                        out + "' 2> '" + err + "'";
  return RunShell(command, out, err);
}

#ifdef VELMO_BENCH_BINARY
// Runs the bench tool with blank-separated arguments in a fresh folder.
inline RunResult RunBench(const std::string& arguments, int timeoutSeconds = 600) {
  TempDir dir;
  std::string out = (dir.path / ".stdout").string();
  std::string err = (dir.path / ".stderr").string();
  std::string command = "cd '" + dir.path.string() + "' && timeout " +
                        std::to_string(timeoutSeconds) + " '" VELMO_BENCH_BINARY "' " + arguments +
                        " > '" + out + "' 2> '" + err + "'";
  int raw = std::system(command.c_str());
  RunResult result;
  result.out = ReadWholeFile(out);
  result.err = ReadWholeFile(err);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}
#endif

// A running velmo process with pipes to its standard input and output.
class Engine {
 public:
  explicit Engine(const TempDir& dir) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      int err = open((dir.path / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, 2);
      close(toChild[1]);
      close(fromChild[0]);
      if (chdir(dir.path.c_str()) != 0) _exit(127);
      execl(VELMO_BINARY, VELMO_BINARY, (char*)nullptr);
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
  }
  ~Engine() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0 && in_ >= 0 && out_ >= 0; }
  pid_t Pid() const { return pid_; }

  void Send(const std::string& line) {
    std::string text = line + "\n";
    if (write(in_, text.data(), text.size()) != (ssize_t)text.size()) failedWrite_ = true;
  }
  bool FailedWrite() const { return failedWrite_; }
  // The end of the engine's input, as when the front end closes the pipe.
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }

  // One line without its end; false when none comes within the timeout.
  bool ReadLine(std::string* line, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        *line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return true;
      }
      int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                     deadline - std::chrono::steady_clock::now())
                     .count();
      if (left <= 0) return false;
      pollfd p = {out_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) return false;
      char chunk[4096];
      ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return false;  // the engine closed its output
      buffer_.append(chunk, (size_t)n);
    }
  }

  // Exit status after quit, or -1 when it does not end normally in time.
  int WaitForExit(int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
      int status;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  bool exited_ = false;
  bool failedWrite_ = false;
  std::string buffer_;
};

// Whether text is a whole decimal integer, with a sign when allowed.
inline bool IsNumber(const std::string& text, bool sign) {
  size_t i = sign && !text.empty() && text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); i++)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// A thinking line of the search: depth, score, milliseconds, moves, best move.
inline bool IsThinkingLine(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> f;
  std::string word;
  while (in >> word) f.push_back(word);
  if (f.size() != 5 || line != f[0] + " " + f[1] + " " + f[2] + " " + f[3] + " " + f[4])
    return false;
  bool numbers = IsNumber(f[0], false) && IsNumber(f[1], true) && IsNumber(f[2], false) &&
                 IsNumber(f[3], false);
  const std::string& m = f[4];
  bool letter = m.size() == 5 && std::string("bnrq").find(m[4]) != std::string::npos;
  bool move = (m.size() == 4 || letter) && IsMoveStr(m.c_str());
  return numbers && move;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Reads the engine's lines until one matches; false when none comes within
// timeoutMs. seen, when given, keeps every line read; found, the matching one.
template <typename Match>
bool ReadUntilMatch(Engine* engine, Match matches, std::vector<std::string>* seen, int timeoutMs,
                    std::string* found = nullptr) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string line;
  for (;;) {
    int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                   deadline - std::chrono::steady_clock::now())
                   .count();
    if (left <= 0 || !engine->ReadLine(&line, left)) return false;
    if (seen) seen->push_back(line);
    if (matches(line)) {
      if (found) *found = line;
      return true;
    }
  }
}

// ReadUntilMatch of the first line that starts with prefix.
inline bool ReadUntil(Engine* engine, const std::string& prefix, std::vector<std::string>* seen,
                      int timeoutMs, std::string* found = nullptr) {
  return ReadUntilMatch(
      engine, [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }, seen, timeoutMs,
      found);
}

// The lines of lines that start with prefix.
inline int CountStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  return (int)std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// The words of a line without the named fields and their values (a field
// that ends the line stays).
inline std::string Without(const std::string& line, const std::vector<std::string>& fields) {
  std::vector<std::string> w = Split(line);
  std::string out;
  for (size_t i = 0; i < w.size(); i++) {
    if (std::find(fields.begin(), fields.end(), w[i]) != fields.end() && i + 1 < w.size()) {
      i++;
      continue;
    }
    out += (out.empty() ? "" : " ") + w[i];
  }
  return out;
}

// The output a missing book gives at start-up, after the banner.
inline const char* kBanner = "*** Velmo (simple chess program) v0.2.0.4 ***\n";
inline const char* kNoBook = "# Warning: error reading opening book velmo.bk: \n";

// The board diagram as PrintBoard draws it.
inline std::string Diagram(const Game& game) {
  std::string s = "#\n#   +===+===+===+===+===+===+===+===+\n";
  const char* cells = "kqrnbp PBNRQK";
  for (int rank = 7; rank >= 0; rank--) {
    s += "# " + std::to_string(rank + 1) + " |";
    for (int file = 0; file < 8; file++) {
      s += " ";
      s += cells[game.board[file][rank] + 6];
      s += " |";
    }
    if (rank != 0) s += "\n#   +---+---+---+---+---+---+---+---+\n";
  }
  s += "\n#   +===+===+===+===+===+===+===+===+\n#     a   b   c   d   e   f   g   h\n#\n";
  return s;
}

}  // namespace velmo_test

#endif
