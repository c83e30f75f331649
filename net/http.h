#pragma once
// The program's HTTP client over libcurl. Every call is self-contained (its own
// easy and multi handle), so calls may run on several threads at once, and a
// stop request ends a transfer in flight at once.

#include "browse/text.h"

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace lumikko {

inline constexpr std::string_view agent_string =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
inline constexpr long request_timeout_ms = 18000;
inline constexpr std::size_t max_body_bytes = 16u * 1024 * 1024;
inline constexpr long max_redirects = 10;

// GET (or POST when method is "post" in any case) of `url` with the default
// Accept, Referer and Accept-Language lines added to extra_headers where it lacks
// them. Returns the body whatever the status; empty on failure or over the body
// cap; the bytes so far when the transfer breaks after some data. With
// response_headers, receives the raw header block of the final response.
Bytes http_request(std::string_view url, std::string_view method = {},
                   const std::optional<std::string>& proxy = std::nullopt,
                   std::string_view extra_headers = {}, std::string_view post_data = {},
                   std::string* response_headers = nullptr, std::stop_token stop = {});

// The page reader: a plain GET with libcurl's defaults (plus our agent string),
// same limits, same failure rules as http_request.
Bytes read_http_file(std::string_view url, std::stop_token stop = {});

// Runs curl_global_init once; called before the first worker starts (and by the
// two routines above, harmlessly, when nobody did).
void init_http();

} // namespace lumikko
