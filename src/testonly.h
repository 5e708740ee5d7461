// testonly - functions of the engine's units that only the tests and tools
// call: checks of the kept state, and operations the engine itself has
// replaced with faster ones but that keep their documented behaviour.
#ifndef VELMO_TESTONLY_H
#define VELMO_TESTONLY_H

#include "game.h"

// boardcore: 1 when the kept bitboards and material balance agree with the
// board and lists.
int BoardCoreMatches(const Game* game);

// rules: closes up a piece list whose entry was just freed, as a capture
// does; a list without a free entry is an internal error.
void RemovePiece(PieceEntry* list);
// rules: whether a move belongs in the capture search's list: it takes a
// piece other than a king, or the side to move is in check.
int SMove(const Game* game, const Move* move);

// search: the plan of the search a caller runs now on this thread, or
// nullptr (a harness's fake clock follows it).
const MoveBudget* PlanInForce();

// parallel: whether the threads of a search watch for a change a while
// before they sleep: 1 always, 0 never, -1 when every thread has a core of
// its own (the default). Not while a search runs.
void ForceWatching(int watch);
// parallel: the helper threads that have begun to run and not been asked to
// leave.
int StartedHelpers();

#endif
