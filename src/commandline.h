// commandline.h - what the engine does when started with arguments.
#ifndef VELMO_COMMANDLINE_H
#define VELMO_COMMANDLINE_H

// Carries out the arguments (argv[1] on). Returns -1 when there are none, so
// that the session with a front end or a person follows; otherwise the exit
// status: 0 after --version, --help or bench, 2 after an argument it does not
// know, with a one-line message on standard error.
int RunCommandLine(int argc, char** argv);

#endif
