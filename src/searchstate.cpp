// searchstate - a fresh search record.
#include "searchstate.h"

// Resets each field except history, which keeps its old contents; BeginLiveSearch copies historie
// in afterwards.
void OpenSearch(SearchState* search, SearchSettings settings, const MoveBudget& plan,
                const SearchListener& listener, int live) {
  search->settings = settings;
  StartSearchClock(&search->clock, plan);
  search->listener = listener;
  search->live = live;
  search->aborted = 0;
  search->helped = 0;
  search->slot = 0;
  search->task = nullptr;
  search->adopted = 0;
  search->spent = 0;
  search->nodes = 0;
  // MustUnwind decrements before it tests, so 1 drops to 0 and the first node already asks the
  // clock.
  search->untilClockCheck = 1;
  search->summary = {};
  search->line = nullptr;
}
