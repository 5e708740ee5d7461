// An independent model of the engine's position record for the tests: the
// stand-alone board of perft.h with the engine's bookkeeping on top (both
// piece lists in their order, castling rights by the engine's rules, castled
// flags, ply), all derived from the moves played and never copied from an
// engine record. On top of it: the generator's candidate order, the capture
// list, the static evaluation, and a comparison with an engine record.
#ifndef VELMO_TEST_REFERENCE_H
#define VELMO_TEST_REFERENCE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game.h"
#include "helpers.h"
#include "perft.h"

namespace reference {

using perft::FileOf;
using perft::Inside;
using perft::RankOf;

struct Entry {
  int kind;    // the engine's piece code
  int square;  // 0..63, a1 = 0
};

struct Position {
  perft::Board board;  // squares, side to move, castling rights, en-passant square
  Entry lists[2][16];  // [0] White, [1] Black: the live pieces in list order, king first
  int counts[2];
  bool castled[2];
  int ply;
};

inline int SquareOf(const std::string& text, size_t at) {
  return (text[at + 1] - '1') * 8 + (text[at] - 'a');
}

inline std::string SquareText(int s) {
  return std::string{(char)('a' + FileOf(s)), (char)('1' + RankOf(s))};
}

// ---------------------------------------------------------------- set-up

// A position from FEN as set-up gives it: every piece listed in the order
// the placement names it (rank 8 first, a to h), the king in entry 0; a
// right counts only with its king and rook at home, and a side missing
// either right counts as castled.
inline Position FromFen(const std::string& fen) {
  Position p{};
  p.board = perft::ParseFen(fen);
  std::istringstream in(fen);
  std::string placement, side = "w", castling = "-", ep = "-", halfmoves = "0", number = "1";
  in >> placement >> side >> castling >> ep >> halfmoves >> number;
  for (int colour = 0; colour < 2; colour++) p.counts[colour] = 1;
  for (int rank = 7; rank >= 0; rank--)
    for (int file = 0; file < 8; file++) {
      int code = p.board.sq[rank * 8 + file];
      if (code == 0) continue;
      int colour = code > 0 ? 0 : 1;
      if (std::abs(code) == KING) p.lists[colour][0] = {code, rank * 8 + file};
      else if (p.counts[colour] < 16) p.lists[colour][p.counts[colour]++] = {code, rank * 8 + file};
    }
  // The en-passant file counts only with the pawn that stepped in front of
  // two empty squares; the rank of the field is not read.
  p.board.ep = -1;
  if (ep[0] >= 'a' && ep[0] <= 'h') {
    int file = ep[0] - 'a';
    int sign = p.board.side == 0 ? -1 : 1;  // the colour of the pawn that stepped
    int pawnRank = p.board.side == 0 ? 4 : 3;
    const int8_t* sq = p.board.sq;
    if (sq[pawnRank * 8 + file] == sign * PAWN && !sq[(pawnRank - sign) * 8 + file] &&
        !sq[(pawnRank - 2 * sign) * 8 + file])
      p.board.ep = (pawnRank - sign) * 8 + file;
  }
  p.castled[0] = !(p.board.castle[0] && p.board.castle[1]);
  p.castled[1] = !(p.board.castle[2] && p.board.castle[3]);
  long full = std::atol(number.c_str());
  if (full < 1) full = 1;
  long ply = p.board.side == 0 ? 2 * full - 2 : 2 * full - 1;
  p.ply = (int)std::min<long>(ply, MAX_GAME_PLY);
  return p;
}

// The start position with the lists of a new game: king, queen, rooks a
// and h, knights b and g, bishops c and f, then the pawns a to h.
inline Position Start() {
  Position p = FromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const int files[8] = {4, 3, 0, 7, 1, 6, 2, 5};
  for (int colour = 0; colour < 2; colour++) {
    int backRank = colour == 0 ? 0 : 56, pawnRank = colour == 0 ? 8 : 48;
    for (int i = 0; i < 8; i++) {
      int square = backRank + files[i];
      p.lists[colour][i] = {p.board.sq[square], square};
      p.lists[colour][8 + i] = {p.board.sq[pawnRank + i], pawnRank + i};
    }
    p.counts[colour] = 16;
  }
  return p;
}

// ---------------------------------------------------------------- moves

inline bool InCheck(const Position& p) {
  return perft::Attacked(p.board, perft::KingSquare(p.board, p.board.side), 1 - p.board.side);
}

// The legal moves in the stand-alone generator's order, promotions to a
// queen only, as the engine generates them. A king is never taken, not
// even one left in check by a change of the side to move.
inline std::vector<std::string> LegalTexts(const Position& p) {
  std::vector<std::string> out;
  for (const perft::Step& m : perft::LegalMoves(p.board))
    if (std::abs(p.board.sq[m.to]) != KING) out.push_back(perft::StepText(m));
  return out;
}

inline int PromotionCode(char letter) {
  switch (letter) {
    case 'b': return BISHOP;
    case 'n': return KNIGHT;
    case 'r': return ROOK;
    case 'q': return QUEEN;
    default: return 0;
  }
}

inline bool Promotes(const Position& p, int from, int to) {
  return std::abs(p.board.sq[from]) == PAWN && (RankOf(to) == 7 || RankOf(to) == 0);
}

// Whether a typed move may be played: its squares make a legal move and a
// pawn reaching the last rank names its piece (letters after the fourth
// character of any other move are not looked at).
inline bool Accepts(const Position& p, const std::string& text) {
  if (text.size() < 4) return false;
  for (int i : {0, 2})
    if (text[i] < 'a' || text[i] > 'h' || text[i + 1] < '1' || text[i + 1] > '8') return false;
  int from = SquareOf(text, 0), to = SquareOf(text, 2);
  std::string squares = text.substr(0, 4);
  if (Promotes(p, from, to)) {
    if (text.size() < 5 || !PromotionCode(text[4])) return false;
    squares += 'q';
  }
  std::vector<std::string> legal = LegalTexts(p);
  return std::find(legal.begin(), legal.end(), squares) != legal.end();
}

inline int FindEntry(const Position& p, int colour, int square) {
  for (int i = 0; i < p.counts[colour]; i++)
    if (p.lists[colour][i].square == square) return i;
  ADD_FAILURE() << "no entry on " << SquareText(square);
  return 0;
}

// Takes an entry out of a list; the entries behind it move up one place.
inline void RemoveEntry(Position* p, int colour, int square) {
  int i = FindEntry(*p, colour, square);
  Entry* list = p->lists[colour];
  for (; i + 1 < p->counts[colour]; i++) list[i] = list[i + 1];
  p->counts[colour]--;
}

// Plays a move, typed as coordinate text with the promotion letter when a
// pawn reaches its last rank. The caller makes sure it is legal.
inline void Play(Position* p, const std::string& text) {
  const int side = p->board.side, other = 1 - side;
  const int sign = side == 0 ? 1 : -1;
  const int from = SquareOf(text, 0), to = SquareOf(text, 2);
  const int piece = p->board.sq[from], taken = p->board.sq[to];
  perft::Step step = {from, to, Promotes(*p, from, to)};
  if (step.promotes) step.piece = PromotionCode(text.size() > 4 ? text[4] : 'q');

  bool rights[4];
  std::copy(p->board.castle, p->board.castle + 4, rights);
  // A king that moves gives up both rights of its side; a rook leaving the
  // a- or h-file, from any rank, the right of that wing.
  if (std::abs(piece) == KING) rights[2 * side] = rights[2 * side + 1] = false;
  if (std::abs(piece) == ROOK && FileOf(from) == 7) rights[2 * side] = false;
  if (std::abs(piece) == ROOK && FileOf(from) == 0) rights[2 * side + 1] = false;
  // A capture on a corner square takes that corner's right, whoever stood there.
  if (taken != 0) {
    if (to == 7) rights[0] = false;
    if (to == 0) rights[1] = false;
    if (to == 63) rights[2] = false;
    if (to == 56) rights[3] = false;
  }

  if (taken != 0) RemoveEntry(p, other, to);
  bool enPassant = std::abs(piece) == PAWN && FileOf(from) != FileOf(to) && taken == 0;
  if (enPassant) RemoveEntry(p, other, to - 8 * sign);
  Entry& mover = p->lists[side][FindEntry(*p, side, from)];
  mover.square = to;
  if (step.promotes) mover.kind = sign * step.piece;
  if (std::abs(piece) == KING && std::abs(to - from) == 2) {
    // The rook keeps its entry and only changes its square.
    int rank = RankOf(from) * 8;
    int corner = to > from ? rank + 7 : rank, beside = to > from ? rank + 5 : rank + 3;
    p->lists[side][FindEntry(*p, side, corner)].square = beside;
    p->castled[side] = true;
  }

  p->board = perft::Apply(p->board, step);
  std::copy(rights, rights + 4, p->board.castle);
  p->ply++;
}

// The position after blank-separated moves, each of which must be legal.
inline Position After(Position p, const std::string& moves) {
  std::istringstream in(moves);
  std::string move;
  while (in >> move) {
    EXPECT_TRUE(Accepts(p, move)) << move << " is not legal here";
    if (!Accepts(p, move)) break;
    Play(&p, move);
  }
  return p;
}

// The record of a move as the engine stores it.
inline Move EngineMove(const std::string& text) {
  Move m;
  m.from = {(uint8_t)(text[0] - 'a'), (uint8_t)(text[1] - '1')};
  m.to = {(uint8_t)(text[2] - 'a'), (uint8_t)(text[3] - '1')};
  m.promotion = (uint8_t)(text.size() > 4 ? PromotionCode(text[4]) : 0);
  return m;
}

// ---------------------------------------------------------------- the generator's order

// The order in which the engine's generator lists the moves, from the
// candidates each piece can try: queens along ranks and files, queens along
// diagonals, rooks, bishops (each by piece-list order, then ray, then
// distance); pawns and knights in piece-list order; the king's ten
// candidates, castling first. legal decides each candidate.
inline std::vector<std::string> CandidateOrder(
    const int8_t sq[64], int side, const Entry* list, int count,
    const std::function<bool(const std::string&)>& legal) {
  std::vector<std::string> out;
  const int sign = side == 0 ? 1 : -1;
  auto consider = [&](int from, int tf, int tr, bool promotes) {
    if (!Inside(tf, tr)) return;
    std::string text = SquareText(from) + SquareText(tr * 8 + tf);
    if (promotes) text += 'q';
    if (legal(text)) out.push_back(text);
  };
  static const int straight[4][2] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}};
  static const int diagonal[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  struct Family {
    int kind;
    const int (*rays)[2];
  };
  const Family families[] = {
      {QUEEN, straight}, {QUEEN, diagonal}, {ROOK, straight}, {BISHOP, diagonal}};
  for (const Family& family : families)
    for (int i = 1; i < count; i++) {
      if (list[i].kind != sign * family.kind) continue;
      int s = list[i].square;
      for (int d = 0; d < 4; d++)
        for (int tf = FileOf(s) + family.rays[d][0], tr = RankOf(s) + family.rays[d][1];
             Inside(tf, tr); tf += family.rays[d][0], tr += family.rays[d][1]) {
          consider(s, tf, tr, false);
          if (sq[tr * 8 + tf]) break;
        }
    }

  static const int jumps[8][2] = {{2, -1}, {2, 1}, {-2, -1}, {-2, 1},
                                  {1, -2}, {1, 2}, {-1, 2},  {-1, -2}};
  const int lastRank = side == 0 ? 7 : 0;
  for (int i = 1; i < count; i++) {
    int s = list[i].square, f = FileOf(s), r = RankOf(s);
    if (list[i].kind == sign * PAWN) {
      int ahead = r + sign;
      consider(s, f, ahead, ahead == lastRank);
      consider(s, f, r + 2 * sign, false);
      consider(s, f + 1, ahead, ahead == lastRank);
      consider(s, f - 1, ahead, ahead == lastRank);
    } else if (list[i].kind == sign * KNIGHT) {
      for (const auto& j : jumps) consider(s, f + j[0], r + j[1], false);
    }
  }

  static const int kingSteps[10][2] = {{2, 0},  {-2, 0}, {1, 0},   {1, -1}, {1, 1},
                                       {0, -1}, {0, 1},  {-1, -1}, {-1, 0}, {-1, 1}};
  int k = list[0].square;
  for (const auto& step : kingSteps) consider(k, FileOf(k) + step[0], RankOf(k) + step[1], false);
  return out;
}

