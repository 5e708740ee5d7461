// Shared helpers of the test suite: positions from FEN, move texts, and
// running the real binary on a command script in a fresh temporary folder.
#ifndef VELMO_TEST_HELPERS_H
#define VELMO_TEST_HELPERS_H

#include <sys/wait.h>
#include <unistd.h>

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

// Runs the velmo binary in dir with script as its standard input.
inline RunResult RunEngineIn(const TempDir& dir, const std::string& script,
                             int timeoutSeconds = 120) {
  std::string in = (dir.path / ".stdin").string();
  std::string out = (dir.path / ".stdout").string();
  std::string err = (dir.path / ".stderr").string();
  std::ofstream(in) << script;
  std::string command = "cd '" + dir.path.string() + "' && timeout " +
                        std::to_string(timeoutSeconds) + " '" VELMO_BINARY "' < '" + in +
                        "' > '" + out + "' 2> '" + err + "'";
  int raw = std::system(command.c_str());
  RunResult result;
  result.out = ReadWholeFile(out);
  result.err = ReadWholeFile(err);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

// Runs the binary in a fresh folder that holds no opening book.
inline RunResult RunEngine(const std::string& script, int timeoutSeconds = 120) {
  TempDir dir;
  return RunEngineIn(dir, script, timeoutSeconds);
}

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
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
