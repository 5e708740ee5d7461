// Leaf counts of the move tree, by two counters that share nothing but the
// FEN: the engine's own MoveGen and MakeMove, and a small stand-alone move
// generator over a plain 64-square board. Both generate queen promotions
// only, as the engine does, so where promotions occur the counts are the
// queen-only ones.
#ifndef VELMO_TEST_PERFT_H
#define VELMO_TEST_PERFT_H

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game.h"
#include "helpers.h"

namespace perft {

// ---------------------------------------------------------------- the engine

inline uint64_t EngineCount(const Game& game, int depth) {
  if (depth == 0) return 1;
  Move list[MOVE_LIST_SIZE];
  int n = MoveGen(&game, list, 0);
  if (depth == 1) return (uint64_t)n;
  uint64_t total = 0;
  for (int i = 0; i < n; i++) {
    Game child = game;
    MakeMove(list[i], &child);
    total += EngineCount(child, depth - 1);
  }
  return total;
}

// Leaf counts below each root move, keyed by the move's text.
inline std::map<std::string, uint64_t> EngineDivide(const Game& game, int depth) {
  std::map<std::string, uint64_t> out;
  Move list[MOVE_LIST_SIZE];
  int n = MoveGen(&game, list, 0);
  for (int i = 0; i < n; i++) {
    Game child = game;
    MakeMove(list[i], &child);
    out[velmo_test::Text(list[i])] = EngineCount(child, depth - 1);
  }
  return out;
}

// ---------------------------------------------------------------- stand-alone counter

// Squares are 0..63, a1 = 0, b1 = 1, ..., h8 = 63. Pieces use the engine's
// codes only because they are convenient: +White, -Black, 1 pawn .. 6 king.
struct Board {
  int8_t sq[64];
  int side;        // 0 White, 1 Black
  bool castle[4];  // White short, White long, Black short, Black long
  int ep;          // square a pawn may capture onto en passant, or -1
};

struct Step {
  int from, to;
  bool promotes;
  int piece = QUEEN;  // what a promoting pawn becomes; the generator below makes queens only
};

inline int FileOf(int s) {
  return s & 7;
}
inline int RankOf(int s) {
  return s >> 3;
}
inline bool Inside(int f, int r) {
  return f >= 0 && f < 8 && r >= 0 && r < 8;
}

inline Board ParseFen(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side = "w", castling = "-", ep = "-";
  in >> placement >> side >> castling >> ep;
  Board b{};
  int f = 0, r = 7;
  const std::string letters = "pbnrqk";
  for (char c : placement) {
    if (c == '/') {
      r--;
      f = 0;
    } else if (c >= '1' && c <= '8') {
      f += c - '0';
    } else {
      size_t kind = letters.find((char)std::tolower((unsigned char)c));
      if (kind != std::string::npos && Inside(f, r)) {
        int code = (int)kind + 1;
        b.sq[r * 8 + f] = (int8_t)(std::isupper((unsigned char)c) ? code : -code);
      }
      f++;
    }
  }
  b.side = side == "b" ? 1 : 0;
  // A right counts only with its king and rook at home.
  b.castle[0] = castling.find('K') != std::string::npos && b.sq[4] == 6 && b.sq[7] == 4;
  b.castle[1] = castling.find('Q') != std::string::npos && b.sq[4] == 6 && b.sq[0] == 4;
  b.castle[2] = castling.find('k') != std::string::npos && b.sq[60] == -6 && b.sq[63] == -4;
  b.castle[3] = castling.find('q') != std::string::npos && b.sq[60] == -6 && b.sq[56] == -4;
  b.ep = -1;
  if (ep.size() == 2 && ep[0] >= 'a' && ep[0] <= 'h' && (ep[1] == '3' || ep[1] == '6'))
    b.ep = (ep[1] - '1') * 8 + (ep[0] - 'a');
  return b;
}

inline bool Attacked(const Board& b, int s, int bySide) {
  int sign = bySide == 0 ? 1 : -1;
  int f = FileOf(s), r = RankOf(s);
  // A pawn attacks diagonally forward, so it stands one rank behind s.
  int pr = r - sign;
  for (int df : {-1, 1})
    if (Inside(f + df, pr) && b.sq[pr * 8 + f + df] == sign * 1) return true;
  static const int knight[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                   {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  for (auto& k : knight)
    if (Inside(f + k[0], r + k[1]) && b.sq[(r + k[1]) * 8 + f + k[0]] == sign * 3) return true;
  for (int df = -1; df <= 1; df++)
    for (int dr = -1; dr <= 1; dr++)
      if ((df || dr) && Inside(f + df, r + dr) && b.sq[(r + dr) * 8 + f + df] == sign * 6)
        return true;
  for (int df = -1; df <= 1; df++) {
    for (int dr = -1; dr <= 1; dr++) {
      if (!df && !dr) continue;
      bool diagonal = df && dr;
      for (int tf = f + df, tr = r + dr; Inside(tf, tr); tf += df, tr += dr) {
        int p = b.sq[tr * 8 + tf];
        if (!p) continue;
        if (p == sign * 5 || p == sign * (diagonal ? 2 : 4)) return true;
        break;
      }
    }
  }
  return false;
}

inline int KingSquare(const Board& b, int side) {
  for (int s = 0; s < 64; s++)
    if (b.sq[s] == (side == 0 ? 6 : -6)) return s;
  return -1;
}

inline Board Apply(const Board& b, const Step& m) {
  Board n = b;
  int p = n.sq[m.from];
  int sign = b.side == 0 ? 1 : -1;
  int victim = m.to - 8 * sign;  // where a pawn taken en passant stands
  if (std::abs(p) == 1 && m.to == b.ep && victim >= 0 && victim < 64) n.sq[victim] = 0;
  n.sq[m.to] = m.promotes ? (int8_t)(m.piece * sign) : (int8_t)p;
  n.sq[m.from] = 0;
  if (std::abs(p) == 6 && std::abs(m.to - m.from) == 2) {  // castling moves the rook too
    int rank = RankOf(m.from) * 8;
    int rookFrom = m.to > m.from ? rank + 7 : rank;
    int rookTo = m.to > m.from ? rank + 5 : rank + 3;
    n.sq[rookTo] = n.sq[rookFrom];
    n.sq[rookFrom] = 0;
  }
  // Rights go when the king or a corner rook leaves, or a corner is captured.
  for (int s : {m.from, m.to}) {
    if (s == 4) n.castle[0] = n.castle[1] = false;
    if (s == 60) n.castle[2] = n.castle[3] = false;
    if (s == 7) n.castle[0] = false;
    if (s == 0) n.castle[1] = false;
    if (s == 63) n.castle[2] = false;
    if (s == 56) n.castle[3] = false;
  }
  n.ep = std::abs(p) == 1 && std::abs(m.to - m.from) == 16 ? (m.from + m.to) / 2 : -1;
  n.side = 1 - b.side;
  return n;
}

inline std::vector<Step> PseudoMoves(const Board& b) {
  std::vector<Step> out;
  int sign = b.side == 0 ? 1 : -1;
  auto own = [&](int p) { return p * sign > 0; };
  auto enemy = [&](int p) { return p * sign < 0; };
  for (int s = 0; s < 64; s++) {
    int p = b.sq[s];
    if (!own(p)) continue;
    int f = FileOf(s), r = RankOf(s), kind = std::abs(p);
    if (kind == 1) {
      int r1 = r + sign;
      if (!Inside(f, r1)) continue;
      bool last = r1 == (sign > 0 ? 7 : 0);
      if (!b.sq[r1 * 8 + f]) {
        out.push_back({s, r1 * 8 + f, last});
        int r2 = r1 + sign;
        if (r == (sign > 0 ? 1 : 6) && !b.sq[r2 * 8 + f]) out.push_back({s, r2 * 8 + f, false});
      }
      for (int df : {-1, 1}) {
        if (!Inside(f + df, r1)) continue;
        int t = r1 * 8 + f + df;
        if (enemy(b.sq[t]) || t == b.ep) out.push_back({s, t, last});
      }
    } else if (kind == 3 || kind == 6) {
      static const int knight[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                       {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
      static const int king[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                     {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
      for (auto& d : kind == 3 ? knight : king) {
        if (!Inside(f + d[0], r + d[1])) continue;
        int t = (r + d[1]) * 8 + f + d[0];
        if (!own(b.sq[t])) out.push_back({s, t, false});
      }
    } else {
      for (int df = -1; df <= 1; df++) {
        for (int dr = -1; dr <= 1; dr++) {
          if (!df && !dr) continue;
          bool diagonal = df && dr;
          if (kind == 2 && !diagonal) continue;
          if (kind == 4 && diagonal) continue;
          for (int tf = f + df, tr = r + dr; Inside(tf, tr); tf += df, tr += dr) {
            int t = tr * 8 + tf;
            if (own(b.sq[t])) break;
            out.push_back({s, t, false});
            if (b.sq[t]) break;
          }
        }
      }
    }
  }
  // Castling: the squares between king and rook empty, and the king neither
  // in check nor crossing an attacked square (its target is judged below).
  int home = b.side == 0 ? 4 : 60;
  int them = 1 - b.side;
  if (b.castle[b.side * 2] && !b.sq[home + 1] && !b.sq[home + 2] && !Attacked(b, home, them) &&
      !Attacked(b, home + 1, them))
    out.push_back({home, home + 2, false});
  if (b.castle[b.side * 2 + 1] && !b.sq[home - 1] && !b.sq[home - 2] && !b.sq[home - 3] &&
      !Attacked(b, home, them) && !Attacked(b, home - 1, them))
    out.push_back({home, home - 2, false});
  return out;
}

inline std::vector<Step> LegalMoves(const Board& b) {
  std::vector<Step> out;
  for (const Step& m : PseudoMoves(b)) {
    Board n = Apply(b, m);
    if (!Attacked(n, KingSquare(n, b.side), n.side)) out.push_back(m);
  }
  return out;
}

inline std::string StepText(const Step& m) {
  std::string t = {(char)('a' + FileOf(m.from)), (char)('1' + RankOf(m.from)),
                   (char)('a' + FileOf(m.to)), (char)('1' + RankOf(m.to))};
  if (m.promotes) t += "??bnrq"[m.piece];
  return t;
}

inline uint64_t ReferenceCount(const Board& b, int depth) {
  if (depth == 0) return 1;
  std::vector<Step> moves = LegalMoves(b);
  if (depth == 1) return moves.size();
  uint64_t total = 0;
  for (const Step& m : moves) total += ReferenceCount(Apply(b, m), depth - 1);
  return total;
}

inline std::map<std::string, uint64_t> ReferenceDivide(const Board& b, int depth) {
  std::map<std::string, uint64_t> out;
  for (const Step& m : LegalMoves(b)) out[StepText(m)] = ReferenceCount(Apply(b, m), depth - 1);
  return out;
}

// The root moves whose subtree counts differ, one per line, for a failure message.
inline std::string DivideDifferences(const std::string& fen, int depth) {
  auto engine = EngineDivide(velmo_test::FromFen(fen), depth);
  auto reference = ReferenceDivide(ParseFen(fen), depth);
  std::string out;
  for (auto& [move, count] : reference) {
    auto it = engine.find(move);
    if (it == engine.end())
      out += move + ": missing from the engine (reference " + std::to_string(count) + ")\n";
    else if (it->second != count)
      out += move + ": engine " + std::to_string(it->second) + ", reference " +
             std::to_string(count) + "\n";
  }
  for (auto& [move, count] : engine)
    if (!reference.count(move))
      out += move + ": only the engine has it (" + std::to_string(count) + ")\n";
  return out;
}

// Depths with up to this many leaves run in the quick file, the deeper ones
// in the slow file.
constexpr uint64_t kQuickLeaves = 1000000;

struct Case {
  const char* name;
  const char* fen;
  std::vector<uint64_t> counts;  // counts[d - 1] is the count at depth d
};

// The positions whose counts are known from the rules of chess.
inline const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"Start",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       {20, 400, 8902, 197281, 4865609}},
      {"Castles",
       "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
       {48, 2039, 97862, 4074224}},
      {"RookEnding",
       "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
       {14, 191, 2812, 43238, 674624, 11024419}},
      {"Promotions",
       "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
       {6, 228, 8087, 320802}},
      {"PromotionsMirrored",
       "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
       {6, 228, 8087, 320802}},
      {"PawnOnD7",
       "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
       {41, 1373, 54007, 1806790}},
      {"Middlegame",
       "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
       {46, 2079, 89890, 3894594}},
  };
  return cases;
}

// Checks both counters against the known counts of every case, at the depths
// whose count lies within [minLeaves, maxLeaves].
inline void CheckKnownCounts(uint64_t minLeaves, uint64_t maxLeaves) {
  for (const Case& c : Cases()) {
    for (size_t d = 1; d <= c.counts.size(); d++) {
      uint64_t expected = c.counts[d - 1];
      if (expected < minLeaves || expected > maxLeaves) continue;
      SCOPED_TRACE(std::string(c.name) + " depth " + std::to_string(d));
      uint64_t engine = EngineCount(velmo_test::FromFen(c.fen), (int)d);
      uint64_t reference = ReferenceCount(ParseFen(c.fen), (int)d);
      EXPECT_EQ(reference, expected);
      EXPECT_EQ(engine, expected) << DivideDifferences(c.fen, (int)d);
      if (engine != expected) break;  // deeper counts would only repeat the fault
    }
  }
}

}  // namespace perft

#endif
