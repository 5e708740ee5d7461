// The engine along seeded random games, stepped beside the independent model
// of reference.h: the whole record after every move, and at every position
// the generator's list in its order, the first-only answer, the capture
// list, validation of the typed moves and the evaluation. Then a digest of
// everything the generators and the evaluation give along fixed games,
// pinned so that a rewrite meant only to be faster cannot change it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game.h"
#include "helpers.h"
#include "position_check.h"
#include "reference.h"

namespace {

using reference::Position;
using velmo_test::Random;
using Strings = std::vector<std::string>;

// Where the games begin: the start position and positions rich in the
// moves that are easy to get wrong.
const char* const kSetups[] = {
    "start",
    // Both sides may castle on both wings at once.
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    // Promotions, Black's with captures on a1 and h1 in reach.
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    // En passant on both sides of the board.
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    // Rooks in the corners with every right, and pawns that take them there.
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq - 0 1",
    // A second rook on the a- or h-file: leaving it gives up that wing's right.
    "r3k2r/7R/8/8/8/8/r7/R3K2R w KQkq - 0 1",
};
constexpr int kSetupCount = sizeof kSetups / sizeof kSetups[0];

Position ModelOf(const std::string& setup) {
  return setup == "start" ? reference::Start() : reference::FromFen(setup);
}

Game RecordOf(const std::string& setup) {
  return setup == "start" ? velmo_test::StartGame() : velmo_test::FromFen(setup);
}

// ---------------------------------------------------------------- the random choice

// The kinds of move the games must contain at least once.
enum Kind {
  kWhiteCastlesShort,
  kWhiteCastlesLong,
  kBlackCastlesShort,
  kBlackCastlesLong,
  kWhiteTakesEnPassant,
  kBlackTakesEnPassant,
  kQuietPromotion,
  kCapturingPromotion,
  kUnderPromotion,
  kCaptureOnACorner,
  kCaptureTakesARight,
  kRookOffTheCornerGivesUpARight,
  kKindCount
};
const char* const kKindNames[kKindCount] = {"White castles short",
                                            "White castles long",
                                            "Black castles short",
                                            "Black castles long",
                                            "White takes en passant",
                                            "Black takes en passant",
                                            "quiet promotion",
                                            "capturing promotion",
                                            "under-promotion",
                                            "capture on a corner",
                                            "capture that takes a castling right"};

struct MoveKinds {
  bool castles = false, enPassant = false, promotes = false, captures = false, corner = false,
       pawn = false;
  bool rookOffItsCorner = false;  // a rook not on its corner leaves the a- or h-file, right held
};

MoveKinds KindsOf(const Position& p, const std::string& text) {
  MoveKinds k;
  int from = reference::SquareOf(text, 0), to = reference::SquareOf(text, 2);
  int piece = std::abs(p.board.sq[from]);
  k.castles = piece == KING && std::abs(to - from) == 2;
  k.pawn = piece == PAWN;
  k.enPassant = k.pawn && perft::FileOf(from) != perft::FileOf(to) && p.board.sq[to] == 0;
  k.promotes = reference::Promotes(p, from, to);
  k.captures = p.board.sq[to] != 0 || k.enPassant;
  k.corner = p.board.sq[to] != 0 && (to == 0 || to == 7 || to == 56 || to == 63);
  int side = p.board.side, file = perft::FileOf(from), corner = (side == 0 ? 0 : 56) + file;
  k.rookOffItsCorner = piece == ROOK && (file == 0 || file == 7) && from != corner &&
                       p.board.castle[2 * side + (file == 0)];
  return k;
}

// Rare moves are favoured so that every game meets them when it can.
int WeightOf(const MoveKinds& k) {
  if (k.castles || k.enPassant) return 200;
  if (k.promotes) return 100;
  if (k.corner || k.rookOffItsCorner) return 60;
  if (k.captures) return 6;
  if (k.pawn) return 4;
  return 1;
}

// Picks a legal move of the model, with the promotion piece named.
std::string ChooseMove(const Position& p, Random* random) {
  Strings legal = reference::LegalTexts(p);
  if (legal.empty()) return "";
  int total = 0;
  for (const std::string& m : legal) total += WeightOf(KindsOf(p, m));
  int pick = random->Below(total);
  std::string move = legal.back();
  for (const std::string& m : legal) {
    pick -= WeightOf(KindsOf(p, m));
    if (pick < 0) {
      move = m;
      break;
    }
  }
  if (move.size() == 5) move[4] = "qqrbn"[random->Below(5)];
  return move;
}

void Count(const Position& p, const std::string& move, int* seen) {
  MoveKinds k = KindsOf(p, move);
  int side = p.board.side;
  int to = reference::SquareOf(move, 2);
  if (k.castles) seen[(to % 8 == 6 ? kWhiteCastlesShort : kWhiteCastlesLong) + 2 * side]++;
  if (k.enPassant) seen[side == 0 ? kWhiteTakesEnPassant : kBlackTakesEnPassant]++;
  if (k.promotes) seen[k.captures ? kCapturingPromotion : kQuietPromotion]++;
  if (k.promotes && move[4] != 'q') seen[kUnderPromotion]++;
  if (k.corner) seen[kCaptureOnACorner]++;
  // The right that belongs to each corner: White short, White long, Black short, Black long.
  int right = to == 7 ? 0 : to == 0 ? 1 : to == 63 ? 2 : to == 56 ? 3 : -1;
  if (k.corner && right >= 0 && p.board.castle[right]) seen[kCaptureTakesARight]++;
  if (k.rookOffItsCorner) seen[kRookOffTheCornerGivesUpARight]++;
}

// Whether the game has anything left to play but kings.
bool OnlyKings(const Position& p) {
  return p.counts[0] == 1 && p.counts[1] == 1;
}

// ---------------------------------------------------------------- one position

std::string Join(const Strings& moves) {
  std::string s;
  for (const std::string& m : moves) s += m + " ";
  return s;
}

// Compares a list with the expected one; empty when they agree.
std::string ListProblem(const char* what, const Strings& got, const Strings& want) {
  if (got == want) return "";
  return std::string(what) + "\n  engine:    " + Join(got) + "\n  reference: " + Join(want) + "\n";
}

// Everything the engine tells about one position, against the model.
std::string PositionProblems(const Game& game, const Position& model) {
  std::string problems;
  ::testing::AssertionResult same = reference::SameState(game, model);
  if (!same) return std::string("record: ") + same.message() + "\n";
  ::testing::AssertionResult consistent = velmo_test::Consistent(game);
  if (!consistent) problems += std::string("consistency: ") + consistent.message() + "\n";
  ::testing::AssertionResult home = velmo_test::RightsAtHome(game);
  if (!home) problems += std::string("rights: ") + home.message() + "\n";

  Strings order = reference::GeneratorOrder(model);
  problems += ListProblem("MoveGen", velmo_test::GeneratedMoves(game), order);
  // Validation of each candidate as typed text gives the same list.
  int side = model.board.side;
  Strings typed = reference::CandidateOrder(
      model.board.sq, side, model.lists[side], model.counts[side],
      [&](const std::string& text) { return IsLegal(text.c_str(), &game, 0) != 0; });
  problems += ListProblem("IsLegal over the candidates", typed, order);
  for (const std::string& m : order)
    if (!IsPossible(m.c_str(), &game, 0)) problems += "IsPossible refuses " + m + "\n";

  Move first[MOVE_LIST_SIZE];
  int found = MoveGen(&game, first, 1);
  if (found != (order.empty() ? 0 : 1)) problems += "first-only result " + std::to_string(found);
  if (found == 1 && !order.empty() && velmo_test::Text(first[0]) != order[0])
    problems += "first-only move " + velmo_test::Text(first[0]) + " not " + order[0] + "\n";

  Move captures[MOVE_LIST_SIZE];
  int k = SMoveGen(&game, captures);
  problems +=
      ListProblem("SMoveGen", velmo_test::Texts(captures, k), reference::CaptureList(model));

  if (InCheck(side, &game) != reference::InCheck(model)) problems += "InCheck differs\n";
  int staticScore = reference::StaticScore(model), score = reference::Score(model);
  if (EvaluateM(&game) != staticScore)
    problems += "EvaluateM " + std::to_string(EvaluateM(&game)) + " not " +
                std::to_string(staticScore) + "\n";
  if (Evaluate(&game) != score)
    problems +=
        "Evaluate " + std::to_string(Evaluate(&game)) + " not " + std::to_string(score) + "\n";
  return problems;
}

// Plays one move on the record and on the model; the history must hold it.
std::string PlayBoth(Game* game, Position* model, const std::string& move) {
  Move m = reference::EngineMove(move);
  MakeMove(m, game);
  reference::Play(model, move);
  const Move& stored = historie[game->ply];
  if (stored.from.file != m.from.file || stored.from.rank != m.from.rank ||
      stored.to.file != m.to.file || stored.to.rank != m.to.rank || stored.promotion != m.promotion)
    return "historie[" + std::to_string(game->ply) + "] is not " + move + "\n";
  return "";
}

// ---------------------------------------------------------------- the games

// At every position of every game the engine agrees with the model on all
// of the above; over the run each rare kind of move has been played.
TEST(RandomGames, EngineAgreesWithTheModelAtEveryPosition) {
  const int kGames = 10 * kSetupCount, kMaxPlies = 120;
  int seen[kKindCount] = {};
  int positions = 0;
  for (int number = 0; number < kGames; number++) {
    const std::string setup = kSetups[number % kSetupCount];
    Random random(0x9E3779B97F4A7C15ULL * (uint64_t)(number + 1));
    Game game = RecordOf(setup);
    Position model = ModelOf(setup);
    std::string moves;
    for (int ply = 0; ply <= kMaxPlies; ply++) {
      std::string problems = PositionProblems(game, model);
      positions++;
      ASSERT_EQ(problems, "") << "game " << number << " from " << setup << "\nafter: " << moves;
      std::string move = ChooseMove(model, &random);
      if (move.empty() || OnlyKings(model) || ply == kMaxPlies) break;
      Count(model, move, seen);
      moves += move + " ";
      ASSERT_EQ(PlayBoth(&game, &model, move), "") << "game " << number << " after: " << moves;
    }
  }
  EXPECT_GT(positions, 3000);
  for (int k = 0; k < kKindCount; k++) EXPECT_GT(seen[k], 0) << kKindNames[k] << " never played";
}

// ---------------------------------------------------------------- pinned digest

// FNV-1a over text.
uint64_t Mix(uint64_t hash, const std::string& text) {
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ULL;
  return hash;
}

// One digest over a game: at each position the full list, the first-only
// answer, the capture list and both evaluations, in the engine's own words.
uint64_t DigestOfGame(uint64_t seed, const std::string& setup, int maxPlies, int* seen) {
  Random random(seed);
  Game game = RecordOf(setup);
  Position model = ModelOf(setup);
  uint64_t hash = 14695981039346656037ULL;
  for (int ply = 0; ply <= maxPlies; ply++) {
    Move list[MOVE_LIST_SIZE];
    int n = MoveGen(&game, list, 0);
    hash = Mix(hash, "list " + Join(velmo_test::Texts(list, n)));
    int found = MoveGen(&game, list, 1);
    hash = Mix(hash, "first " + std::to_string(found) + " " +
                         (found ? velmo_test::Text(list[0]) : std::string("-")));
    int k = SMoveGen(&game, list);
    hash = Mix(hash, "captures " + Join(velmo_test::Texts(list, k)));
    hash = Mix(hash, "scores " + std::to_string(Evaluate(&game)) + " " +
                         std::to_string(EvaluateM(&game)) + ";");
    // The games follow the model, so a fault changes the digest, not the game.
    std::string move = ChooseMove(model, &random);
    if (move.empty() || OnlyKings(model) || ply == maxPlies) break;
    Count(model, move, seen);
    MakeMove(reference::EngineMove(move), &game);
    reference::Play(&model, move);
  }
  return hash;
}

// The expected digests were taken once from the engine as it stands. They
// must never change unless the engine's moves or scores are meant to change:
// a faster generator, validation, evaluation or move execution gives the
// same digests. When a change of results is intended, run this test; its
// failure message prints every row as it now is, to be pasted below.
TEST(RandomGames, PinnedDigestOfListsAndScores) {
  struct Row {
    uint64_t seed;
    int setup;  // index into kSetups
    uint64_t digest;
  };
  // clang-format off
  const Row rows[] = {
      {1000, 0, 0xffa760b3d7f450d5ULL},
      {1001, 1, 0x26d903b538c81969ULL},
      {1002, 2, 0xca336d08b3b1244eULL},
      {1003, 3, 0x6a23c8ffb8919a67ULL},
      {1004, 4, 0x750bd2522de269aeULL},
      {1005, 5, 0xb9a9f760481bded4ULL},
      {1006, 6, 0x7828044b8a9d593cULL},
      {1007, 7, 0x504878159b9998e8ULL},
      {1008, 0, 0x83720fdc72f27086ULL},
      {1009, 1, 0x993953c03adc407dULL},
      {1010, 2, 0xe73ff88a50a86d49ULL},
      {1011, 3, 0xaba14d4f61abc724ULL},
      {1012, 4, 0x669b3fb9c86779ceULL},
      {1013, 5, 0x5c3f37ea28fa5a8bULL},
      {1014, 6, 0x933418bdb3177089ULL},
      {1015, 7, 0xede09d95770acc86ULL},
      {1016, 8, 0x4fd10c7b92e5378eULL},
      {1017, 8, 0x990b6d76e1eb667eULL},
  };
  // clang-format on
  std::string table;
  bool allMatch = true;
  int seen[kKindCount] = {};
  for (const Row& row : rows) {
    uint64_t digest = DigestOfGame(row.seed, kSetups[row.setup], 150, seen);
    char line[96];
    std::snprintf(line, sizeof line, "      {%llu, %d, 0x%016llxULL},\n",
                  (unsigned long long)row.seed, row.setup, (unsigned long long)digest);
    table += line;
    if (digest != row.digest) allMatch = false;
  }
  EXPECT_TRUE(allMatch) << "digests now:\n" << table;
  for (int k = 0; k < kKindCount; k++) EXPECT_GT(seen[k], 0) << kKindNames[k] << " never played";
}

}  // namespace
