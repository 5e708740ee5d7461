// numbers - whole numbers read from outside input, refused when they do not fit their range.
#include <cctype>
#include <climits>

#include "game.h"

int ReadWholeNumber(const char** text, long long min, long long max, long long* value,
                    int* outOfRange) {
  if (outOfRange != nullptr) *outOfRange = 0;
  const char* c = *text;
  while (isspace((unsigned char)*c)) c++;
  int negative = *c == '-';
  if (*c == '-' || *c == '+') c++;
  if (!isdigit((unsigned char)*c)) return 0;
  // The magnitude stops growing at that of LLONG_MIN, so no text can overflow it.
  const unsigned long long cap = (unsigned long long)LLONG_MAX + 1;
  unsigned long long magnitude = 0;
  int tooBig = 0;
  for (; isdigit((unsigned char)*c); c++) {
    unsigned digit = (unsigned)(*c - '0');
    if (magnitude > (cap - digit) / 10) tooBig = 1;
    else magnitude = magnitude * 10 + digit;
  }
  long long number = 0;
  if (!tooBig && negative) number = magnitude == cap ? LLONG_MIN : -(long long)magnitude;
  else if (!tooBig && magnitude < cap) number = (long long)magnitude;
  else tooBig = 1;
  if (tooBig || number < min || number > max) {
    if (outOfRange != nullptr) *outOfRange = 1;
    return 0;
  }
  *value = number;
  *text = c;
  return 1;
}

int ReadInt(const char* text, int* value) {
  long long number;
  if (!ReadWholeNumber(&text, INT_MIN, INT_MAX, &number)) return 0;
  *value = (int)number;
  return 1;
}
