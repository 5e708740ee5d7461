// The front end's search gives the same results on any number of threads:
// every completed iteration's depth, score, best move and line, the root
// moves in their order with the scores stored for them, and the move played,
// over the bench positions and positions from seeded random games, with and
// without the capture search. Only the node count may differ.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "benchset.h"
#include "game.h"
#include "helpers.h"
#include "parallel.h"
#include "search.h"
#include "testonly.h"

namespace {

using velmo_test::DepthSearch;
using velmo_test::FromFen;
using velmo_test::Random;
using velmo_test::Text;
using velmo_test::Texts;

// Under a sanitizer every access is checked and the searches run many times
// slower: fewer and shallower searches still cover every path. (gcc names
// its sanitizers with macros, clang with __has_feature.)
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr int kDepthCut = kSanitized ? 2 : 0;
constexpr int kRandomPositions = kSanitized ? 60 : 300;
// Each random position is searched without and with a capture search, the
// latter a ply shallower as it takes several times the nodes.
const struct {
  int siq, depth;
} kRandomSearches[] = {{0, 4}, {-2, 3}};
const int kThreadCounts[] = {2, 3, 4, 8};

// One completed iteration as the front end sees it.
struct Iteration {
  int depth = 0;
  int score = 0;
  std::string move;  // as the report hook names it
  std::vector<std::string> line;
  std::vector<std::string> rootMoves;
  std::vector<int> rootScores;
};

struct Outcome {
  std::string move;
  std::vector<Iteration> iterations;  // from the report hook, in order
  Iteration last;                     // the result's summary
  long long nodes = 0;
};

Iteration FromSummary(const SearchSummary& s) {
  Iteration it;
  it.depth = s.depth;
  it.score = s.score;
  it.line = Texts(s.line, s.lineLength);
  it.rootMoves = Texts(s.rootMoves, s.depth > 0 ? s.rootCount : 0);
  if (s.depth > 0) it.rootScores.assign(s.rootScores, s.rootScores + s.rootCount);
  return it;
}

// The hook of the search running now writes here.
Outcome* recording = nullptr;

void RecordIteration(const IterationReport& report) {
  Iteration it = FromSummary(*report.summary);
  it.depth = report.depth;
  it.score = report.score;
  it.move = report.bestMove;
  recording->iterations.push_back(it);
}

// A search of fen to depth on threads, with no clock; poll, when given, is
// asked at the search's clock checks.
Outcome Search(const std::string& fen, int depth, int siq, int threads,
               int (*poll)(RunningSearch*) = nullptr) {
  Outcome out;
  recording = &out;
  SearchRequest request = DepthSearch(FromFen(fen), depth, siq);
  request.threads = threads;
  request.listener.iterationDone = RecordIteration;
  request.listener.poll = poll;
  static SearchResult result;
  BestMove2(request, &result);
  out.nodes = result.nodes;
  out.move = result.move;
  out.last = FromSummary(result.summary);
  recording = nullptr;
  return out;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// The first root move whose place or stored score differs.
std::string RootDifference(const Iteration& one, const Iteration& many) {
  std::ostringstream out;
  if (one.rootMoves.size() != many.rootMoves.size()) {
    out << "root moves " << one.rootMoves.size() << " / " << many.rootMoves.size();
    return out.str();
  }
  for (size_t i = 0; i < one.rootMoves.size(); i++)
    if (one.rootMoves[i] != many.rootMoves[i] || one.rootScores[i] != many.rootScores[i]) {
      out << "root move " << i + 1 << " " << one.rootMoves[i] << " " << one.rootScores[i] << " / "
          << many.rootMoves[i] << " " << many.rootScores[i];
      break;
    }
  return out.str();
}

// Where two iterations differ, or "" when they agree.
std::string IterationDifference(const Iteration& one, const Iteration& many) {
  std::ostringstream out;
  if (one.depth != many.depth) out << "depth " << one.depth << " / " << many.depth;
  else if (one.score != many.score) out << "score " << one.score << " / " << many.score;
  else if (one.move != many.move) out << "best move " << one.move << " / " << many.move;
  else if (one.line != many.line)
    out << "line '" << Joined(one.line) << "' / '" << Joined(many.line) << "'";
  else return RootDifference(one, many);
  return out.str();
}

// Where the search on many threads departs from the one on one thread, or ""
// when they agree. The count a search reports is the one-thread count (the
// work helpers threw away is not in it), so the tree itself must agree too.
std::string Difference(const Outcome& one, const Outcome& many) {
  if (many.nodes <= 0) return "no nodes counted";
  if (many.nodes != one.nodes)
    return "nodes " + std::to_string(one.nodes) + " / " + std::to_string(many.nodes);
  size_t common = std::min(one.iterations.size(), many.iterations.size());
  for (size_t i = 0; i < common; i++) {
    std::string d = IterationDifference(one.iterations[i], many.iterations[i]);
    if (!d.empty()) return "iteration " + std::to_string(i + 1) + ": " + d + " (one / many)";
  }
  if (one.iterations.size() != many.iterations.size())
    return "iterations " + std::to_string(one.iterations.size()) + " / " +
           std::to_string(many.iterations.size());
  std::string d = IterationDifference(one.last, many.last);
  if (!d.empty()) return "last search summary: " + d;
  if (one.move != many.move) return "move played " + one.move + " / " + many.move;
  return "";
}

struct Job {
  std::string fen;
  int depth;
  int siq;
};

std::string Describe(const Job& job) {
  return "'" + job.fen + "' depth " + std::to_string(job.depth) + " siq " +
         std::to_string(job.siq);
}

// Searches every job on one thread and then on each thread count; fails at
// the first search that departs from its one-thread result.
void ExpectSameOnEveryThreadCount(const std::vector<Job>& jobs) {
  std::vector<Outcome> one;
  for (const Job& job : jobs) {
    one.push_back(Search(job.fen, job.depth, job.siq, 1));
    ASSERT_GT(one.back().nodes, 0) << Describe(job);
  }
  for (int threads : kThreadCounts) {
    for (size_t j = 0; j < jobs.size(); j++) {
      std::string d = Difference(one[j], Search(jobs[j].fen, jobs[j].depth, jobs[j].siq, threads));
      ASSERT_TRUE(d.empty()) << threads << " threads, " << Describe(jobs[j]) << ": " << d;
      ASSERT_EQ(SearchThreads(), threads);  // the pool was sized by the request
    }
  }
}

// ---------------------------------------------------------------- positions

std::string FenOf(const Game& game) {
  static const char kLetters[] = " PBNRQK";
  std::string fen;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      int code = game.board[file][rank];
      if (code == 0) {
        empty++;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      char letter = kLetters[code > 0 ? code : -code];
      fen += code > 0 ? letter : char(letter - 'A' + 'a');
    }
    if (empty) fen += char('0' + empty);
    if (rank) fen += '/';
  }
  fen += game.sideToMove ? " b " : " w ";
  std::string rights;
  if (game.whiteShortCastle) rights += 'K';
  if (game.whiteLongCastle) rights += 'Q';
  if (game.blackShortCastle) rights += 'k';
  if (game.blackLongCastle) rights += 'q';
  fen += rights.empty() ? "-" : rights;
  if (game.epFile >= 0)
    fen += std::string(" ") + char('a' + game.epFile) + (game.sideToMove ? '3' : '6');
  else
    fen += " -";
  return fen + " 0 " + std::to_string(game.ply / 2 + 1);
}

std::vector<Move> LegalMoves(const Game& game) {
  Move list[MOVE_LIST_SIZE];
  int n = MoveGen(&game, list, 0);
  std::vector<Move> legal;
  for (int i = 0; i < n; i++)
    if (IsLegalMove(&list[i], &game)) legal.push_back(list[i]);
  return legal;
}

// Positions after 8 to 40 random legal plies from the start, each with a
// choice of at least two moves (a single move is played without a search).
std::vector<std::string> RandomGamePositions(int count) {
  Random random(0x5eed21);
  std::vector<std::string> out;
  while ((int)out.size() < count) {
    Game game = velmo_test::StartGame();
    int plies = 8 + random.Below(33);
    bool ended = false;
    for (int p = 0; p < plies && !ended; p++) {
      std::vector<Move> legal = LegalMoves(game);
      if (legal.empty()) ended = true;
      else MakeMove(legal[random.Below((int)legal.size())], &game);
    }
    if (ended || LegalMoves(game).size() < 2) continue;
    std::string fen = FenOf(game);
    Game again = FromFen(fen);
    EXPECT_TRUE(std::memcmp(again.board, game.board, sizeof game.board) == 0 &&
                again.sideToMove == game.sideToMove && again.epFile == game.epFile)
        << fen;
    out.push_back(fen);
  }
  return out;
}

std::string FenOf(const BenchPosition& p) {
  std::string fen;
  for (const char* field : p.fen) {
    if (!fen.empty()) fen += ' ';
    fen += field;
  }
  return fen;
}

// ---------------------------------------------------------------- tests

class ParallelSearch : public testing::Test {
 protected:
  void TearDown() override {
    ForceWatching(-1);
    SetSearchThreads(1);
  }
};

// Threads wait for one another by watching a while and then sleeping when
// each has a core, by sleeping at once when they outnumber the cores: both
// ways of waiting, whatever this machine's cores, must lose no change.
TEST_F(ParallelSearch, BenchPositionsGiveTheOneThreadResultsOnEveryThreadCount) {
  std::vector<Job> jobs;
  for (const BenchPosition& p : BenchPositions())
    jobs.push_back({FenOf(p), std::max(1, p.depth - kDepthCut), p.siq});
  for (int watch : {1, 0}) {
    SCOPED_TRACE(watch ? "threads watch before they sleep" : "threads sleep at once");
    ForceWatching(watch);
    ExpectSameOnEveryThreadCount(jobs);
  }
}

TEST_F(ParallelSearch, RandomGamePositionsGiveTheOneThreadResultsOnEveryThreadCount) {
  std::vector<Job> jobs;
  for (const std::string& fen : RandomGamePositions(kRandomPositions))
    for (const auto& s : kRandomSearches) jobs.push_back({fen, s.depth, s.siq});
  ExpectSameOnEveryThreadCount(jobs);
}

// The pool may be resized between any two searches, down as well as up.
TEST_F(ParallelSearch, ThreadCountChangesBetweenSearchesKeepTheResults) {
  const Job jobs[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4 - kDepthCut / 2,
       -2},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7 - kDepthCut, 0},
  };
  std::vector<Outcome> one;
  for (const Job& job : jobs) one.push_back(Search(job.fen, job.depth, job.siq, 1));
  for (int threads : {4, 2, 1, 3, 1}) {
    for (size_t j = 0; j < std::size(jobs); j++) {
      std::string d = Difference(one[j], Search(jobs[j].fen, jobs[j].depth, jobs[j].siq, threads));
      EXPECT_TRUE(d.empty()) << threads << " threads, " << Describe(jobs[j]) << ": " << d;
    }
  }
}

