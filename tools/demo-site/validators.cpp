/*
 * Builds and checks HTTP cache validators for the demo site. entity_tag hashes a body into a
 * quoted hex ETag. caching_fields attaches that tag together with Cache-Control and, for pictures,
 * the fixed Last-Modified. holds_version compares a request's If-None-Match or If-Modified-Since
 * against those same fields, reading them back through field_value.
 */
#include "tools/demo-site/validators.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <optional>

namespace lumikko::demo {

namespace {

bool same_name(std::string_view a, std::string_view b) {
    // This four-iterator std::equal also compares lengths, so names of different lengths never
    // match.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view trimmed(std::string_view text) {
    // Only spaces are stripped; tabs are kept.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// An IMF-fixdate ("Mon, 01 Jan 2024 00:00:00 GMT"), the one form a site sends.
std::optional<std::time_t> http_date(std::string_view text) {
    const std::string copy(trimmed(text));
    std::tm parts{};
    // strptime and timegm are POSIX calls. The date is read as UTC and must fill the whole trimmed
    // text: anything after "GMT" makes it invalid rather than being ignored.
    const char* end = strptime(copy.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
    if (!end || *end != '\0')
        return std::nullopt;
    return timegm(&parts);
}

// If-None-Match matches by weak comparison: W/ does not count.
std::string_view opaque(std::string_view tag) {
    tag = trimmed(tag);
    return tag.starts_with("W/") ? tag.substr(2) : tag;
}

} // namespace

std::string entity_tag(std::string_view body) {
    // FNV-1a: the same bytes give the same tag in every run.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : body) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    constexpr char digits[] = "0123456789abcdef";
    std::string tag = "\"";
    // The sixteen nibbles are written most significant first, giving 16 lowercase hex digits
    // inside quotes, 18 characters in all.
    for (int shift = 60; shift >= 0; shift -= 4)
        tag += digits[(hash >> shift) & 0xF];
    return tag + "\"";
}

HeaderFields caching_fields(bool picture, std::string_view body) {
    if (picture)
        return {{"Cache-Control", "max-age=86400"},
                {"ETag", entity_tag(body)},
                {"Last-Modified", std::string(pictures_modified)}};
    // Pages carry no Last-Modified, so If-Modified-Since on its own never matches them.
    return {{"Cache-Control", "no-cache"}, {"ETag", entity_tag(body)}};
}

bool holds_version(const Conditions& asked, const HeaderFields& fields) {
    const std::string tag = field_value(fields, "ETag");
    if (!asked.if_none_match.empty()) {
        // Without an ETag nothing in the list can match, not even "*".
        if (tag.empty())
            return false;
        std::string_view list = asked.if_none_match;
        while (!list.empty()) {
            const auto comma = list.find(',');
            const std::string_view member = trimmed(list.substr(0, comma));
            // "*" matches any tag; otherwise a leading W/ is dropped from both sides before they
            // are compared.
            if (member == "*" || opaque(member) == opaque(tag))
                return true;
            // When there is no comma, this member was the last one.
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        }
        return false;
    }
    // This is reached only when If-None-Match is empty. If either date fails to parse, the result
    // is false.
    const auto since = http_date(asked.if_modified_since);
    const auto modified = http_date(field_value(fields, "Last-Modified"));
    return since && modified && *modified <= *since;
}

std::string field_value(const HeaderFields& fields, std::string_view name) {
    for (const auto& [key, value] : fields)
        if (same_name(key, name))
            return value;
    return {};
}

} // namespace lumikko::demo
