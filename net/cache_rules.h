#pragma once
// What a private HTTP cache may do with an answer (RFC 9111): whether it may be
// stored, how long it stays fresh, how old it is, and how a 304 updates it.
// Pure functions over header text and times in whole seconds since the epoch.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumikko {

using Seconds = std::int64_t;

// The most heuristic freshness may give an answer that names no lifetime.
inline constexpr Seconds max_heuristic_lifetime = 24 * 60 * 60;

// An answer's status line and header fields, in order, names as sent.
struct ResponseHead {
    std::string status_line; // without its line end
    int status = 0;
    std::vector<std::pair<std::string, std::string>> fields;

    // Every value of the field (any letter case) joined with ", "; empty when absent.
    std::string value(std::string_view name) const;
    bool has(std::string_view name) const;
};

// Reads a raw header block as libcurl hands it over (status line first, CRLF or
// LF line ends, folded lines joined).
ResponseHead parse_response_head(std::string_view block);
// The block again: the status line and each field on a CRLF line, then a blank line.
std::string format_response_head(const ResponseHead& head);

struct CacheControl {
    std::optional<Seconds> max_age; // absent, or present but unreadable (then 0: stale)
    bool no_store = false;
    bool no_cache = false; // qualified forms (no-cache="field") count as the plain one
    bool must_revalidate = false;
};
CacheControl parse_cache_control(std::string_view value);

// An HTTP date in any of its three forms; none when unreadable.
std::optional<Seconds> parse_http_date(std::string_view text);

// When the request for an answer went out and when the answer arrived.
struct Exchange {
    Seconds request_time = 0;
    Seconds response_time = 0;
};

// Why an answer to a GET is not kept; none when it may be.
enum class NotStored { none, status, no_store, vary_any, useless };
NotStored may_store(const ResponseHead& head);

// How long the answer stays fresh (§4.2.1), heuristic freshness included (§4.2.2).
Seconds freshness_lifetime(const ResponseHead& head, Seconds response_time);
// Its age now (§4.2.3).
Seconds current_age(const ResponseHead& head, const Exchange& exchange, Seconds now);
// Usable without asking the server: fresh and not marked no-cache.
bool usable_without_asking(const ResponseHead& head, const Exchange& exchange, Seconds now);

// The request lines that ask whether a stored answer still holds; empty when it
// carries no validator.
std::string conditional_lines(const ResponseHead& stored);

// Whether a 304 speaks of the stored answer: an ETag or Last-Modified it names
// must be the stored one (weak comparison).
bool validates(const ResponseHead& stored, const ResponseHead& not_modified);

// The stored head updated with the fields of a 304 (§3.2): each field it sends
// replaces the stored ones of that name, except those describing the stored body.
// The stored Age goes: the update is kept with the times of the new exchange.
ResponseHead updated_head(const ResponseHead& stored, const ResponseHead& not_modified);

// The field names an answer's Vary lists, lower case; "*" stays "*".
std::vector<std::string> vary_names(const ResponseHead& head);

} // namespace lumikko