// A front end starts the threads when its count is set, before any search;
// a count set while a search runs (a command read at one of its clock
// checks) must leave that search's threads alone, down or up.
TEST_F(ParallelSearch, ThreadsStartedBeforeOrDuringASearchKeepTheResults) {
  const Job job = {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7 - kDepthCut, 0};
  Outcome one = Search(job.fen, job.depth, job.siq, 1);
  StartSearchThreads(4);
  EXPECT_EQ(SearchThreads(), 4);
  std::string d = Difference(one, Search(job.fen, job.depth, job.siq, 4));
  EXPECT_TRUE(d.empty()) << "started before: " << d;
  static int polls;
  polls = 0;
  auto setCount = [](RunningSearch*) {
    StartSearchThreads(++polls % 2 ? 1 : 8);
    return 0;
  };
  d = Difference(one, Search(job.fen, job.depth, job.siq, 4, setCount));
  EXPECT_TRUE(d.empty()) << "set during: " << d;
  EXPECT_GT(polls, 0);
  EXPECT_EQ(SearchThreads(), 4);  // unchanged by the counts set during the search
}

// Setting the thread count returns once every new helper runs, so that the
// next search does not wait for a thread to begin; fewer helpers have left.
TEST_F(ParallelSearch, SettingTheThreadCountReturnsWithEveryHelperRunning) {
  for (int count : {4, 8, 2, 1, 3}) {
    StartSearchThreads(count);
    EXPECT_EQ(StartedHelpers(), SearchThreads() - 1) << "set to " << count;
  }
}

