// line.h - the line of play the search expects (its principal variation),
// gathered in a triangular table where a node's best improves.
#ifndef VELMO_LINE_H
#define VELMO_LINE_H

#include "game.h"

constexpr int LINE_PLIES = MAX_SEARCH_DEPTH + 1;  // the root and every ply below it

// Row p holds the best line found so far from the node p plies below the
// root, its own move first; the search keeps it without reading it, so the
// tree it walks is the same with or without a table.
struct LineTable {
  int32_t rootPly;  // the Game ply of the root
  int8_t length[LINE_PLIES + 1];
  Move moves[LINE_PLIES + 1][LINE_PLIES];
};

// Plies below the root of a node of the search.
inline int LinePly(const LineTable* table, const Game* node) {
  return node->ply - table->rootPly;
}

// A node begins with no line of its own.
inline void BeginLine(LineTable* table, int ply) {
  if (ply <= LINE_PLIES) table->length[ply] = 0;
}

// Writes move and then the child's line into row, at most room moves in all;
// returns the length written.
inline int JoinLine(Move* row, const Move& move, const Move* child, int childLength, int room) {
  row[0] = move;
  if (childLength > room - 1) childLength = room - 1;
  for (int i = 0; i < childLength; i++) row[i + 1] = child[i];
  return childLength + 1;
}

// The node's best is now move, followed by the line of the child it leads to.
inline void ExtendLine(LineTable* table, int ply, const Move& move) {
  if (ply >= LINE_PLIES) return;
  table->length[ply] = (int8_t)JoinLine(table->moves[ply], move, table->moves[ply + 1],
                                        table->length[ply + 1], LINE_PLIES - ply);
}

// The node's best is now move, whose child is a leaf scored where it stands.
inline void EndLine(LineTable* table, int ply, const Move& move) {
  if (ply >= LINE_PLIES) return;
  table->moves[ply][0] = move;
  table->length[ply] = 1;
}

// The nodes just above the leaves are walked without telling which leaf was
// best, so a line can end one ply short of its depth: the last move is found
// again by scoring the leaves of its last position as that walk does. Writes
// only history entries beyond the root's and counts no node.
// history is the search's own (see PlayOnCopy).
int CompleteLine(const Game* root, Move* line, int length, int depth, Move* history);

// The moves of a line as coordinate texts separated by blanks.
void LineToText(const Move* line, int length, char* text, int size);

#endif
