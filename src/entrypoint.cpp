// entrypoint - the program's entry point, kept apart so that the tests, the
// benchmark tool and the fuzz targets link the same engine library without it.
#include "game.h"

int main() {
  return VelmoMain();
}