// The figures behind velmo_bench's projection: with helpers, the tree a
// search counts is the one-thread tree, and the visits of every thread, the
// work thrown away included, are at least that; one thread keeps none.
TEST_F(ParallelSearch, ThreadTimesCountTheOneThreadTreeAndEveryVisit) {
  const Job job = {FenOf(BenchPositions()[1]), 5 - kDepthCut, 0};
  long long one = Search(job.fen, job.depth, job.siq, 1).nodes;
  for (int threads : {1, 2, 4}) {
    ResetThreadTimes();
    Search(job.fen, job.depth, job.siq, threads);
    ThreadTimes t = ReadThreadTimes();
    EXPECT_EQ(t.treeNodes, threads == 1 ? 0 : one) << threads << " threads";
    EXPECT_GE(t.searchedNodes, t.treeNodes) << threads << " threads";
  }
}

// Each moment of a helper counts once, as working or as waiting, also when
// it takes a move at a split point of its own inside a move it took: the
// two never add up to more than the helpers' time in the search. The sparse
// pawn ending splits inside taken moves all the time.
TEST_F(ParallelSearch, ThreadTimesCountEachMomentOfAHelperOnce) {
  const Job job = {"8/8/3k4/8/1p1pP3/8/2P1PK2/8 w - - 0 1", 8 - kDepthCut, -2};
  for (int threads : {2, 8}) {
    ResetThreadTimes();
    auto start = std::chrono::steady_clock::now();
    Search(job.fen, job.depth, job.siq, threads);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
    ThreadTimes t = ReadThreadTimes();
    EXPECT_GT(t.workingMs, 0.0) << threads << " threads";
    EXPECT_LE(t.workingMs + t.waitingMs, (threads - 1) * ms + 1.0)
        << threads << " threads: working " << t.workingMs << " ms, waiting " << t.waitingMs
        << " ms in a search of " << ms << " ms";
  }
}

