// console.h - the standard streams as the engine wants them on every system.
#ifndef VELMO_CONSOLE_H
#define VELMO_CONSOLE_H

// Makes standard input and output carry bytes as they are: the engine
// handles carriage returns itself, and prints the same lines everywhere.
void SetUpStandardStreams();

#endif
