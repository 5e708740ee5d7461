// Coordinate notation: squares, promotion letters and the move-text test.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "helpers.h"

namespace {

std::string SquareText(uint16_t packed) {
  char text[3] = {'X', 'X', 'X'};
  SqrToStr(packed, text);
  EXPECT_EQ(text[2], 0) << "the square text must be terminated";
  return text;
}

TEST(SqrToStr, PacksFileLowAndRankHigh) {
  EXPECT_EQ(SquareText(4 | (3 << 8)), "e4");
  EXPECT_EQ(SquareText(0 | (0 << 8)), "a1");
  EXPECT_EQ(SquareText(7 | (0 << 8)), "h1");  // file in the low byte
  EXPECT_EQ(SquareText(0 | (7 << 8)), "a8");  // rank in the high byte
  EXPECT_EQ(SquareText(7 | (7 << 8)), "h8");
}

TEST(StrToSqr, ReadsFileAndRank) {
  Square s;
  StrToSqr("h8", &s);
  EXPECT_EQ(s.file, 7);
  EXPECT_EQ(s.rank, 7);
  StrToSqr("b1", &s);
  EXPECT_EQ(s.file, 1);
  EXPECT_EQ(s.rank, 0);
  // No range check: the arithmetic simply wraps in eight bits.
  StrToSqr("a0", &s);
  EXPECT_EQ(s.file, 0);
  EXPECT_EQ(s.rank, 255);
}

TEST(SquareText, EverySquareRoundTrips) {
  for (int file = 0; file < 8; file++) {
    for (int rank = 0; rank < 8; rank++) {
      std::string expected = {char('a' + file), char('1' + rank)};
      std::string text = SquareText(PackSquare({(uint8_t)file, (uint8_t)rank}));
      ASSERT_EQ(text, expected);
      Square s;
      StrToSqr(text.c_str(), &s);
      EXPECT_EQ(s.file, file) << text;
      EXPECT_EQ(s.rank, rank) << text;
    }
  }
}

TEST(PrmToStr, WritesTheLetterOrNothing) {
  struct Case {
    int code;
    const char* letter;
  };
  const Case cases[] = {
      {2, "b"},     {3, "n"},    {4, "r"}, {5, "q"}, {0, ""},
      {1, ""},      {6, ""},     {-1, ""}, {-5, ""}, {0x105, "q"},  // only the low eight bits count
      {0x203, "n"}, {0x100, ""},
  };
  for (const Case& c : cases) {
    char text[2] = {'X', 'X'};
    PrmToStr(c.code, text);
    EXPECT_STREQ(text, c.letter) << "code " << c.code;
    EXPECT_EQ(text[1], 0) << "code " << c.code << ": the second character is always a NUL";
  }
}

TEST(StrToPrm, OnlyLowerCaseLettersOfPromotionPieces) {
  struct Case {
    const char* text;
    int code;
  };
  const Case cases[] = {
      {"b", 2}, {"n", 3}, {"r", 4}, {"q", 5}, {"qx", 5}, {"Q", 0},
      {"N", 0}, {"k", 0}, {"p", 0}, {"", 0},  {"1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToPrm(c.text), c.code) << '"' << c.text << '"';
}

// The text is copied into a heap buffer of exactly its size, so a check
// that reads past the terminating NUL shows up under the address sanitizer.
int IsMoveStrExact(const std::string& text) {
  std::unique_ptr<char[]> buffer(new char[text.size() + 1]);
  memcpy(buffer.get(), text.c_str(), text.size() + 1);
  return IsMoveStr(buffer.get());
}

TEST(IsMoveStr, AcceptsFourCoordinateCharacters) {
  for (const char* text : {"e2e4", "a1h8", "h8a1", "e7e8q", "e2e4xyz", "a1a1"})
    EXPECT_EQ(IsMoveStrExact(text), 1) << text;
}

TEST(IsMoveStr, RejectsAnythingElse) {
  const char* rejected[] = {
      "e2e9", "e2e0", "i2e4", "e2i4", "e0e4", "e9e4", "E2E4", "e2E4",
      "0-0",  "O-O",  "e2",   "e2e",  "e",    "",     "2e4e", "e2-e4",
  };
  for (const char* text : rejected) EXPECT_EQ(IsMoveStrExact(text), 0) << '"' << text << '"';
}

}  // namespace