// The generator's list of the model: its own lists, its own legal moves.
inline std::vector<std::string> GeneratorOrder(const Position& p) {
  std::vector<std::string> legal = LegalTexts(p);
  std::set<std::string> allowed(legal.begin(), legal.end());
  int side = p.board.side;
  std::vector<std::string> out =
      CandidateOrder(p.board.sq, side, p.lists[side], p.counts[side],
                     [&](const std::string& text) { return allowed.count(text) > 0; });
  EXPECT_EQ(out.size(), legal.size()) << "a legal move has no candidate";
  return out;
}

// The capture search's list: the generator's moves onto a piece other than
// a king, or all of them when the side to move is in check.
inline std::vector<std::string> CaptureList(const Position& p) {
  std::vector<std::string> all = GeneratorOrder(p);
  if (InCheck(p)) return all;
  std::vector<std::string> out;
  for (const std::string& m : all) {
    int target = p.board.sq[SquareOf(m, 2)];
    if (target != 0 && std::abs(target) != KING) out.push_back(m);
  }
  return out;
}

// ---------------------------------------------------------------- evaluation

// Value of one list entry; bishopsSeen counts the bishops of its colour so far.
inline int MaterialOf(const Entry& e, int* bishopsSeen) {
  const int file = FileOf(e.square), rank = RankOf(e.square);
  switch (std::abs(e.kind)) {
    case PAWN: {
      // The pawns of the king's wing are worth more to White, those of the
      // queen's wing to Black.
      static const int white[8] = {10, 10, 10, 10, 10, 11, 12, 12};
      static const int black[8] = {12, 12, 11, 10, 10, 10, 10, 10};
      return e.kind > 0 ? white[file] : black[file];
    }
    case KNIGHT: {
      bool onEdge = file == 0 || file == 7 || rank == 0 || rank == 7;
      return onEdge ? 30 : 31;
    }
    case BISHOP: return ++*bishopsSeen == 1 ? 30 : 31;
    case ROOK: return 50;
    case QUEEN: return 90;
    default: return 0;
  }
}

