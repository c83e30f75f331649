#pragma once
// The program's HTTP client over libcurl. Calls may run on several threads at
// once; each has its own easy and multi handle, and all of them reuse idle
// kept-alive connections through one shared connection cache. A stop request
// ends a transfer in flight at once.

#include "text/text.h"

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace lumikko {

inline constexpr std::string_view agent_string =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
inline constexpr std::size_t max_body_bytes = 16u * 1024 * 1024;
inline constexpr long max_redirects = 10;

// How long a transfer may take, all in one place; tests shorten them (set them
// only while no transfer runs).
struct TransferLimits {
    // Nothing moving in either direction for this long (whole seconds): the
    // connection is dead. Also the most a connection may take to open.
    std::chrono::milliseconds silence{18000};
    // A picture, or a page, still arriving this long after its request is too
    // slow to wait for, though it never falls silent.
    std::chrono::milliseconds picture_deadline{30000};
    std::chrono::milliseconds page_deadline{60000};
};
extern TransferLimits transfer_limits;

// Why a transfer did not bring a whole answer. An HTTP error status is not a
// failure of the transfer: its body arrives like any other, and the status says.
enum class FetchFailure {
    none,
    cannot_connect, // refused, host name not resolved
    timed_out,      // no connection or no progress within the silence limit
    too_slow,       // still arriving at the request's deadline; the body is empty
    cut_short,      // the answer broke off; the body holds what arrived
    over_cap,       // the body passed max_body_bytes; the body holds the first ones
    url_refused,    // another scheme or a bad host, redirects included, or endless redirects
    stopped,        // the caller's stop; the body is empty
    not_started,    // libcurl gave no handle (out of memory): nothing was sent
};

// Short English name of a failure kind, for the log.
std::string_view failure_name(FetchFailure failure);

struct FetchResult {
    Bytes body;
    int status = 0; // of the final answer; 0 when none arrived
    FetchFailure failure = FetchFailure::none;
    // The answer came from the HTTP cache (http_cache.h): as it was stored, or
    // after the site said it still holds (revalidated). For the log and the
    // benchmarks only: the answer is the same either way.
    bool from_cache = false;
    bool revalidated = false;

    bool ok() const { return failure == FetchFailure::none; }
};

// How a GET uses the HTTP cache: a stored answer while it is fresh, or every
// stored answer checked with the site first (a reload by the user's word).
enum class CacheUse { normal, revalidate };

struct FetchRequest {
    std::string url;
    // The picture request: our exact header text (Accept, Referer,
    // Accept-Language), HTTP/1.1 and a direct connection unless a proxy is
    // given. Off for the page reader, which keeps libcurl's defaults and the
    // user's proxy settings.
    bool own_headers = true;
    std::string method; // "post" in any case selects POST
    std::optional<std::string> proxy;
    std::string extra_headers;
    std::string post_data;
    // The whole transfer's limit from its start; zero for none.
    std::chrono::milliseconds deadline{0};
    CacheUse cache_use = CacheUse::normal; // a POST never uses the cache
};

// The one transfer routine under everything below. With response_headers, it
// receives the raw header block of the final answer. A GET goes through the HTTP
// cache when one is on (http_cache.h).
FetchResult http_request(const FetchRequest& request, std::stop_token stop = {},
                         std::string* response_headers = nullptr);

// A picture: a plain GET with the request routine's header text, within the
// picture deadline.
FetchResult fetch_picture(std::string_view url, std::stop_token stop = {});
FetchResult fetch_picture(std::string_view url, std::stop_token stop, CacheUse cache_use);
// A page: the page reader's plain GET, within the page deadline.
FetchResult fetch_page(std::string_view url, std::stop_token stop = {});
FetchResult fetch_page(std::string_view url, std::stop_token stop, CacheUse cache_use);

// Sets libcurl up and makes the shared connection cache; called before the
// first worker starts (and by the routines above, harmlessly, when nobody did).
void init_http();
// Drops the shared connection cache and its idle connections. Only once every
// transfer has ended (every worker joined); a later transfer makes a new one.
void release_http();

} // namespace lumikko
