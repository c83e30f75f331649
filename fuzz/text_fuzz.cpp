// The text routines against a plain reference: a character walk that tries
// the needle at every character start, one byte comparison at a time. The
// UTF-8 character reader is checked against a decoder that judges characters
// by the code point they give.
//
// Input: a control field, the text, a needle (or start marker) and a
// replacement (or end marker), separated by zero bytes.

#include "fuzz/fuzz_support.h"
#include "text/text.h"

#include <climits>
#include <cstdint>

using namespace lumikko;

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Whether the n bytes form one well-formed UTF-8 character, judged by the code
// point they decode to rather than by byte ranges.
bool well_formed(const unsigned char* s, std::size_t n) {
    // Each table is indexed by the length n, 1 to 4, with slot 0 unused: lead_mask picks the bits
    // marking a lead byte of that length, lead_bits is what they must be, and least is the
    // smallest code point needing n bytes, so an overlong form such as C0 80 (code point 0, below
    // 0x80) fails.
    static constexpr unsigned char lead_mask[] = {0, 0x80, 0xE0, 0xF0, 0xF8};
    static constexpr unsigned char lead_bits[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if ((s[0] & lead_mask[n]) != lead_bits[n])
        return false;
    // The lead byte's payload is what its mask leaves: for n = 2, ~0xE0 & 0xFF is 0x1F, five bits.
    std::uint32_t cp = s[0] & static_cast<unsigned char>(~lead_mask[n] & 0xFF);
    for (std::size_t k = 1; k < n; ++k) {
        if ((s[k] & 0xC0) != 0x80)
            return false;
        // Each continuation adds six bits: E2 82 AC gives (0x02 << 12) | (0x02 << 6) | 0x2C =
        // 0x20AC.
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    return cp >= least[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// Whether some continuation bytes after these k make a well-formed character.
bool can_complete(const unsigned char* s, std::size_t k) {
    // Both ends of the slices 80–8F, 90–9F and A0–BF of the continuation range, so a lead whose
    // allowed second bytes begin or end at one of these edges still finds a candidate.
    static constexpr unsigned char fills[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF};
    for (std::size_t n = k + 1; n <= 4; ++n) {
        unsigned char buf[4] = {};
        for (std::size_t i = 0; i < k; ++i)
            buf[i] = s[i];
        std::size_t combos = 1;
        for (std::size_t i = k; i < n; ++i)
            combos *= sizeof fills;
        for (std::size_t c = 0; c < combos; ++c) {
            std::size_t rest = c;
            // c is read in base six, one digit per filled byte, so each combination of fill values
            // is tried once; there are 216 when one byte must grow to four.
            for (std::size_t i = k; i < n; ++i, rest /= sizeof fills)
                buf[i] = fills[rest % sizeof fills];
            if (well_formed(buf, n))
                return true;
        }
    }
    return false;
}

// Returns the length of the character at i with valid set, or, for an ill-formed one, the longest
// 2- or 3-byte prefix that could still become a character, else 1, with valid cleared; i must be
// below t.size().
std::size_t ref_unit(std::string_view t, std::size_t i, bool& valid) {
    const auto* s = reinterpret_cast<const unsigned char*>(t.data()) + i;
    const std::size_t left = t.size() - i;
    valid = true;
    for (std::size_t n = 1; n <= 4 && n <= left; ++n)
        if (well_formed(s, n))
            return n;
    valid = false;
    // Example: E2 82 at the text's end has no well-formed length, but E2 82 80 would be one, so 2
    // comes back with valid false.
    for (std::size_t k = std::min<std::size_t>(3, left); k >= 2; --k)
        if (can_complete(s, k))
            return k;
    return 1;
}

char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool matches_at(std::string_view t, std::string_view n, std::size_t p, bool ignore_case) {
    if (p + n.size() > t.size())
        return false;
    for (std::size_t k = 0; k < n.size(); ++k)
        if (ignore_case ? fold(t[p + k]) != fold(n[k]) : t[p + k] != n[k])
            return false;
    return true;
}

std::size_t ref_find(std::string_view t, std::string_view n, std::size_t from, bool ignore_case) {
    if (n.empty())
        return npos;
    // A well-formed character is stepped over whole; any other byte is a
    // character of its own.
    for (std::size_t p = from; p < t.size();) {
        if (matches_at(t, n, p, ignore_case))
            return p;
        bool valid = false;
        const std::size_t n_bytes = ref_unit(t, p, valid);
        // An ill-formed unit steps one byte, so a match may begin inside it: in E2 82 41 the
        // needle A is found at index 2.
        p += valid ? n_bytes : 1;
    }
    return npos;
}

// Turns a 1-based start into a 0-based index, zero and negative starts counting as 1: -5 gives 0,
// 3 gives 2.
std::size_t index_of(int start) {
    return start < 1 ? 0 : static_cast<std::size_t>(start - 1);
}

int position_of(std::size_t index) {
    return index == npos || index >= static_cast<std::size_t>(INT_MAX)
               ? -1
               : static_cast<int>(index + 1);
}

// Left to right without overlap: the next search begins after the replaced match, so aaa with aa
// and b gives ba.
Text ref_replace_all(std::string_view t, std::string_view what, std::string_view with) {
    if (t.empty() || what.empty())
        return Text(t);
    Text out;
    std::size_t done = 0;
    for (std::size_t x; (x = ref_find(t, what, done, false)) != npos; done = x + what.size())
        out.append(t.substr(done, x - done)).append(with);
    return out.append(t.substr(done));
}

// Empty pieces before or between separators are kept but a trailing one is not: a,,b, split at the
// comma gives a, an empty piece and b; an empty separator leaves the whole text as one piece.
TextArray ref_split(std::string_view t, std::string_view sep) {
    TextArray pieces;
    if (t.empty())
        return pieces;
    std::size_t done = 0;
    for (std::size_t x; (x = ref_find(t, sep, done, false)) != npos; done = x + sep.size())
        pieces.emplace_back(t.substr(done, x - done));
    if (done < t.size())
        pieces.emplace_back(t.substr(done));
    return pieces;
}

Text ref_between(std::string_view t, std::string_view open_marker, std::string_view close_marker,
                 int start, bool case_sensitive) {
    const Text open = ref_replace_all(open_marker, "#引号", "\"");
    const Text close = ref_replace_all(close_marker, "#引号", "\"");
    const std::size_t from = index_of(start);
    // An empty start marker is never found, so the result is then empty.
    const std::size_t p = ref_find(t, open, from, !case_sensitive);
    if (p == npos)
        return {};
    const std::string_view rest = t.substr(p + open.size());
    const std::size_t q = ref_find(rest, close, from, !case_sensitive);
    return q == npos ? Text() : Text(rest.substr(0, q));
}

Text ref_extract(std::string_view t, std::string_view open, std::string_view close, int mode,
                 TextArray* pieces, int keep_whole) {
    const Text fallback = keep_whole == 1 ? Text(t) : Text();
    // Any mode but 1 extracts once: after the first start marker when there is no end marker,
    // before the first end marker when there is no start marker, else between the two; a start
    // marker found without an end after it gives empty, not the fallback.
    if (mode != 1) {
        if (close.empty()) {
            const std::size_t p = ref_find(t, open, 0, false);
            return p == npos ? fallback : Text(t.substr(p + open.size()));
        }
        if (open.empty()) {
            const std::size_t p = ref_find(t, close, 0, false);
            return p == npos ? fallback : Text(t.substr(0, p));
        }
        const std::size_t p = ref_find(t, open, 0, false);
        if (p == npos)
            return fallback;
        const std::string_view rest = t.substr(p + open.size());
        const std::size_t q = ref_find(rest, close, 0, false);
        return q == npos ? Text() : Text(rest.substr(0, q));
    }
    if (open.empty() || close.empty())
        return fallback;
    pieces->clear();
    // Every start marker (letters folded, overlaps allowed) with the first end
    // marker from where it begins.
    for (std::size_t p = ref_find(t, open, 0, true); p != npos;
         p = ref_find(t, open, p + 1, true)) {
        // The end is searched case-sensitively from the start marker's own position, so an end
        // overlapping the start gives q <= body and an empty piece: in ab with markers ab and b, q
        // is 1 and body 2.
        const std::size_t q = ref_find(t, close, p, false);
        const std::size_t body = p + open.size();
        pieces->push_back(q != npos && q > body ? Text(t.substr(body, q - body)) : Text());
    }
    if (!pieces->empty() && !pieces->front().empty())
        return pieces->front();
    return fallback;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto f = fuzz::fields(std::string_view(reinterpret_cast<const char*>(data), size), 4);
    const std::string& control = f[0];
    const std::string_view text = f[1], needle = f[2], other = f[3];
    const auto control_byte = [&](std::size_t k) {
        return k < control.size() ? static_cast<unsigned char>(control[k]) : 0;
    };
    // Starts around the text's ends matter most: below 1, inside, beyond.
    const int first = control_byte(0);
    const int start = first < 128 ? first : first - 256; // the byte read as signed
    // mode is 0, 1 or 2; bit 0 of the third control byte picks keep_whole and bit 1 the case flag.
    const int mode = control_byte(1) % 3;
    const int keep_whole = control_byte(2) & 1;
    const bool flag = (control_byte(2) & 2) != 0;

    for (std::size_t i = 0; i < text.size(); ++i) {
        bool valid = false, ref_valid = false;
        FUZZ_CHECK(utf8_unit(text, i, valid) == ref_unit(text, i, ref_valid) && valid == ref_valid);
    }
    for (const bool ignore_case : {false, true})
        FUZZ_CHECK(text_find(text, needle, start, ignore_case) ==
                   position_of(ref_find(text, needle, index_of(start), ignore_case)));
    FUZZ_CHECK(text_split(text, needle) == ref_split(text, needle));
    FUZZ_CHECK(text_replace_all(text, needle, other) == ref_replace_all(text, needle, other));
    FUZZ_CHECK(text_between(text, needle, other, start, flag) ==
               ref_between(text, needle, other, start, flag));

    // Both arrays begin with the same stale entry, so the comparison also covers whether each side
    // clears it.
    TextArray pieces{"left over"}, ref_pieces{"left over"};
    const Text got = extract_text(text, needle, other, mode, &pieces, keep_whole);
    FUZZ_CHECK(got == ref_extract(text, needle, other, mode, &ref_pieces, keep_whole));
    if (mode == 1 && !needle.empty() && !other.empty())
        FUZZ_CHECK(pieces == ref_pieces);
    // Passing no pieces array must not change the result.
    FUZZ_CHECK(extract_text(text, needle, other, mode, nullptr, keep_whole) == got);
    return 0;
}