// Two points for a piece on the four centre squares, one on the ring
// around them, for its colour whatever its kind.
inline int SquareBonus(int square) {
  static const std::string centre = "d4 e4 d5 e5";
  static const std::string ring = "c3 d3 e3 f3 c4 f4 c5 f5 c6 d6 e6 f6";
  std::string name = SquareText(square);
  if (centre.find(name) != std::string::npos) return 2;
  if (ring.find(name) != std::string::npos) return 1;
  return 0;
}

// The static score for the side to move.
inline int StaticScore(const Position& p) {
  const bool* rights = p.board.castle;
  int white = 2 * rights[0] + rights[1] + p.castled[0];
  int black = 2 * rights[2] + rights[3] + p.castled[1];
  for (int s = 0; s < 64; s++) {
    if (p.board.sq[s] > 0) white += SquareBonus(s);
    if (p.board.sq[s] < 0) black += SquareBonus(s);
  }
  int bishops[2] = {0, 0};
  for (int i = 1; i < p.counts[0]; i++) white += MaterialOf(p.lists[0][i], &bishops[0]);
  for (int i = 1; i < p.counts[1]; i++) black += MaterialOf(p.lists[1][i], &bishops[1]);
  return p.board.side == 0 ? white - black : black - white;
}

// The static score, or the end of the game when the side to move has no move.
inline int Score(const Position& p) {
  if (!LegalTexts(p).empty()) return StaticScore(p);
  return InCheck(p) ? -MATE_SCORE : 0;
}