// Once few of an iteration's later root moves are left to share, idle
// threads start the next iteration's first move; when that move does come
// first, the next iteration takes the search over instead of starting it
// again. In the pawn ending the best move holds from one iteration to the
// next. Its full depth also under a sanitizer: shallower, no iteration
// before the last has root moves big enough to share.
TEST_F(ParallelSearch, AnIterationTakesOverItsFirstMoveFromAnEarlyStart) {
  const Job job = {"8/8/3k4/8/1p1pP3/8/2P1PK2/8 w - - 0 1", 8, -2};
  Outcome one = Search(job.fen, job.depth, job.siq, 1);
  for (int threads : {1, 2, 4}) {
    ResetThreadTimes();
    std::string d = Difference(one, Search(job.fen, job.depth, job.siq, threads));
    EXPECT_TRUE(d.empty()) << threads << " threads: " << d;
    int taken = ReadThreadTimes().earlyTaken;
    if (threads == 1) {
      EXPECT_EQ(taken, 0);
    } else {
      EXPECT_GT(taken, 0) << threads << " threads";
    }
  }
}

// A search stopped part way, inside an iteration's shared moves or inside
// an early start of the next one, plays the best move of its last completed
// iteration, and those iterations are the ones a single thread completes.
TEST_F(ParallelSearch, SearchesStoppedPartWayKeepTheIterationsTheyCompleted) {
  const Job jobs[] = {
      {"8/8/3k4/8/1p1pP3/8/2P1PK2/8 w - - 0 1", 9 - kDepthCut, -2},
      {FenOf(BenchPositions()[0]), 6 - kDepthCut, 0},
  };
  static int pollsLeft;
  auto stopAfterSomePolls = [](RunningSearch*) { return --pollsLeft < 0 ? 1 : 0; };
  for (const Job& job : jobs) {
    Outcome one = Search(job.fen, job.depth, job.siq, 1);
    int cutShort = 0;
    for (int threads : {2, 4, 8}) {
      for (int polls : {1, 3, 8, 20, 50, 120}) {
        pollsLeft = polls;
        Outcome stopped = Search(job.fen, job.depth, job.siq, threads, stopAfterSomePolls);
        std::string where = std::to_string(threads) + " threads, stopped after " +
                            std::to_string(polls) + " polls, " + Describe(job);
        ASSERT_LE(stopped.iterations.size(), one.iterations.size()) << where;
        for (size_t i = 0; i < stopped.iterations.size(); i++) {
          std::string d = IterationDifference(one.iterations[i], stopped.iterations[i]);
          EXPECT_TRUE(d.empty()) << where << ": iteration " << i + 1 << ": " << d;
        }
        if (!stopped.iterations.empty()) {
          EXPECT_EQ(stopped.move, stopped.iterations.back().move) << where;
        }
        cutShort += stopped.iterations.size() < one.iterations.size();
      }
    }
    EXPECT_GT(cutShort, 0) << "no stop came before the last iteration: " << Describe(job);
  }
}

TEST_F(ParallelSearch, ThreadCountIsClamped) {
  const struct {
    int asked, given;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {2, 2}, {MAX_SEARCH_THREADS, MAX_SEARCH_THREADS},
               {MAX_SEARCH_THREADS + 1, MAX_SEARCH_THREADS}, {1 << 30, MAX_SEARCH_THREADS}};
  for (const auto& c : cases) {
    SetSearchThreads(c.asked);
    EXPECT_EQ(SearchThreads(), c.given) << "asked " << c.asked;
  }
}

}  // namespace
