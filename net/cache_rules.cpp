/*
 * Reads a raw HTTP response head into an ordered list of fields and applies the private-cache
 * rules of RFC 9111 to it: whether an answer may be stored, how long it stays fresh, how old it
 * is, what to ask the server, and how a 304 merges into the stored head. Every rule reads fields
 * through ResponseHead::value and has, which match names in any letter case and join repeats with
 * ", ". List fields are split by list_members, which keeps a quoted comma inside its member.
 * Nothing is kept between calls: a head is parsed once, then handed to the rules,
 * conditional_lines before asking and validates then updated_head once a 304 arrives.
 */
#include "net/cache_rules.h"

#include "text/text.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <set>

namespace lumikko {

namespace {

// The largest delta-seconds a cache need understand (RFC 9111 §1.2.2).
constexpr Seconds delta_seconds_cap = 2147483648;

// Spaces and tabs go from both ends, a carriage return only from the end, so a CR-terminated line
// loses it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return out;
}

bool same_name(std::string_view a, std::string_view b) {
    // Equal lengths plus a case-insensitive prefix test amount to case-insensitive equality.
    return a.size() == b.size() && starts_with_nocase(a, b);
}

// Comma-separated list members, trimmed, empty ones left out.
std::vector<std::string_view> list_members(std::string_view value) {
    std::vector<std::string_view> members;
    // Each double quote toggles quoted, so a comma inside quotes does not split: a, "b,c" ,,d
    // gives a, "b,c" and d.
    bool quoted = false;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= value.size(); ++i) {
        if (i < value.size() && value[i] == '"')
            quoted = !quoted;
        if (i == value.size() || (value[i] == ',' && !quoted)) {
            if (const auto member = trimmed(value.substr(from, i - from)); !member.empty())
                members.push_back(member);
            from = i + 1;
        }
    }
    return members;
}

// delta-seconds: digits only; none when anything else.
std::optional<Seconds> delta_seconds(std::string_view text) {
    // A quoted argument such as "60" is read as its digits.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        }))
        return std::nullopt;
    Seconds value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Too many digits for Seconds, or a value over the cap, both give the cap itself.
    if (error == std::errc::result_out_of_range || value > delta_seconds_cap)
        return delta_seconds_cap;
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Absent and unreadable both give none, so callers fall back the same way in either case.
std::optional<Seconds> date_field(const ResponseHead& head, std::string_view name) {
    if (!head.has(name))
        return std::nullopt;
    return parse_http_date(head.value(name));
}

// ETags compared weakly: W/ ignored.
std::string_view opaque_tag(std::string_view tag) {
    tag = trimmed(tag);
    // Stripping W/ makes W/"x" equal "x", the weak comparison.
    if (tag.starts_with("W/"))
        tag.remove_prefix(2);
    return tag;
}

// Fields a 304 never changes: they describe the stored body or this one connection.
bool keeps_stored(std::string_view name) {
    static constexpr std::array<std::string_view, 10> kept = {
        "content-length", "content-encoding", "content-range",    "transfer-encoding",
        "connection",     "keep-alive",       "proxy-connection", "te",
        "trailer",        "upgrade"};
    return std::any_of(kept.begin(), kept.end(),
                       [&](std::string_view k) { return same_name(k, name); });
}

} // namespace

// Fields Vary: a and vary: b give a, b, in the order they were sent.
std::string ResponseHead::value(std::string_view name) const {
    std::string joined;
    for (const auto& [key, text] : fields) {
        if (!same_name(key, name))
            continue;
        if (!joined.empty())
            joined += ", ";
        joined += text;
    }
    return joined;
}

bool ResponseHead::has(std::string_view name) const {
    return std::any_of(fields.begin(), fields.end(),
                       [&](const auto& field) { return same_name(field.first, name); });
}

