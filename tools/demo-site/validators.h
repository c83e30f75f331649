#pragma once
// What the demo site tells a client's cache, as a real site does: its pictures
// stay fresh for a day and carry an ETag and a Last-Modified; its pages are to be
// asked about each time (no-cache) and carry an ETag. A request that names the
// version it holds gets a 304 without a body.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumikko::demo {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// The conditions a request sends about the version it holds.
struct Conditions {
    std::string if_none_match;
    std::string if_modified_since;

    bool any() const { return !if_none_match.empty() || !if_modified_since.empty(); }
};

// When the pictures last changed: the catalogue is fixed.
inline constexpr std::string_view pictures_modified = "Mon, 01 Jan 2024 00:00:00 GMT";

// A strong ETag made from the body's bytes.
std::string entity_tag(std::string_view body);

// The caching fields of an ordinary answer of 200: a picture's or a page's.
HeaderFields caching_fields(bool picture, std::string_view body);

// True when the conditions say the client holds this version (If-None-Match
// first, If-Modified-Since only without it, RFC 9110 §13.2.2).
bool holds_version(const Conditions& asked, const HeaderFields& fields);

// The value of the first field of that name (any letter case); empty when absent.
std::string field_value(const HeaderFields& fields, std::string_view name);

} // namespace lumikko::demo
