// boardcore - the bitboards and material balance kept beside the board and
// the attack tables that the attack test, the rules and the generator build on.
#include "boardcore.h"

#include <cstdlib>

#include "evalweights.h"
#include "game.h"
#include "testonly.h"

// ---------------------------------------------------------------- tables

namespace {

constexpr int kRayStep[8][2] = {{0, 1},  {1, 0},  {1, 1},   {-1, 1},   // increasing squares
                                {0, -1}, {-1, 0}, {-1, -1}, {1, -1}};  // decreasing squares

constexpr Bitboard BitAt(int file, int rank) {
  return OnBoard(file, rank) ? Bitboard(1) << SquareOf(file, rank) : 0;
}

constexpr AttackTables BuildTables() {
  AttackTables t{};
  constexpr int knight[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  for (int sq = 0; sq < 64; sq++) {
    int f = sq % 8, r = sq / 8;
    for (const auto& j : knight) t.knight[sq] |= BitAt(f + j[0], r + j[1]);
    for (int df = -1; df <= 1; df++)
      for (int dr = -1; dr <= 1; dr++)
        if (df != 0 || dr != 0) t.king[sq] |= BitAt(f + df, r + dr);
    // Squares from which a pawn of each colour attacks sq.
    t.pawnAttackers[0][sq] = BitAt(f - 1, r - 1) | BitAt(f + 1, r - 1);
    t.pawnAttackers[1][sq] = BitAt(f - 1, r + 1) | BitAt(f + 1, r + 1);
    for (int d = 0; d < 8; d++)
      for (int tf = f + kRayStep[d][0], tr = r + kRayStep[d][1]; OnBoard(tf, tr);
           tf += kRayStep[d][0], tr += kRayStep[d][1])
        t.ray[d][sq] |= BitAt(tf, tr);
  }
  for (int sq = 0; sq < 64; sq++) {
    t.straightLines[sq] = t.ray[0][sq] | t.ray[1][sq] | t.ray[4][sq] | t.ray[5][sq];
    t.diagonalLines[sq] = t.ray[2][sq] | t.ray[3][sq] | t.ray[6][sq] | t.ray[7][sq];
  }
  for (int a = 0; a < 64; a++)
    for (int d = 0; d < 8; d++)
      for (int b = 0; b < 64; b++)
        if (t.ray[d][a] >> b & 1) {
          t.between[a][b] = t.ray[d][a] & t.ray[(d + 4) % 8][b];
          t.line[a][b] = t.ray[d][a] | t.ray[(d + 4) % 8][a] | (Bitboard(1) << a);
        }
  return t;
}

// What a slider on square sees of the squares in line, walking each ray.
constexpr Bitboard WalkedAttacks(const AttackTables& t, int square, Bitboard occupied,
                                 Bitboard line) {
  Bitboard seen = 0;
  for (int d = 0; d < 8; d++) {
    if (!(t.ray[d][square] & line)) continue;
    for (int tf = square % 8 + kRayStep[d][0], tr = square / 8 + kRayStep[d][1]; OnBoard(tf, tr);
         tf += kRayStep[d][0], tr += kRayStep[d][1]) {
      seen |= BitAt(tf, tr);
      if (occupied & BitAt(tf, tr)) break;
    }
  }
  return seen;
}

constexpr LineTables BuildLineTables(const AttackTables& t) {
  LineTables lines{};
  for (int sq = 0; sq < 64; sq++) {
    lines.rank[sq] = t.ray[1][sq] | t.ray[5][sq];
    lines.diagonal[sq] = t.ray[2][sq] | t.ray[6][sq];
    lines.antiDiagonal[sq] = t.ray[3][sq] | t.ray[7][sq];
  }
  // Every occupancy of the inner squares, indexed as the lookups index it.
  for (int at = 0; at < 8; at++)
    for (int inner = 0; inner < 64; inner++) {
      Bitboard onRank = Bitboard(inner) << 1;  // files b to g of the first rank
      Bitboard seen = WalkedAttacks(t, at, onRank, lines.rank[at]);
      lines.byFile[at][InnerFiles(onRank)] = seen * kFileA;
      Bitboard onFile = 0;  // ranks 2 to 7 of the a-file
      for (int r = 1; r <= 6; r++)
        if (inner >> (r - 1) & 1) onFile |= BitAt(0, r);
      Bitboard file = t.ray[0][SquareOf(0, at)] | t.ray[4][SquareOf(0, at)];
      lines.aFile[at][InnerRanks(onFile)] = WalkedAttacks(t, SquareOf(0, at), onFile, file);
    }
  return lines;
}

}  // namespace

constexpr AttackTables kAttack = BuildTables();
constexpr LineTables kLines = BuildLineTables(kAttack);

// ---------------------------------------------------------------- kept state

int PieceBalance(PieceCode code, int file, int rank) {
  return KeptTerms(code, file, rank);
}

static constexpr BalanceTable BuildBalance() {
  BalanceTable t{};
  for (int code = -KING; code <= KING; code++)
    for (int square = 0; square < 64; square++)
      t.values[code + KING][square] = (int16_t)KeptTerms((PieceCode)code, square % 8, square / 8);
  return t;
}

constexpr BalanceTable kBalance = BuildBalance();

// The kept state as the board and the lists give it; the balance takes its
// material from the lists and its centre weights from the board, as the
// evaluation does.
static void Derive(const Game* game, int32_t* balance, Bitboard colours[2], Bitboard kinds[6]) {
  Game scratch = {};
  for (int file = 0; file < 8; file++)
    for (int rank = 0; rank < 8; rank++) {
      PieceCode code = game->board[file][rank];
      if (code == 0) continue;
      DropBits(scratch.colourBits, scratch.kindBits, SquareOf(file, rank), code);
      int weight = weights::kSquare[file][rank];
      scratch.materialBalance += code > 0 ? weight : -weight;
    }
  for (int i = 1; i < 16; i++) {
    const PieceEntry& w = game->whitePieces[i];
    const PieceEntry& b = game->blackPieces[i];
    if (w.kind != 0 && w.kind != KING && w.kind != -KING)
      scratch.materialBalance +=
          PieceBalance(w.kind, w.file, w.rank) - weights::kSquare[w.file][w.rank];
    if (b.kind != 0 && b.kind != KING && b.kind != -KING)
      scratch.materialBalance +=
          PieceBalance(b.kind, b.file, b.rank) + weights::kSquare[b.file][b.rank];
  }
  *balance = scratch.materialBalance;
  for (int c = 0; c < 2; c++) colours[c] = scratch.colourBits[c];
  for (int k = 0; k < 6; k++) kinds[k] = scratch.kindBits[k];
}

void SyncBoardCore(Game* game) {
  Derive(game, &game->materialBalance, game->colourBits, game->kindBits);
}

int BoardCoreMatches(const Game* game) {
  int32_t balance;
  Bitboard colours[2], kinds[6];
  Derive(game, &balance, colours, kinds);
  if (balance != game->materialBalance) return 0;
  for (int c = 0; c < 2; c++)
    if (colours[c] != game->colourBits[c]) return 0;
  for (int k = 0; k < 6; k++)
    if (kinds[k] != game->kindBits[k]) return 0;
  return 1;
}