// ---------------------------------------------------------------- against an engine record

// A record holding the model's board and nothing else, for drawing it.
inline Game BoardOnly(const Position& p) {
  Game g{};
  for (int s = 0; s < 64; s++) g.board[FileOf(s)][RankOf(s)] = p.board.sq[s];
  return g;
}

inline std::string Diagram(const Position& p) {
  return velmo_test::Diagram(BoardOnly(p));
}

inline std::string EntryText(int kind, int file, int rank) {
  return std::to_string(kind) + "@" + SquareText(rank * 8 + file);
}

// Every field of the record against the model: the board, both lists entry
// by entry with free entries behind the live ones, rights, castled flags,
// en-passant file, side to move, ply, and the clock that moves never change.
inline ::testing::AssertionResult SameState(const Game& g, const Position& p) {
  std::ostringstream problems;
  for (int s = 0; s < 64; s++)
    if (g.board[FileOf(s)][RankOf(s)] != p.board.sq[s])
      problems << SquareText(s) << ": " << (int)g.board[FileOf(s)][RankOf(s)] << " not "
               << (int)p.board.sq[s] << "; ";
  const PieceEntry* lists[2] = {g.whitePieces, g.blackPieces};
  for (int colour = 0; colour < 2; colour++)
    for (int i = 0; i < 16; i++) {
      const PieceEntry& e = lists[colour][i];
      std::string got = e.kind == 0 ? "free" : EntryText(e.kind, e.file, e.rank);
      std::string want = "free";
      if (i < p.counts[colour]) {
        const Entry& r = p.lists[colour][i];
        want = EntryText(r.kind, FileOf(r.square), RankOf(r.square));
      }
      if (got != want)
        problems << (colour ? "blackPieces[" : "whitePieces[") << i << "] " << got << " not "
                 << want << "; ";
    }
  struct Field {
    const char* name;
    int got, want;
  } fields[] = {
      {"whiteShortCastle", g.whiteShortCastle, p.board.castle[0]},
      {"whiteLongCastle", g.whiteLongCastle, p.board.castle[1]},
      {"blackShortCastle", g.blackShortCastle, p.board.castle[2]},
      {"blackLongCastle", g.blackLongCastle, p.board.castle[3]},
      {"whiteCastled", g.whiteCastled, p.castled[0]},
      {"blackCastled", g.blackCastled, p.castled[1]},
      {"epFile", g.epFile, p.board.ep < 0 ? -1 : FileOf(p.board.ep)},
      {"sideToMove", g.sideToMove, p.board.side},
      {"ply", g.ply, p.ply},
  };
  for (const Field& f : fields)
    if (f.got != f.want) problems << f.name << " " << f.got << " not " << f.want << "; ";
  std::string text = problems.str();
  if (text.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << text << "\n" << velmo_test::Diagram(g);
}

}  // namespace reference

#endif