ResponseHead parse_response_head(std::string_view block) {
    ResponseHead head;
    // The first line is the status line whatever it holds; the code is the three characters after
    // its first space, so HTTP/1.1 304 Not Modified gives 304, and status stays 0 when no digits
    // are there.
    bool first = true;
    while (!block.empty()) {
        const auto end = block.find('\n');
        std::string_view line = block.substr(0, end);
        block = end == std::string_view::npos ? std::string_view() : block.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first) {
            first = false;
            head.status_line = std::string(line);
            const auto space = line.find(' ');
            if (space != std::string_view::npos) {
                const std::string_view code = line.substr(space + 1, 3);
                std::from_chars(code.data(), code.data() + code.size(), head.status);
            }
            continue;
        }
        // The first blank line ends the head; anything after it is ignored.
        if (line.empty())
            break;
        // A line opening with a space or tab continues the field above, joined by one space;
        // before any field it is read as a line of its own.
        if ((line.front() == ' ' || line.front() == '\t') && !head.fields.empty()) {
            head.fields.back().second += ' ';
            head.fields.back().second += trimmed(line);
            continue;
        }
        const auto colon = line.find(':');
        // Lines with no colon or an empty name are dropped.
        if (colon == std::string_view::npos || colon == 0)
            continue;
        head.fields.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                 std::string(trimmed(line.substr(colon + 1))));
    }
    return head;
}

std::string format_response_head(const ResponseHead& head) {
    std::string block = head.status_line + "\r\n";
    for (const auto& [name, value] : head.fields) {
        block += name;
        block += ": ";
        block += value;
        block += "\r\n";
    }
    return block + "\r\n";
}

CacheControl parse_cache_control(std::string_view value) {
    CacheControl control;
    bool max_age_seen = false;
    for (const std::string_view member : list_members(value)) {
        const auto equals = member.find('=');
        // Names are lower-cased and stop at =, so MAX-AGE counts and no-cache="x" counts as
        // no-cache; other directives are ignored.
        const std::string name = lower(trimmed(member.substr(0, equals)));
        const std::string_view argument = equals == std::string_view::npos
                                              ? std::string_view()
                                              : trimmed(member.substr(equals + 1));
        if (name == "no-store") {
            control.no_store = true;
        } else if (name == "no-cache") {
            control.no_cache = true;
        } else if (name == "must-revalidate") {
            control.must_revalidate = true;
        } else if (name == "max-age") {
            // Unreadable or given twice over: the answer is taken as stale.
            const auto seconds = delta_seconds(argument);
            // A repeat with the same value is kept: max-age=60, max-age=60 gives 60, while
            // max-age=60, max-age=30 gives 0 and a later 60 leaves it 0.
            if (!seconds || (max_age_seen && control.max_age != seconds))
                control.max_age = 0;
            else
                control.max_age = seconds;
            max_age_seen = true;
        }
    }
    return control;
}

std::optional<Seconds> parse_http_date(std::string_view text) {
    // The copy gives curl_getdate the null-terminated text it needs; it returns -1 for a date it
    // cannot read.
    const std::string copy(trimmed(text));
    if (copy.empty())
        return std::nullopt;
    const time_t when = curl_getdate(copy.c_str(), nullptr);
    if (when < 0)
        return std::nullopt;
    return static_cast<Seconds>(when);
}

NotStored may_store(const ResponseHead& head) {
    // The order of the checks decides which reason is reported when several apply.
    if (head.status != 200)
        return NotStored::status;
    const CacheControl control = parse_cache_control(head.value("Cache-Control"));
    if (control.no_store)
        return NotStored::no_store;
    const auto vary = vary_names(head);
    if (std::find(vary.begin(), vary.end(), "*") != vary.end())
        return NotStored::vary_any;
    // Kept only when it can be used again: fresh for a while, or with something to ask about.
    const bool validator = head.has("ETag") || head.has("Last-Modified");
    // A max-age of 0 gives no lifetime, while an Expires counts whatever its value.
    const bool lifetime = control.max_age.value_or(0) > 0 || head.has("Expires");
    if (!validator && !lifetime)
        return NotStored::useless;
    return NotStored::none;
}

