/*
 * Checks the byte-string helpers of text/text.h against tables of named cases, where positions are
 * 1-based byte offsets and -1 or an empty result means nothing was found. A search may begin a
 * match only at the start of a well-formed UTF-8 character, or at a byte that is not part of one;
 * counting and slicing work on raw bytes instead. reference_step and reference_find spell that
 * walking rule out plainly, and a seeded random test holds text_find to them. Each table row
 * carries a name, which PrintTo prints and the instantiation uses as the test's name.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace lumikko {
namespace {

// Bytes of a few characters, spelled out so the tests do not depend on how the
// source file is read.
const std::string zhong = "\xE4\xB8\xAD"; // 中
const std::string ye = "\xE9\xA1\xB5";    // 页
// A four-byte sequence, so the walker must step over four bytes at once.
const std::string smile = "\xF0\x9F\x98\x80";

// One text_find row: start is the 1-based byte where the walk begins, and expected is the 1-based
// position of the match or -1. PrintTo makes gtest print only the row's name, not its raw bytes.
struct FindCase {
    const char* name;
    std::string text;
    std::string needle;
    int start;
    bool ignore_case;
    int expected;
    friend void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }
};

class TextFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(TextFind, FindsAtCharacterStarts) {
    const FindCase& c = GetParam();
    EXPECT_EQ(text_find(c.text, c.needle, c.start, c.ignore_case), c.expected);
}

// The last argument names each generated test after its row, so row names must be unique
// identifiers. Worked row walk_resyncs_after_start: in two copies of zhong, start 3 lands on the
// continuation byte AD, which steps one byte to the second lead at byte 4. That well-formed
// character is stepped over whole to byte 7, the end, so the B8 at byte 5 is never a stop and the
// result is -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFind,
    ::testing::Values(
        FindCase{"first", "abcabc", "bc", 1, false, 2},
        FindCase{"from_start", "abcabc", "bc", 3, false, 5},
        FindCase{"start_on_match", "abcabc", "bc", 5, false, 5},
        FindCase{"start_below_one", "abcabc", "a", -7, false, 1},
        FindCase{"start_zero", "abcabc", "a", 0, false, 1},
        FindCase{"start_past_end", "abc", "c", 4, false, -1},
        FindCase{"start_far_past_end", "abc", "c", 1000, false, -1},
        FindCase{"missing", "abc", "d", 1, false, -1},
        FindCase{"empty_needle", "abc", "", 1, false, -1},
        FindCase{"empty_text", "", "a", 1, false, -1},
        FindCase{"needle_longer", "ab", "abc", 1, false, -1},
        FindCase{"case_sensitive", "xABx", "ab", 1, false, -1},
        FindCase{"ignore_case", "xABx", "ab", 1, true, 2},
        FindCase{"ignore_case_mixed", "<DiV class", "<div CLASS", 1, true, 1},
        FindCase{"ignore_case_later_upper", "a-a-A-b", "a-b", 1, true, 5},
        FindCase{"ignore_case_non_letter_first", "x[Ab]", "[aB]", 1, true, 2},
        FindCase{"ignore_case_no_fold_of_punct", "x@", "`", 1, true, -1},
        // Only ASCII folds: Ä (C3 84) and ä (C3 A4) stay different.
        FindCase{"non_ascii_does_not_fold", "\xC3\x84", "\xC3\xA4", 1, true, -1},
        // A double quote right after a three-byte character is found.
        FindCase{"quote_after_zhong", zhong + "\"", "\"", 1, false, 4},
        FindCase{"marker_after_chinese", zhong + ye + "<a href=", "<a", 1, false, 7},
        FindCase{"chinese_needle", "ab" + zhong + ye + zhong, ye, 1, false, 6},
        FindCase{"chinese_needle_ignore_case", "AB" + ye, "ab" + ye, 1, true, 1},
        FindCase{"four_byte_character", smile + "x", "x", 1, false, 5},
        // No match may begin inside a character.
        FindCase{"not_inside_character", zhong, "\xB8\xAD", 1, false, -1},
        FindCase{"not_inside_character_ic", zhong, "\xB8\xAD", 1, true, -1},
        FindCase{"not_inside_four_byte", smile, "\x98\x80", 1, false, -1},
        // The walk begins where it is told, even inside a character.
        FindCase{"walk_begins_at_start", zhong, "\xB8\xAD", 2, false, 2},
        FindCase{"walk_from_inside_char", zhong + zhong, "\xAD", 3, false, 3},
        FindCase{"walk_steps_bytewise_from_inside", zhong + zhong, "\xAD", 2, false, 3},
        FindCase{"walk_resyncs_after_start", zhong + zhong, "\xB8", 3, false, -1},
        // Bytes that are not a valid sequence count one by one.
        FindCase{"lone_continuation", "a\xB8\xAD", "\xAD", 1, false, 3},
        FindCase{"truncated_sequence", "\xE4\xB8\"", "\"", 1, false, 3},
        FindCase{"truncated_then_cont",
                 "\xE4\xB8"
                 "a\xAD",
                 "\xAD", 1, false, 4},
        FindCase{"overlong_not_a_character", "\xC0\xAF", "\xAF", 1, false, 2},
        FindCase{"surrogate_not_a_character", "\xED\xA0\x80", "\xA0\x80", 1, false, 2},
        FindCase{"beyond_max_not_a_character", "\xF4\x90\x80\x80", "\x90", 1, false, 2},
        FindCase{"invalid_lead_at_end", "ab\xE4", "\xE4", 1, false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain character walker to hold the search against: decode a code point at
// every stop, step over it when it is well-formed, else step one byte.
std::size_t reference_step(const std::string& t, std::size_t i) {
    // Reads bytes as unsigned char; a plain char may be signed and would then compare below 0x80
    // for every byte of a multibyte sequence.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
    std::size_t len = 0;
    std::uint32_t cp = 0;
    // ASCII bytes are one-byte characters.
    if (b(i) < 0x80)
        return 1;
    // Lead bytes choose the length and keep their payload bits. Continuation bytes 80–BF and bytes
    // F8–FF fall to the else branch and step one byte.
    if (b(i) >= 0xC0 && b(i) < 0xE0) {
        len = 2;
        cp = b(i) & 0x1F;
    } else if (b(i) >= 0xE0 && b(i) < 0xF0) {
        len = 3;
        cp = b(i) & 0x0F;
    } else if (b(i) >= 0xF0 && b(i) < 0xF8) {
        len = 4;
        cp = b(i) & 0x07;
    } else {
        return 1;
    }
    // A sequence cut off by the end of the text steps only its lead. In row invalid_lead_at_end,
    // index 2 plus length 3 exceeds size 3.
    if (i + len > t.size())
        return 1;
    // Every follow byte must have the form 10xxxxxx, and each adds six payload bits to cp.
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 1;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // least[len] is the smallest code point that needs len bytes, so overlong forms fail. C0 AF
    // gives 0x2F, which is below 0x80, so it steps one byte; that is why AF at byte 2 is found in
    // overlong_not_a_character.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Surrogates and values above 10FFFF also step one byte: ED A0 80 gives D800, and F4 90 80 80
    // gives 110000.
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 1;
    return len;
}

// Expected behaviour of text_find. A start below 1 acts as 1, a start past the end or an empty
// needle gives -1, and a hit returns its 1-based position.
int reference_find(const std::string& t, const std::string& n, int start, bool ignore_case) {
    // Folds only A–Z, by adding 32, so punctuation such as @ and ` and every byte from 80 up
    // compares as it is.
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
    if (n.empty())
        return -1;
    // The walk begins at the given byte even inside a character; the step only decides where the
    // following stops lie.
    for (std::size_t i = start < 1 ? 0 : std::size_t(start - 1); i < t.size();
         i += reference_step(t, i)) {
        // With fewer bytes left than the needle holds, no later stop can fit it either, so the
        // search ends.
        if (t.size() - i < n.size())
            return -1;
        bool same = true;
        // The comparison may run across later character boundaries; only the match's first byte
        // must be a stop.
        for (std::size_t k = 0; k < n.size() && same; ++k)
            same = ignore_case ? fold(t[i + k]) == fold(n[k]) : t[i + k] == n[k];
        if (same)
            return static_cast<int>(i + 1);
    }
    return -1;
}

// Compares text_find with reference_find on 3000 random texts, needles and starts, drawn from a
// small alphabet so that hits and broken sequences are common.
TEST(TextFind, AgreesWithPlainWalkOnMixedBytes) {
    // Letters of both cases, a quote, pieces of valid and broken sequences.
    const std::string alphabet = "aA\"\xE4\xB8\xAD\xC3\xA9\xF0\x9F\x98\x80\xED\xA0\xFF\xC0\xF4\x90";
    // A fixed seed repeats the same rounds on every run, so a failure can be reproduced.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    const auto random_text = [&](std::size_t len) {
        std::string s;
        for (std::size_t k = 0; k < len; ++k)
            s += alphabet[pick(rng)];
        return s;
    };
    int found = 0;
    for (int round = 0; round < 3000; ++round) {
        // Text lengths run from 0 to 23, so empty texts occur; needles take 1 to 3 bytes and are
        // never empty.
        const std::string text = random_text(rng() % 24);
        const std::string needle = random_text(1 + rng() % 3);
        // rng() % (size + 3) yields 0 to size + 2, so start runs from -1 to size + 1 and covers
        // starts below one and past the end. For an empty text the range is -1 to 1.
        const int start = static_cast<int>(rng() % (text.size() + 3)) - 1;
        const bool ignore_case = rng() % 2 == 1;
        const int expected = reference_find(text, needle, start, ignore_case);
        // Counts the rounds with a hit, for the check at the end.
        found += expected > 0;
        // ASSERT stops at the first disagreement and prints the round's text, needle, start and
        // case mode.
        ASSERT_EQ(text_find(text, needle, start, ignore_case), expected)
            << ::testing::PrintToString(text) << " / " << ::testing::PrintToString(needle)
            << " from " << start << (ignore_case ? " ignoring case" : "");
    }
    EXPECT_GT(found, 200); // the table must exercise hits, not only misses
}

TEST(TextSlices, MidLeftRight) {
    // text_mid takes a 1-based start and a byte count. A start below 1 or past the end, or a count
    // of zero or less, gives an empty result. A count reaching beyond the end is cut there: start
    // 5 with count 10 on six bytes gives "ef".
    EXPECT_EQ(text_mid("abcdef", 2, 3), "bcd");
    EXPECT_EQ(text_mid("abcdef", 5, 10), "ef");
    EXPECT_EQ(text_mid("abcdef", 6, 1), "f");
    EXPECT_EQ(text_mid("abcdef", 7, 1), "");
    EXPECT_EQ(text_mid("abcdef", 0, 3), "");
    EXPECT_EQ(text_mid("abcdef", -2, 3), "");
    EXPECT_EQ(text_mid("abcdef", 2, 0), "");
    EXPECT_EQ(text_mid("abcdef", 2, -1), "");
    // The largest int as count: start plus count does not fit in an int, yet the whole text comes
    // back.
    EXPECT_EQ(text_mid("abcdef", 1, 2147483647), "abcdef");
    EXPECT_EQ(text_mid("", 1, 1), "");
    // Slices count bytes, so they may cut a character.
    EXPECT_EQ(text_mid(zhong, 2, 1), "\xB8");

    // text_left and text_right keep the first or last n bytes. They keep all bytes when n exceeds
    // the length, and none when n is zero or negative.
    EXPECT_EQ(text_left("abc", 2), "ab");
    EXPECT_EQ(text_left("abc", 5), "abc");
    EXPECT_EQ(text_left("abc", 0), "");
    EXPECT_EQ(text_left("abc", -1), "");

    EXPECT_EQ(text_right("abc", 2), "bc");
    EXPECT_EQ(text_right("abc", 5), "abc");
    EXPECT_EQ(text_right("abc", 0), "");
    EXPECT_EQ(text_right("abc", -3), "");
}

// One text_replace_all row: every occurrence of what in text becomes with.
struct ReplaceCase {
    const char* name;
    std::string text, what, with, expected;
    friend void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }
};

class TextReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(TextReplace, ReplacesEveryOccurrence) {
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(text_replace_all(c.text, c.what, c.with), c.expected);
}

// The scan goes on behind each replaced piece and never rescans inserted text. So "aaaa" with "aa"
// gives two replacements, not three, and "ab" with a made aa ends as "aab". An empty what leaves
// the text unchanged. Matches begin only at character starts: in not_inside_character the B8
// inside zhong stays, and only the trailing lone B8 is replaced. Here #引号 is searched for
// literally.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextReplace,
    ::testing::Values(ReplaceCase{"simple", "a-b-c", "-", "+", "a+b+c"},
                      ReplaceCase{"no_overlap", "aaaa", "aa", "b", "bb"},
                      ReplaceCase{"odd_no_overlap", "aaa", "aa", "b", "ba"},
                      ReplaceCase{"with_contains_what", "ab", "a", "aa", "aab"},
                      ReplaceCase{"delete", "a, b, c", ", ", "", "abc"},
                      ReplaceCase{"case_sensitive", "Aa", "a", "x", "Ax"},
                      ReplaceCase{"empty_what", "abc", "", "x", "abc"},
                      ReplaceCase{"empty_text", "", "a", "x", ""},
                      ReplaceCase{"quote_word", "a=#引号v#引号", "#引号", "\"", "a=\"v\""},
                      ReplaceCase{"after_chinese", zhong + "\"" + zhong + "\"", "\"", "'",
                                  zhong + "'" + zhong + "'"},
                      ReplaceCase{"not_inside_character", zhong + "\xB8", "\xB8", "x",
                                  zhong + "x"}),
    [](const auto& info) { return std::string(info.param.name); });

// One text_split row: the pieces expected from cutting text at each sep.
struct SplitCase {
    const char* name;
    std::string text, sep;
    std::vector<std::string> expected;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class TextSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TextSplit, KeepsLeadingAndInnerEmptyPieces) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(text_split(c.text, c.sep), c.expected);
}

// A final empty piece is dropped, while leading and inner ones are kept: ",," cuts into three
// empty pieces and yields two. Empty text yields no pieces, and an empty separator yields the
// whole text. The search resumes behind each separator, so "aaa" split at "aa" gives "" and "a". A
// separator never matches inside a character.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextSplit,
    ::testing::Values(SplitCase{"crlf_trailing", "a\r\nb\r\n", "\r\n", {"a", "b"}},
                      SplitCase{"crlf_leading", "\r\na", "\r\n", {"", "a"}},
                      SplitCase{"empty_text", "", "\r\n", {}},
                      SplitCase{"no_separator", "abc", ",", {"abc"}},
                      SplitCase{"empty_separator", "abc", "", {"abc"}},
                      SplitCase{"adjacent", "a,,b", ",", {"a", "", "b"}},
                      SplitCase{"only_separator", ",", ",", {""}},
                      SplitCase{"two_separators", ",,", ",", {"", ""}},
                      SplitCase{"trailing_kept_when_not_empty", "a,b", ",", {"a", "b"}},
                      SplitCase{"walks_on_behind_separator", "aaa", "aa", {"", "a"}},
                      SplitCase{"chinese", zhong + "|" + ye + "|", "|", {zhong, ye}},
                      SplitCase{"chinese_separator", "a" + ye + "b" + ye, ye, {"a", "b"}},
                      SplitCase{"not_inside_character", zhong + ye, "\xAD", {zhong + ye}}),
    [](const auto& info) { return std::string(info.param.name); });

// body_to_text keeps the bytes before the first zero byte, or all of them when there is none.
TEST(BodyToText, StopsAtFirstZeroByte) {
    // The length argument keeps the zero byte; a string built from a plain literal would already
    // end at it.
    EXPECT_EQ(body_to_text(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(body_to_text(std::string("\0ab", 3)), "");
    EXPECT_EQ(body_to_text("abc"), "abc");
    EXPECT_EQ(body_to_text(""), "");
}

// One text_between row; with case_sensitive false, both markers are compared ignoring case.
struct BetweenCase {
    const char* name;
    std::string text, start_marker, end_marker;
    int start;
    bool case_sensitive;
    std::string expected;
    friend void PrintTo(const BetweenCase& c, std::ostream* os) { *os << c.name; }
};

class TextBetween : public ::testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetween, CutsBetweenMarkers) {
    const BetweenCase& c = GetParam();
    EXPECT_EQ(text_between(c.text, c.start_marker, c.end_marker, c.start, c.case_sensitive),
              c.expected);
}

// Returns the bytes after the first start marker found at or behind start, up to the next end
// marker. A missing or empty marker gives an empty result, and in markers #引号 matches a double
// quote. Worked row start_within_rest: the first <x> at or after byte 4 is at byte 4, leaving
// "ab</x>c</x>". Searched from its own byte 4, the end marker is found at byte 8 rather than 3, so
// the result is "ab</x>c".
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBetween,
    ::testing::Values(
        BetweenCase{"ignores_case", "AB<x>1</x>", "<X>", "</X>", 1, false, "1"},
        BetweenCase{"start_missing", "AB<x>1</x>", "<y>", "</X>", 1, false, ""},
        BetweenCase{"end_missing", "AB<x>1</x>", "<X>", "</y>", 1, false, ""},
        BetweenCase{"case_sensitive_misses", "AB<x>1</x>", "<X>", "</x>", 1, true, ""},
        BetweenCase{"case_sensitive_hits", "AB<x>1</x>", "<x>", "</x>", 1, true, "1"},
        BetweenCase{"start_marker_at_end", "abc<x>", "<x>", "<", 1, false, ""},
        BetweenCase{"quote_word_end", "a=\"v\"", "a=\"", "#引号", 1, false, "v"},
        BetweenCase{"quote_word_both", "a=\"v\"", "a=#引号", "#引号", 1, false, "v"},
        BetweenCase{"empty_between", "<x></x>", "<x>", "</x>", 1, false, ""},
        BetweenCase{"first_start_next_end", "<x>1</x><x>2</x>", "<x>", "</x>", 1, false, "1"},
        BetweenCase{"empty_start_marker", "abc", "", "c", 1, false, ""},
        BetweenCase{"empty_end_marker", "abc", "a", "", 1, false, ""},
        // The start position applies to both searches, the second counted
        // within the text behind the start marker.
        BetweenCase{"start_skips_first", "<x>1</x><x>2</x>", "<x>", "</x>", 2, false, "2"},
        BetweenCase{"start_within_rest", "<x><x>ab</x>c</x>", "<x>", "</x>", 4, false, "ab</x>c"},
        BetweenCase{"start_within_rest_past_end", "<x><x>ab</x>", "<x>", "</x>", 4, false, ""},
        BetweenCase{"start_below_one", "<x>1</x>", "<x>", "</x>", -3, false, "1"},
        BetweenCase{"marker_after_chinese", zhong + "<a href=\"1\">" + ye, "href=#引号", "#引号", 1,
                    false, "1"},
        BetweenCase{"chinese_markers", "x" + zhong + "v" + ye, zhong, ye, 1, false, "v"}),
    [](const auto& info) { return std::string(info.param.name); });

// text_between works on its own copies of the markers when it replaces the quote word, so the
// caller's strings are the same afterwards.
TEST(TextBetween, LeavesCallerMarkersAlone) {
    const std::string open = "a=#引号";
    const std::string close = "#引号";
    EXPECT_EQ(text_between("a=\"v\"", open, close), "v");
    EXPECT_EQ(open, "a=#引号");
    EXPECT_EQ(close, "#引号");
}

// One extract_text row in a mode other than 1. keep_whole takes effect only when it equals 1
// exactly.
struct ExtractCase {
    const char* name;
    std::string text, start_marker, end_marker;
    int mode;
    int keep_whole;
    std::string expected;
    friend void PrintTo(const ExtractCase& c, std::ostream* os) { *os << c.name; }
};

class ExtractSingle : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractSingle, AfterBeforeBetween) {
    const ExtractCase& c = GetParam();
    // Prefilled, so any write to pieces in these modes would show.
    TextArray pieces{"untouched"};
    EXPECT_EQ(extract_text(c.text, c.start_marker, c.end_marker, c.mode, &pieces, c.keep_whole),
              c.expected);
    EXPECT_EQ(pieces, TextArray{"untouched"}) << "pieces are filled only in mode 1";
}

// Holds two <a>…<b> pairs, so the result shows that single mode returns only the first.
const std::string xx = "xx<a>1<b>yy<a>2<b>";

// With both markers, single mode returns the text between the first start marker and the end
// marker after it, with no case folding. With an empty end marker it returns the text after the
// start marker, with an empty start marker the text before the end marker, and with both empty
// nothing. keep_whole 1 returns the whole text when a needed marker is missing or both are empty,
// but not when both are found without a piece between them ("<b>x<a>y", "<a><b>"). Modes 7 and -1
// act as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractSingle,
    ::testing::Values(ExtractCase{"between", xx, "<a>", "<b>", 0, 0, "1"},
                      ExtractCase{"between_case_sensitive", xx, "<A>", "<b>", 0, 0, ""},
                      ExtractCase{"between_missing_keep_whole", xx, "<A>", "<b>", 0, 1, xx},
                      ExtractCase{"keep_whole_only_when_one", xx, "<A>", "<b>", 0, 2, ""},
                      ExtractCase{"keep_whole_negative", xx, "<A>", "<b>", 0, -1, ""},
                      ExtractCase{"end_not_after_start", "<b>x<a>y", "<a>", "<b>", 0, 0, ""},
                      ExtractCase{"end_not_after_start_keep", "<b>x<a>y", "<a>", "<b>", 0, 1, ""},
                      ExtractCase{"end_right_after_start", "<a><b>", "<a>", "<b>", 0, 0, ""},
                      ExtractCase{"end_right_after_start_keep", "<a><b>", "<a>", "<b>", 0, 1, ""},
                      ExtractCase{"after", "k=v=w", "=", "", 0, 0, "v=w"},
                      ExtractCase{"after_at_end", "k=", "=", "", 0, 0, ""},
                      ExtractCase{"after_missing", "kvw", "=", "", 0, 0, ""},
                      ExtractCase{"after_missing_keep", "kvw", "=", "", 0, 1, "kvw"},
                      ExtractCase{"after_case_sensitive", "k=V", "v", "", 0, 1, "k=V"},
                      ExtractCase{"before", "k=v=w", "", "=", 0, 0, "k"},
                      ExtractCase{"before_at_start", "=v", "", "=", 0, 0, ""},
                      ExtractCase{"before_missing_keep", "kvw", "", "=", 0, 1, "kvw"},
                      ExtractCase{"both_empty", "kvw", "", "", 0, 0, ""},
                      ExtractCase{"both_empty_keep", "kvw", "", "", 0, 1, "kvw"},
                      ExtractCase{"other_mode_is_single", xx, "<a>", "<b>", 7, 0, "1"},
                      ExtractCase{"negative_mode_is_single", xx, "<a>", "<b>", -1, 0, "1"},
                      ExtractCase{"chinese", zhong + "\"" + ye + "\"", "\"", "\"", 0, 0, ye}),
    [](const auto& info) { return std::string(info.param.name); });

// One mode-1 row: expected is the return value, and expected_pieces is every piece found.
struct EveryCase {
    const char* name;
    std::string text, start_marker, end_marker;
    int keep_whole;
    std::string expected;
    TextArray expected_pieces;
    friend void PrintTo(const EveryCase& c, std::ostream* os) { *os << c.name; }
};

class ExtractEvery : public ::testing::TestWithParam<EveryCase> {};

TEST_P(ExtractEvery, FillsPieces) {
    const EveryCase& c = GetParam();
    // The stale entry must be gone afterwards: with both markers given, pieces is replaced, not
    // appended to.
    TextArray pieces{"stale"};
    EXPECT_EQ(extract_text(c.text, c.start_marker, c.end_marker, 1, &pieces, c.keep_whole),
              c.expected);
    EXPECT_EQ(pieces, c.expected_pieces);
    // Without a pieces array the result is the same.
    EXPECT_EQ(extract_text(c.text, c.start_marker, c.end_marker, 1, nullptr, c.keep_whole),
              c.expected);
}

// Each start marker gives one piece, running to the next end marker searched from the start
// marker's own position. Start markers match ignoring case at every byte, overlaps included, while
// end markers match case-sensitively. A missing end gives an empty piece. The first piece is
// returned, or the whole text with keep_whole 1 when that piece is empty. Worked row
// overlapping_starts: "aa" starts at bytes 1 and 2 and b lies at byte 5, so the pieces are bytes
// 3–4 and byte 4, "a1" and "1".
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractEvery,
    ::testing::Values(
        EveryCase{"brackets", "[1][2]", "[", "]", 0, "1", {"1", "2"}},
        EveryCase{"no_start", "1]2]", "[", "]", 0, "", {}},
        EveryCase{"no_start_keep", "1]2]", "[", "]", 1, "1]2]", {}},
        EveryCase{"start_ignores_case", "<A>1</a><a>2</a>", "<a>", "</a>", 0, "1", {"1", "2"}},
        EveryCase{"end_is_case_sensitive", "<a>1</A>", "<a>", "</a>", 0, "", {""}},
        EveryCase{"end_missing_keep", "<a>1", "<a>", "</a>", 1, "<a>1", {""}},
        EveryCase{"first_piece_empty", "[][2]", "[", "]", 0, "", {"", "2"}},
        EveryCase{"first_piece_empty_keep", "[][2]", "[", "]", 1, "[][2]", {"", "2"}},
        // Start markers may overlap, and several may share an end marker.
        EveryCase{"overlapping_starts", "aaa1b", "aa", "b", 0, "a1", {"a1", "1"}},
        EveryCase{"shared_end", "[[x]", "[", "]", 0, "[x", {"[x", "x"}},
        EveryCase{"end_before_next_start", "[1]2[3", "[", "]", 0, "1", {"1", ""}},
        // The end marker is searched from the start marker's own position, so it
        // may lie inside the start marker; the piece is then empty.
        EveryCase{"end_inside_start", "ab-x-", "ab", "b", 0, "", {""}},
        EveryCase{"end_inside_start_later", "abab", "ab", "b", 0, "", {"", ""}},
        EveryCase{"chinese", zhong + "[" + ye + "]" + zhong + "[x]", "[", "]", 0, ye, {ye, "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

// In mode 1, an empty start or end marker cuts nothing. The result is empty, or the whole text
// with keep_whole 1, and pieces keeps its old contents.
TEST(ExtractEvery, EmptyMarkerLeavesPiecesUntouched) {
    TextArray pieces{"keep"};
    EXPECT_EQ(extract_text("[1]", "", "]", 1, &pieces), "");
    EXPECT_EQ(extract_text("[1]", "[", "", 1, &pieces), "");
    EXPECT_EQ(extract_text("[1]", "[", "", 1, &pieces, 1), "[1]");
    EXPECT_EQ(pieces, TextArray{"keep"});
}

// With 20000 starts each rescanning about 10000 remaining bytes on average, a search per start
// would make some 2×10^8 byte checks.
TEST(ExtractEvery, ManyStartsWithoutEnd) {
    // Every start marker gets its own (empty) piece; the missing end marker is
    // looked for once, not once per start marker.
    const std::string text(20000, '<');
    TextArray pieces;
    EXPECT_EQ(extract_text(text, "<", ">", 1, &pieces), "");
    EXPECT_EQ(pieces.size(), text.size());
}

// One count_occurrences row.
struct CountCase {
    const char* name;
    std::string text, pattern;
    int expected;
    friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
};

class CountOccurrences : public ::testing::TestWithParam<CountCase> {};

// Counts every byte position where pattern matches, overlaps included and character boundaries
// ignored: "aaaa" holds "aa" at bytes 1, 2 and 3, so the count is 3. An empty pattern counts 0.
TEST_P(CountOccurrences, CountsBytePositions) {
    const CountCase& c = GetParam();
    EXPECT_EQ(count_occurrences(c.text, c.pattern), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountOccurrences,
    ::testing::Values(CountCase{"overlapping", "aaaa", "aa", 3},
                      CountCase{"longer_pattern", "a", "ab", 0}, CountCase{"none", "abc", "d", 0},
                      CountCase{"empty_pattern", "abc", "", 0}, CountCase{"empty_text", "", "a", 0},
                      CountCase{"whole", "abc", "abc", 1},
                      CountCase{"ye_markers", "1" + ye + "2" + ye + "3" + ye, ye, 3},
                      // Bytes, not characters: inside a character counts too.
                      CountCase{"inside_character", zhong + zhong, "\xB8\xAD", 2}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace lumikko
