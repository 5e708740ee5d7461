// commandline - the engine's arguments: its version, its help, and the
// benchmark that engine-testing frameworks run. Started without arguments
// the engine talks to a front end; no argument writes a file.
#include "commandline.h"

#include <cstdio>
#include <cstring>

#include "benchset.h"
#include "game.h"

namespace {

void PrintVersion() {
  printf("Velmo " VELMO_VERSION "\n");
}

// The single %s is filled from InstalledBookPath, which gives an empty string when no data folder
// was configured; the help then says "none".
void PrintHelp() {
  printf("Velmo " VELMO_VERSION
         " - a small chess engine for the console.\n"
         "\n"
         "Usage: velmo              play through standard input and output\n"
         "       velmo bench        search the benchmark positions and print their signature\n"
         "       velmo --version    print the name and version\n"
         "       velmo --help       print this help\n"
         "\n"
         "Velmo speaks the XBoard/WinBoard protocol, and UCI when the first command is\n"
         "\"uci\". A front end starts it as it is: \"xboard -fcp velmo\", or in a UCI\n"
         "front end or tournament manager, a new UCI engine whose command is velmo.\n"
         "\n"
         "Options of the session: \"level\", \"sply\", \"ply\" and \"cores\" in XBoard\n"
         "mode; CaptureDepth, OwnBook, Ponder and Threads in UCI mode. Typed by hand,\n"
         "\"board\", \"list\", \"eval\", \"book\", \"save\" and \"open\" show and keep the game.\n"
         "\n"
         "Opening book: velmo.bk in the working folder, else %s.\n"
         "Each session writes two logs, STAMP-1.log and STAMP-2.log, in the working folder.\n"
         "See the manual page velmo(6).\n",
         InstalledBookPath()[0] ? InstalledBookPath() : "none");
}

// Prints the signature on a line of its own, apart from the speed, which varies with the machine.
int Bench() {
  BenchTotals totals = RunBenchSet();
  // The time is cut to whole milliseconds, so a very short run can give 0; the division below then
  // counts it as 1.
  long long ms = (long long)totals.ms;
  // Multiplying before dividing keeps the precision: 1500 nodes in 400 ms give 3750, where
  // dividing first would give 3000.
  long long nps = totals.nodes * 1000 / (ms > 0 ? ms : 1);
  printf("signature %016llx\n", totals.signature);
  printf("%lld nodes %lld nps\n", totals.nodes, nps);
  return 0;
}

// Returns the exit status 2, so that a caller can report and leave in one statement.
int Refuse(const char* message, const char* argument) {
  fprintf(stderr, "velmo: %s: %s (velmo --help lists the arguments)\n", message, argument);
  return 2;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  // Must come before argv[1] is read; the entry points start a session on this negative value.
  if (argc < 2) return -1;
  const char* command = argv[1];
  int isVersion = strcmp(command, "--version") == 0 || strcmp(command, "-v") == 0;
  int isHelp = strcmp(command, "--help") == 0 || strcmp(command, "-h") == 0;
  int isBench = strcmp(command, "bench") == 0;
  // The name is checked before the count: "velmo foo bar" complains of foo, "velmo bench 5" of 5,
  // and neither starts a search.
  if (!isVersion && !isHelp && !isBench) return Refuse("unknown argument", command);
  if (argc > 2) return Refuse("unexpected argument", argv[2]);
  if (isVersion) PrintVersion();
  else if (isHelp) PrintHelp();
  else return Bench();
  return 0;
}
