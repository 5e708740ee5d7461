// search.h - the alpha-beta and capture searches over a search's record
// (searchstate.h), and the searches a caller asks for.
#ifndef VELMO_SEARCH_H
#define VELMO_SEARCH_H

#include "game.h"
#include "line.h"
#include "searchstate.h"

int AlphaBeta(SearchState* search, const Game* game, int depth, int alpha, int beta);
int SilentAlphaBeta(SearchState* search, const Game* game, int depth, int alpha, int beta,
                    int passed);
// BestMove2 on a record of its own, opened for it.
int ChooseMove(SearchState* search, const Game* game, char* moveText, int maxDepth);

// A search asked for by a caller: a record from its request, with the
// threads it asks for; at its end its lines join the shared history, as if
// the search had written them there.
void BeginLiveSearch(SearchState* search, const SearchRequest& request);
void EndLiveSearch(SearchState* search);
// The nodes the search has visited so far, its helpers' included.
long long NodesSoFar(const SearchState* search);
// The question of a live search's clock checks: asks its listener and its
// clock whether to stop now.
int CallerStopsSearch(SearchState* search);

#endif