// max-age wins even at 0, then Expires, then a tenth of Date minus Last-Modified: ten days gives
// 86400, the one-day cap, five days 43200, and a Last-Modified after Date gives 0.
Seconds freshness_lifetime(const ResponseHead& head, Seconds response_time) {
    const CacheControl control = parse_cache_control(head.value("Cache-Control"));
    if (control.max_age)
        return *control.max_age;
    // A missing or unreadable Date gives the arrival time.
    const Seconds date = date_field(head, "Date").value_or(response_time);
    if (head.has("Expires")) {
        // An unreadable Expires means already expired.
        const auto expires = parse_http_date(head.value("Expires"));
        return expires ? std::max<Seconds>(0, *expires - date) : 0;
    }
    // Heuristic freshness: a tenth of the time since it last changed, at most a day.
    if (const auto modified = date_field(head, "Last-Modified"); modified && *modified <= date)
        return std::min(max_heuristic_lifetime, (date - *modified) / 10);
    return 0;
}

Seconds current_age(const ResponseHead& head, const Exchange& exchange, Seconds now) {
    Seconds age_value = 0;
    if (head.has("Age")) {
        const std::string ages = head.value("Age");
        const auto members = list_members(ages);
        // Only the first Age member counts; an unreadable one counts as 0.
        if (!members.empty())
            age_value = delta_seconds(members.front()).value_or(0);
    }
    const Seconds date = date_field(head, "Date").value_or(exchange.response_time);
    const Seconds apparent_age = std::max<Seconds>(0, exchange.response_time - date);
    const Seconds response_delay =
        std::max<Seconds>(0, exchange.response_time - exchange.request_time);
    // Example: asked at 100, answered at 102, Date 90, Age 5, now 200: apparent age 12, corrected
    // max(12, 5 + 2) = 12, resident 98, current age 110.
    const Seconds corrected_initial_age = std::max(apparent_age, age_value + response_delay);
    const Seconds resident_time = std::max<Seconds>(0, now - exchange.response_time);
    return corrected_initial_age + resident_time;
}

bool usable_without_asking(const ResponseHead& head, const Exchange& exchange, Seconds now) {
    if (parse_cache_control(head.value("Cache-Control")).no_cache)
        return false;
    // Strictly greater: an age equal to the lifetime is already stale.
    return freshness_lifetime(head, exchange.response_time) > current_age(head, exchange, now);
}

std::string conditional_lines(const ResponseHead& stored) {
    std::string lines;
    // Both lines go out when both validators are stored; repeated ETag fields arrive joined.
    if (const std::string tag = stored.value("ETag"); !tag.empty())
        lines += "If-None-Match: " + tag + "\r\n";
    if (const std::string modified = stored.value("Last-Modified"); !modified.empty())
        lines += "If-Modified-Since: " + modified + "\r\n";
    return lines;
}

bool validates(const ResponseHead& stored, const ResponseHead& not_modified) {
    // An ETag in the 304 decides alone, and a stored answer without one then fails.
    if (not_modified.has("ETag"))
        return stored.has("ETag") &&
               opaque_tag(stored.value("ETag")) == opaque_tag(not_modified.value("ETag"));
    if (not_modified.has("Last-Modified") && stored.has("Last-Modified"))
        return parse_http_date(stored.value("Last-Modified")) ==
               parse_http_date(not_modified.value("Last-Modified"));
    // A 304 naming no validator that both sides have is taken as speaking of the stored answer.
    return true;
}

ResponseHead updated_head(const ResponseHead& stored, const ResponseHead& not_modified) {
    // Names go in lower-cased; since age is always added, the stored Age always goes, while an Age
    // the 304 sends is kept.
    std::set<std::string> replaced;
    for (const auto& field : not_modified.fields)
        if (!keeps_stored(field.first))
            replaced.insert(lower(field.first));
    // The stored Age spoke of the first exchange; the times kept with the
    // update are this one's.
    replaced.insert("age");
    ResponseHead updated;
    updated.status_line = stored.status_line;
    updated.status = stored.status;
    // Stored fields keep their order, and the replacing ones from the 304 follow at the end.
    for (const auto& field : stored.fields)
        if (!replaced.contains(lower(field.first)))
            updated.fields.push_back(field);
    for (const auto& field : not_modified.fields)
        if (replaced.contains(lower(field.first)))
            updated.fields.push_back(field);
    return updated;
}

std::vector<std::string> vary_names(const ResponseHead& head) {
    std::vector<std::string> names;
    const std::string value = head.value("Vary");
    for (const std::string_view member : list_members(value))
        names.push_back(lower(member));
    return names;
}

} // namespace lumikko
