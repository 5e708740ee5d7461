// book - the opening book: a small tree of move lines read from "velmo.bk",
// followed move by move while the game stays in it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game.h"

int bookInUse = 0;

void ClearBook(Book* book) {
  memset(book, 0, sizeof *book);
}

// Adds token at the current node, or walks to it when it is stored already.
// Returns 0 when the node table is full and loading must end.
static int StoreToken(Book* book, const char* token) {
  BookNode* node = &book->nodes[book->current];
  for (int i = 0; i < node->count; i++) {
    if (strcmp(node->moves[i], token) == 0) {
      book->current = node->next[i];
      return 1;
    }
  }
  if (node->count >= BOOK_MOVES) return 1;  // a ninth move at a node is dropped
  int fresh = book->nodeCount + 1;
  if (fresh >= BOOK_NODES) return 0;
  memset(&book->nodes[fresh], 0, sizeof book->nodes[fresh]);
  strcpy(node->moves[node->count], token);
  node->next[node->count] = fresh;
  node->count++;
  book->nodeCount = fresh;
  book->current = fresh;
  return 1;
}

int LoadBook(Book* book, const char* path) {
  ClearBook(book);
  FILE* file = fopen(path, "r");
  if (file == nullptr) {
    int error = errno;
    printf("# Warning: error reading opening book %s: \n", path);
    // A book is optional: a missing file needs no system description.
    if (error != ENOENT) fprintf(stderr, "%s\n", strerror(error));
    return 0;
  }
  char token[5];
  while (fscanf(file, "%4s", token) == 1) {
    if (strcmp(token, "#") == 0) {
      book->current = 0;
    } else if (!StoreToken(book, token)) {
      break;
    }
  }
  int failed = ferror(file);
  int error = errno;
  fclose(file);
  if (failed) {
    ClearBook(book);
    printf("# Warning: error reading opening book %s: \n", path);
    fprintf(stderr, "%s\n", strerror(error));
    return 0;
  }
  book->current = 0;
  return 1;
}

#ifndef VELMO_DATA_DIR
#define VELMO_DATA_DIR ""  // the build's data folder, set when it is configured
#endif

const char* InstalledBookPath() {
  return VELMO_DATA_DIR[0] ? VELMO_DATA_DIR "/velmo.bk" : "";
}

// Whether path names a file that can be read.
static int Readable(const char* path) {
  FILE* file = fopen(path, "r");
  if (file == nullptr) return 0;
  fclose(file);
  return 1;
}

// The working folder's book comes first, as a person or a front end put it
// there; an installed engine started elsewhere still has its own. When
// neither is there the warning names the working folder's.
int OpenBook(Book* book) {
  const char* installed = InstalledBookPath();
  if (installed[0] && !Readable("velmo.bk") && errno == ENOENT && Readable(installed))
    return LoadBook(book, installed);
  return LoadBook(book, "velmo.bk");
}

void PrintBook(const Book* book) {
  for (int i = 0; i < book->nodeCount; i++)
    for (int j = 0; j < book->nodes[i].count; j++)
      printf(" (%d) %s -> %d\n", i, book->nodes[i].moves[j], book->nodes[i].next[j]);
}

int FollowBookMove(Book* book, const char* text) {
  const BookNode* node = &book->nodes[book->current];
  for (int i = 0; i < node->count; i++) {
    if (strcmp(node->moves[i], text) == 0) {
      book->current = node->next[i];
      return 1;
    }
  }
  return 0;
}

int PickBookMove(Book* book, char* moveText) {
  const BookNode* node = &book->nodes[book->current];
  if (node->count == 0) return 0;
  int r = rand() % node->count;
  strcpy(moveText, node->moves[r]);
  book->current = node->next[r];
  return 1;
}
