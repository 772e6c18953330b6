/*
 * Pins down the text helpers by small examples: splitting, joining, searching, editing, list
 * lookup, unescaping, number parsing and letter codes. Positions count from 1, while elements of a
 * piece array count from 0. Several functions return one result and write another through a
 * reference argument, so the tests check both, including what the reference holds after a failure.
 * How failure or absence is reported differs between functions (0, -1, false or an empty string),
 * and callers depend on those differences.
 */
#include <gtest/gtest.h>

#include "shared/text.h"

namespace {

using namespace qor;

// The argument is the last valid index, not the size. The filler "old" makes it visible which
// elements a split left alone.
PieceArray array_with_upper(std::size_t upper) { return PieceArray(upper + 1, "old"); }

TEST(Split, LimitsPiecesToTheUpperBound) {
  PieceArray p = array_with_upper(2);
  // An upper bound of 2 allows two pieces, not three, and the last one takes the rest of the text
  // with its separators.
  EXPECT_EQ(split("a,b,c", ",", p), 2);
  EXPECT_EQ(p[0], "a");
  EXPECT_EQ(p[1], "b,c");
  EXPECT_EQ(p[2], "old") << "elements after the last piece keep their contents";
  // With an upper bound of 0 or 1 the text stays whole, so one piece is the least a split returns.
  for (std::size_t upper : {0u, 1u}) {
    PieceArray q = array_with_upper(upper);
    EXPECT_EQ(split("a,b,c", ",", q), 1);
    EXPECT_EQ(q[0], "a,b,c");
  }
  PieceArray r = array_with_upper(10);
  // A separator at the end adds an empty last piece, and an empty text still counts as one empty
  // piece.
  EXPECT_EQ(split("a::b::", "::", r), 3);
  EXPECT_EQ(r[2], "");
  EXPECT_EQ(split("", ",", r), 1);
  EXPECT_EQ(r[0], "");
  // An array without elements is enlarged to hold the piece.
  PieceArray none;
  EXPECT_EQ(split("x", ",", none), 1);
  EXPECT_EQ(none.at(0), "x");
}

TEST(Split, EmptySeparatorGivesCharacters) {
  PieceArray p = array_with_upper(10);
  EXPECT_EQ(split("abc", "", p), 3);
  EXPECT_EQ(p[0] + p[1] + p[2], "abc");
  EXPECT_EQ(p[2], "c");
  // The limit works the same way without a separator: the last piece takes the remaining
  // characters.
  PieceArray q = array_with_upper(2);
  EXPECT_EQ(split("abc", "", q), 2);
  EXPECT_EQ(q[1], "bc");
  EXPECT_EQ(split("x", "", q), 1);
  EXPECT_EQ(q[0], "x");
}

TEST(SplitCollapse, RunsCountAsOneSeparator) {
  PieceArray p = array_with_upper(10);
  // A run at the start or end still bounds an empty piece, so two words give four pieces. The last
  // argument limits the pieces, and 0 sets no limit.
  EXPECT_EQ(split_collapse("  a  b ", " ", p, 0), 4);
  EXPECT_EQ(p[0], "");
  EXPECT_EQ(p[1], "a");
  EXPECT_EQ(p[2], "b");
  EXPECT_EQ(p[3], "");
  // Once the limit is reached the rest is copied as it stands, with its double blank.
  EXPECT_EQ(split_collapse("a  b  c d", " ", p, 2), 2);
  EXPECT_EQ(p[1], "b  c d");
  EXPECT_EQ(split_collapse("a b c", " ", p, 1), 2) << "max 1 acts as 2";
}

TEST(SplitCollapse, TooSmallArrayGivesMinusOne) {
  // Unlike split, this fills the element at the upper bound as well: indexes 0 and 1 hold two
  // pieces. A third gives -1 instead of being joined to the last.
  PieceArray p = array_with_upper(1);
  EXPECT_EQ(split_collapse("a b", " ", p, 0), 2);
  EXPECT_EQ(split_collapse("a b c", " ", p, 0), -1);
  PieceArray q = array_with_upper(0);
  EXPECT_EQ(split_collapse("a", " ", q, 0), 1);
  EXPECT_EQ(split_collapse("a b", " ", q, 0), -1);
}

TEST(SplitByDelims, EachDelimiterOnceInOrder) {
  PieceArray p;
  // The first character of the delimiter list separates its entries, so "|m|i" means "m", then
  // "i", and ";:" means only ":".
  EXPECT_EQ(split_by_delims("m1i2", "|m|i", p), 3);
  EXPECT_EQ(p[0], "");
  EXPECT_EQ(p[1], "1");
  EXPECT_EQ(p[2], "2");
  EXPECT_EQ(split_by_delims("AB:", ";:", p), 2);
  EXPECT_EQ(p[0], "AB");
  EXPECT_EQ(p[1], "");
  // "m" is found but "i" is not, so "r" is not tried and the rest "5" becomes the last piece.
  EXPECT_EQ(split_by_delims("12m5", "|m|i|r", p), 2) << "stops at the first delimiter not found";
  EXPECT_EQ(p[1], "5");
  EXPECT_EQ(split_by_delims("abc", "", p), 1);
  EXPECT_EQ(p[0], "abc");
}

TEST(JoinRepeat, JoinsUpToNElements) {
  const std::vector<std::string> v = {"a", "b", "c"};
  EXPECT_EQ(join_values(", ", 3, v), "a, b, c");
  EXPECT_EQ(join_values(", ", 2, v), "a, b");
  // A count of 0 still yields the first element, and a count beyond the vector stops at its end.
  EXPECT_EQ(join_values(", ", 0, v), "a");
  EXPECT_EQ(join_values(", ", 9, v), "a, b, c");
  EXPECT_EQ(join_values(",", 2, std::vector<double>{0.5, -2}), "0.5,-2");
  EXPECT_EQ(str_repeat("ab", 3), "ababab");
  EXPECT_EQ(str_repeat("ab", -1), "");
}

TEST(InstrNth, CountsOverlappingOccurrences) {
  // The search moves on by one character after a match, so "aa" is found in "aaa" at 1 and 2. An
  // occurrence number of 0 asks for the last match.
  EXPECT_EQ(instr_nth("aaa", "aa", 1, 2), 2);
  EXPECT_EQ(instr_nth("aaa", "aa", 1, 0), 2) << "the last occurrence";
  // A numbered occurrence that does not exist gives 0, unlike the search for the last one below.
  EXPECT_EQ(instr_nth("aaa", "aa", 1, 3), 0);
  EXPECT_EQ(instr_nth("abc", "x", 3, 0), 2) << "start - 1 when none";
  EXPECT_EQ(instr_nth("a,b,c", ",", 1, 2), 4);
  // Returns the position behind the match: the second comma is at 4, so 5. As no match gives 0,
  // the two cannot be confused.
  EXPECT_EQ(instr_nth_after("a,b,c", ",", 1, 2), 5);
  EXPECT_EQ(instr_nth_after("key=val", "key=", 1, 1), 5);
  EXPECT_EQ(instr_nth_after("abc", "x", 1, 1), 0);
}

TEST(Edit, InsertReplaceTranslate) {
  // The insertion goes before the given position; positions outside the text are moved to its
  // start or end.
  EXPECT_EQ(str_insert("abc", 2, "X"), "aXbc");
  EXPECT_EQ(str_insert("abc", 9, "X"), "abcX");
  EXPECT_EQ(str_insert("abc", 0, "X"), "Xabc");
  EXPECT_EQ(str_replace("aaa", "a", "b"), "bbb");
  // The first two dots become one and the third is left over. Searching the result again would
  // reduce it to a single dot.
  EXPECT_EQ(str_replace("...", "..", "."), "..");
  EXPECT_EQ(str_replace("f-f-x", "f-", ""), "x");
  EXPECT_EQ(str_replace("abab", "ab", "abab"), "abababab") << "the replacement is not searched again";
  EXPECT_EQ(str_replace("abc", "", "x"), "abc");
  // With the last argument true, a run of the same translated character shrinks to one: "aa" gives
  // "x" and "bb" gives "y".
  EXPECT_EQ(str_translate("aabbc", "ab", "xy", true), "xyc");
  EXPECT_EQ(str_translate("aabbc", "ab", "xy", false), "xxyyc");
  // Characters without a counterpart in the target set are dropped, here "b" and "c".
  EXPECT_EQ(str_translate("abc", "abc", "x", false), "x");
  EXPECT_EQ(str_translate("abc", "", "x", false), "abc");
}

TEST(Lists, FindAndPrefixMatch) {
  EXPECT_EQ(list_find("b", ",", "a,b,c"), "b");
  EXPECT_EQ(list_find("bc", ",", "a,b,c"), "");
  // An empty separator cuts the list into chunks as long as the item: "ab", "cd", "ef".
  EXPECT_EQ(list_find("cd", "", "abcdef"), "cd");
  EXPECT_EQ(list_find("bc", "", "abcdef"), "") << "chunks start at 1, 3, 5";
  // The argument order differs from list_find: here the list comes before the separator.
  EXPECT_TRUE(in_list("\\", "/\\", ""));
  // An empty item is not found, even though the list has an empty entry.
  EXPECT_FALSE(in_list("", "a,,b", ","));
  EXPECT_TRUE(in_list("m", "k|m|G", "|"));
  std::int16_t count = -7;
  // Looks for a list entry that begins the text, and the first one wins over a longer one after
  // it. The count receives the length of the match.
  EXPECT_EQ(list_prefix_match("lbf-in", ",", "N-m,lbf,lbf-in", count), "lbf");
  EXPECT_EQ(count, 3);
  count = -7;
  EXPECT_EQ(list_prefix_match("xyz", ",", "a,b", count), "");
  EXPECT_EQ(count, -7);
  // Both no match and an empty entry return an empty string; only the count tells them apart,
  // staying untouched in the first case and becoming 0 in the second.
  EXPECT_EQ(list_prefix_match("xyz", ",", "a,,b", count), "");
  EXPECT_EQ(count, 0) << "an empty entry matches anything";
  EXPECT_TRUE(is_newline("\r\n"));
  EXPECT_TRUE(is_newline("\n"));
  EXPECT_FALSE(is_newline("\n\r"));
  EXPECT_FALSE(is_newline(""));
}

TEST(UnescapeC, DecodesTheSystemsEscapes) {
  struct Case {
    // Strings with a stored length, because one expected result contains a NUL character that
    // would end a C string.
    std::string in;
    std::string out;
  };
  // \n yields a carriage return and \r a line feed, the reverse of C. Octal codes take up to three
  // digits: \272 is 2 * 64 + 7 * 8 + 2 = 186, while \400 would be 256, more than a byte, and stays
  // as written. Unknown or incomplete escapes keep their backslash.
  const Case cases[] = {
      {"a\\nb", "a\rb"},
      {"a\\rb", "a\nb"},
      {"\\t\\f\\b\\v", "\t\f\b\v"},
      {"\\\\n", "\\n"},
      {"\\101A", "AA"},
      {"\\x41\\x4a", "AJ"},
      {"\\x4", std::string(1, '\x04')},
      {"\\xg", "\\xg"},
      {"\\q", "\\q"},
      {"end\\", "end\\"},
      {"\\0x", std::string("\0x", 2)},
      {"\\12", "\n"},
      {"\\400", "\\400"},
      {"\\272F", std::string(1, static_cast<char>(186)) + "F"},
  };
  for (const auto& c : cases) EXPECT_EQ(unescape_c(c.in), c.out) << c.in;
}

TEST(ParseBaseN, DigitsOfTheBase) {
  std::int16_t v = -1;
  EXPECT_TRUE(parse_base_n("ff", 16, v));
  EXPECT_EQ(v, 255);
  EXPECT_TRUE(parse_base_n("FF", 16, v));
  EXPECT_EQ(v, 255);
  EXPECT_TRUE(parse_base_n("101", 2, v));
  EXPECT_EQ(v, 5);
  // In base 16 both cases of a letter are equal, but in base 64 upper-case "A" is 36, after the
  // ten digits and 26 lower-case letters.
  EXPECT_TRUE(parse_base_n("A", 64, v));
  EXPECT_EQ(v, 36);
  EXPECT_TRUE(parse_base_n("@", 64, v));
  EXPECT_EQ(v, 63);
  for (const char* bad : {"", "12", "1g"}) {
    // "12" is tried in base 2, where 2 is no digit, and the others in base 16. For the empty
    // string the first comparison fails, so the character behind its end is not read.
    EXPECT_FALSE(parse_base_n(bad, bad[0] == '1' && bad[1] == '2' ? 2 : 16, v)) << bad;
    EXPECT_EQ(v, 0);
  }
  // 7fff is 32767, the largest value the 16-bit result can hold.
  EXPECT_TRUE(parse_base_n("7fff", 16, v));
  EXPECT_FALSE(parse_base_n("8000", 16, v)) << "beyond 16 bits";
  EXPECT_EQ(v, 0);
}

TEST(ParseLong, StopsBeforeTheLimit) {
  std::int16_t next = 0;
  std::int32_t sign = 0;
  // The second result is the position of the first character not used: blank, sign and two digits
  // take 1 to 4, so 5.
  EXPECT_EQ(parse_long(" -12x", next, sign), -12);
  EXPECT_EQ(next, 5);
  EXPECT_EQ(sign, -1);
  // Parsing stops before the digit that would exceed 2147483647: nine nines fit, a tenth does not.
  EXPECT_EQ(parse_long("99999999999", next, sign), 999999999);
  EXPECT_EQ(next, 10);
  EXPECT_EQ(parse_long("2147483647", next, sign), 2147483647);
  EXPECT_EQ(next, 11);
  EXPECT_EQ(parse_long("+", next, sign), 0);
  EXPECT_EQ(next, 2);
  EXPECT_EQ(sign, 1);
  // 40000 exceeds 32767, so the last zero is left unread and the position points at it.
  EXPECT_EQ(parse_int16("40000", next), 4000);
  EXPECT_EQ(next, 5);
  EXPECT_EQ(parse_int16("-32767", next), -32767);
  std::int16_t value = -1;
  EXPECT_TRUE(parse_int16_all("", value, next));
  EXPECT_EQ(value, 0);
  // The trailing blank makes the result false, yet the number read so far is still stored.
  EXPECT_FALSE(parse_int16_all("12 ", value, next));
  EXPECT_EQ(value, 12);
  EXPECT_TRUE(parse_int16_all("-7", value, next));
}

TEST(ParseDouble, FractionAndExponent) {
  struct Case {
    const char* text;
    double value;
    std::int16_t next;
  };
  // A point or an "e" with no digit after it is not consumed: "5." and "3e" both stop at position
  // 2.
  const Case cases[] = {
      {"-0.5", -0.5, 5},  {"1e3", 1000, 4},      {".5", 0.5, 3}, {"5.", 5, 2},           {"1.05", 1.05, 5},
      {"12.5V", 12.5, 5}, {"2.5E-2,", 0.025, 7}, {"3e", 3, 2},   {"-1.25e+1", -12.5, 9},
  };
  for (const auto& c : cases) {
    std::int16_t next = 0;
    EXPECT_DOUBLE_EQ(parse_double(c.text, next), c.value) << c.text;
    EXPECT_EQ(next, c.next) << c.text;
  }
  std::int16_t next = 0;
  // The text has 13 characters, so reading all of it would give 14. 1234567890 still fits the
  // limit; one more digit does not.
  parse_double("0.12345678901", next);
  EXPECT_LT(next, 14) << "a long fraction stops where its value passes 2147483647";
}

TEST(Letters, AddressArithmetic) {
  EXPECT_TRUE(is_alpha("AbZ"));
  EXPECT_FALSE(is_alpha(""));
  EXPECT_FALSE(is_alpha("A1"));
  EXPECT_EQ(letter_of(0), "A");
  EXPECT_EQ(letter_of(25), "Z");
  // The code is simply added to that of "A": -1 gives the character before it, and "a" lies 32
  // above it in the reverse direction.
  EXPECT_EQ(letter_of(-1), "@");
  EXPECT_EQ(letter_of(1000), "");
  EXPECT_EQ(index_of_letter("C"), 2);
  EXPECT_EQ(index_of_letter("a"), 32);
  EXPECT_EQ(base52_digit(0), "A");
  EXPECT_EQ(base52_digit(26), "a");
  // Indexes 0 to 25 are upper case and 26 to 51 lower case; others give "*".
  EXPECT_EQ(base52_digit(51), "z");
  EXPECT_EQ(base52_digit(52), "*");
  EXPECT_EQ(base52_digit(-1), "*");
}

}  // namespace
