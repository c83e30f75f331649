#include "net/http.h"

#include "net/http_cache.h"
#include "net/url.h"

#include <QLoggingCategory>

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <climits>
#include <mutex>
#include <utility>

namespace lumikko {

namespace {

Q_LOGGING_CATEGORY(net_log, "lumikko.net", QtInfoMsg)

using Clock = std::chrono::steady_clock;

// ---- curl handles -----------------------------------------------------------

template <typename T, auto Free> class CurlHandle {
public:
    explicit CurlHandle(T* handle = nullptr)
        : handle_(handle) {}
    ~CurlHandle() {
        if (handle_)
            Free(handle_);
    }
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;
    CurlHandle(CurlHandle&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)) {}
    CurlHandle& operator=(CurlHandle&&) = delete;

    T* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // For curl_slist_append, which may hand back a new head.
    void reset(T* handle) { handle_ = handle; }

private:
    T* handle_;
};

using EasyHandle = CurlHandle<CURL, curl_easy_cleanup>;
using MultiHandle = CurlHandle<CURLM, curl_multi_cleanup>;
using HeaderList = CurlHandle<curl_slist, curl_slist_free_all>;

// Keeps the easy handle on the multi handle; it must come off before either is
// cleaned up.
class MultiAttachment {
public:
    MultiAttachment(CURLM* multi, CURL* easy)
        : multi_(multi)
        , easy_(easy)
        , ok_(curl_multi_add_handle(multi, easy) == CURLM_OK) {}
    ~MultiAttachment() {
        if (ok_)
            curl_multi_remove_handle(multi_, easy_);
    }
    MultiAttachment(const MultiAttachment&) = delete;
    MultiAttachment& operator=(const MultiAttachment&) = delete;
    bool ok() const { return ok_; }

private:
    CURLM* multi_;
    CURL* easy_;
    bool ok_;
};

// ---- the shared connection cache ---------------------------------------------
//
// Every transfer attaches to one share object holding the connection cache and
// the DNS cache, so a request reuses an idle kept-alive connection to the same
// host and port. libcurl lets one transfer use a connection at a time; the
// share's lock callbacks take one mutex per kind of data.

struct ConnectionCache {
    std::mutex lifetime; // guards `share` itself
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
};

ConnectionCache& connection_cache() {
    static ConnectionCache cache;
    return cache;
}

extern "C" void lock_shared(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<ConnectionCache*>(user)->locks[static_cast<std::size_t>(data)].lock();
}

extern "C" void unlock_shared(CURL*, curl_lock_data data, void* user) {
    static_cast<ConnectionCache*>(user)->locks[static_cast<std::size_t>(data)].unlock();
}

// The share, made on first use; none when curl cannot make one (transfers then
// simply open connections of their own).
CURLSH* shared_connections() {
    ConnectionCache& cache = connection_cache();
    std::lock_guard lock(cache.lifetime);
    if (!cache.share) {
        CURLSH* share = curl_share_init();
        if (!share)
            return nullptr;
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lock_shared);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlock_shared);
        curl_share_setopt(share, CURLSHOPT_USERDATA, &cache);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        cache.share = share;
    }
    return cache.share;
}

// ---- the transfer core ------------------------------------------------------

struct Sink {
    Bytes body;
    bool over_cap = false;
    std::string headers;
    long redirects = 0;
};

extern "C" std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    // curl enforces no limit of its own on a chunked body. What fits is kept;
    // refusing the rest ends the transfer.
    if (sink->body.size() + n > max_body_bytes) {
        sink->body.append(data, max_body_bytes - sink->body.size());
        sink->over_cap = true;
        return 0;
    }
    sink->body.append(data, n);
    return n;
}

extern "C" std::size_t write_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::string_view line(data, size * count);
    // Each response (a redirect, an interim 100) starts a new block; the last one counts.
    if (starts_with_nocase(line, "HTTP/"))
        sink->headers.clear();
    sink->headers.append(line);
    return line.size();
}

// Settings every transfer shares: limits, allowed protocols, the connection
// cache, where the data goes.
void apply_common(CURL* easy, const std::string& url, Sink& sink) {
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SHARE, shared_connections());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(agent_string).c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, max_redirects);
    const long silence_ms = static_cast<long>(transfer_limits.silence.count());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, silence_ms);
    // A connection that moves nothing for the time-out is dead, in either direction.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, silence_ms / 1000));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, write_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &sink);
}

// An easy handle with the shared settings for `target`; none when curl has no
// handle to give.
EasyHandle open_transfer(const std::string& target, Sink& sink) {
    init_http();
    EasyHandle easy(curl_easy_init());
    if (easy)
        apply_common(easy.get(), target, sink);
    return easy;
}

FetchResult failed(FetchFailure failure) {
    FetchResult outcome;
    outcome.failure = failure;
    return outcome;
}

FetchFailure failure_of(CURLcode result, const Sink& sink) {
    if (sink.over_cap)
        return FetchFailure::over_cap;
    switch (result) {
    case CURLE_OK:
        return FetchFailure::none;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return FetchFailure::cannot_connect;
    case CURLE_OPERATION_TIMEDOUT:
        return FetchFailure::timed_out;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_TOO_MANY_REDIRECTS:
        return FetchFailure::url_refused;
    default:
        return FetchFailure::cut_short;
    }
}

// Runs the prepared transfer on a multi handle of its own so that a stop
// request can wake the wait at once. A transfer still running at `deadline`
// (from now; zero for none) is ended.
FetchResult perform(CURL* easy, Sink& sink, std::stop_token stop, std::string* response_headers,
                    std::chrono::milliseconds deadline) {
    MultiHandle multi(curl_multi_init());
    if (!multi)
        return failed(FetchFailure::not_started);
    CURLcode result = CURLE_FAILED_INIT;
    const Clock::time_point until = Clock::now() + deadline;
    bool too_slow = false;
    {
        MultiAttachment attachment(multi.get(), easy);
        if (!attachment.ok())
            return failed(FetchFailure::not_started);
        std::stop_callback wake(stop, [&multi] { curl_multi_wakeup(multi.get()); });

        int running = 1;
        while (running > 0 && !stop.stop_requested()) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK || running == 0)
                break;
            // A trickle never falls silent: only the clock ends it.
            int wait_ms = 1000;
            if (deadline.count() > 0) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
                if (left <= 0) {
                    too_slow = true;
                    break;
                }
                wait_ms = static_cast<int>(std::min<long long>(left, wait_ms));
            }
            if (curl_multi_poll(multi.get(), nullptr, 0, wait_ms, nullptr) != CURLM_OK)
                break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE)
                result = message->data.result;
        }
        // Taking the transfer off the multi handle here, before anything else, hands a
        // finished connection back to the shared cache; an unfinished one is closed.
    }

    FetchResult outcome;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &sink.redirects);
    outcome.status = static_cast<int>(status);
    if (response_headers)
        *response_headers = sink.headers;
    if (stop.stop_requested()) {
        outcome.failure = FetchFailure::stopped;
        return outcome;
    }
    // What arrived of it is not worth showing: the rest never would.
    if (too_slow) {
        outcome.failure = FetchFailure::too_slow;
        return outcome;
    }
    outcome.failure = failure_of(result, sink);
    // A refused redirect or one too many: the body at hand is not the one asked for.
    // Anything else keeps what arrived.
    if (outcome.failure != FetchFailure::url_refused)
        outcome.body = std::move(sink.body);
    return outcome;
}

bool append_header(HeaderList& list, const std::string& line) {
    curl_slist* head = curl_slist_append(list.get(), line.c_str());
    if (!head)
        return false;
    list.reset(head);
    return true;
}

constexpr std::string_view default_accept_line =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n";
constexpr std::string_view default_language_line = "Accept-Language: zh-cn\r\n";
constexpr std::string_view form_type_line = "Content-Type: application/x-www-form-urlencoded\r\n";

std::string complete_headers(std::string_view url, std::string_view extra_headers, bool post,
                             std::string_view post_data) {
    std::string text(extra_headers);
    // A caller's last line without its CRLF would swallow the first line we add.
    if (!text.empty() && !text.ends_with("\r\n"))
        text += "\r\n";
    if (!contains_nocase(text, "Accept: "))
        text += default_accept_line;
    if (!contains_nocase(text, "Referer: ")) {
        text += "Referer: ";
        text += url;
        text += "\r\n";
    }
    if (!contains_nocase(text, "Accept-Language: "))
        text += default_language_line;
    if (post && !post_data.empty()) {
        text += form_type_line;
        text += "Content-Length: " + std::to_string(post_data.size()) + "\r\n";
    }
    return text;
}

bool is_post(const FetchRequest& request) {
    return request.own_headers && request.method.size() == 4 &&
           starts_with_nocase(request.method, "post");
}

bool append_lines(HeaderList& list, std::string_view text) {
    for (std::size_t from = 0; from < text.size();) {
        auto end = text.find("\r\n", from);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > from && !append_header(list, std::string(text.substr(from, end - from))))
            return false;
        from = end + 2;
    }
    return true;
}

// What one transfer leaves besides its result.
struct TransferDetail {
    std::string headers; // the final answer's header block
    long redirects = 0;
};

// Sets up and runs one transfer; `conditional` holds request lines that ask
// whether a stored answer still holds.
FetchResult transfer(const FetchRequest& request, std::stop_token stop, TransferDetail* detail,
                     std::string_view conditional = {}) {
    const std::string target = effective_url(request.url);
    if (target.empty())
        return failed(FetchFailure::url_refused);
    if (stop.stop_requested())
        return failed(FetchFailure::stopped);
    // Without a handle from curl nothing can be sent at all.
    const FetchResult no_transfer = failed(FetchFailure::not_started);
    Sink sink;
    EasyHandle easy = open_transfer(target, sink);
    if (!easy)
        return no_transfer;
    std::string* response_headers = detail ? &detail->headers : nullptr;
    const auto run = [&] {
        FetchResult outcome = perform(easy.get(), sink, stop, response_headers, request.deadline);
        if (detail)
            detail->redirects = sink.redirects;
        return outcome;
    };
    HeaderList headers;
    if (!request.own_headers) {
        if (!conditional.empty()) {
            if (!append_lines(headers, conditional))
                return no_transfer;
            curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
        }
        return run();
    }

    curl_easy_setopt(easy.get(), CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, "");
    // A direct connection unless told otherwise; the proxy serves plain HTTP only.
    const bool use_proxy = request.proxy && scheme_of(target) == Scheme::http;
    const std::string proxy_url = use_proxy ? "http://" + *request.proxy : std::string();
    curl_easy_setopt(easy.get(), CURLOPT_PROXY, proxy_url.c_str());

    const bool post = is_post(request);
    const std::string& post_data = request.post_data;

    const std::string header_text =
        complete_headers(request.url, request.extra_headers, post, post_data);
    if (!append_lines(headers, header_text) || !append_lines(headers, conditional))
        return no_transfer;
    // curl's own lines we do not send: its Accept (even when a caller's header
    // merely mentions "Accept: "), Expect, and the form lines of an empty POST.
    if (!append_header(headers, "Accept:") || !append_header(headers, "Expect:"))
        return no_transfer;
    if (post && post_data.empty() &&
        !(append_header(headers, "Content-Type:") && append_header(headers, "Content-Length:")))
        return no_transfer;
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());

    if (post) {
        curl_easy_setopt(easy.get(), CURLOPT_POST, 1L);
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(post_data.size()));
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, post_data.empty() ? "" : post_data.data());
    }
    return run();
}

// ---- through the HTTP cache -------------------------------------------------------

Seconds seconds_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A GET the cache may answer: not one whose caller asks conditions, ranges or
// credentials of its own.
bool cacheable(const FetchRequest& request) {
    if (is_post(request) || effective_url(request.url).empty())
        return false;
    for (const std::string_view name :
         {"If-", "Range:", "Authorization:", "Cache-Control:", "Pragma:"})
        if (starts_with_nocase(request.extra_headers, name) ||
            contains_nocase(request.extra_headers, "\n" + std::string(name)))
            return false;
    return true;
}

// The value of a request line of ours, by name; empty when we send none.
std::string sent_value(std::string_view lines, std::string_view name) {
    for (std::size_t from = 0; from < lines.size();) {
        auto end = lines.find("\r\n", from);
        if (end == std::string_view::npos)
            end = lines.size();
        const std::string_view line = lines.substr(from, end - from);
        const auto colon = line.find(':');
        if (colon == name.size() && starts_with_nocase(line, name)) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            return std::string(value);
        }
        from = end + 2;
    }
    return {};
}

// What a stored answer's Vary asks of the request: our lines of those names.
std::string vary_lines(const ResponseHead& head, const FetchRequest& request) {
    const std::string sent =
        request.own_headers ? complete_headers(request.url, request.extra_headers, false, {}) +
                                  "User-Agent: " + std::string(agent_string) + "\r\n"
                            : "User-Agent: " + std::string(agent_string) + "\r\nAccept: */*\r\n";
    std::string lines;
    for (const std::string& name : vary_names(head))
        lines += name + ": " + sent_value(sent, name) + "\r\n";
    return lines;
}

// Stores a whole 200 answer that came straight from the URL (not by a redirect) when
// RFC 9111 lets a private cache keep it; otherwise what is stored for the URL goes.
void keep_answer(HttpCache& cache, const FetchRequest& request, const FetchResult& outcome,
                 const TransferDetail& detail, const Exchange& exchange) {
    if (!outcome.ok() || outcome.status != 200)
        return;
    const ResponseHead head = parse_response_head(detail.headers);
    if (detail.redirects == 0 && may_store(head) == NotStored::none &&
        outcome.body.size() <= max_cached_body)
        cache.write(
            {request.url, detail.headers, vary_lines(head, request), outcome.body, exchange});
    else
        cache.remove(request.url);
}

FetchResult through_cache(HttpCache& cache, const FetchRequest& request, std::stop_token stop,
                          std::string* response_headers) {
    if (stop.stop_requested())
        return failed(FetchFailure::stopped);
    std::optional<CacheEntry> stored = cache.read(request.url);
    ResponseHead stored_head;
    if (stored) {
        stored_head = parse_response_head(stored->head);
        // Another variant of the answer than the one this request would get.
        if (stored->vary != vary_lines(stored_head, request))
            stored.reset();
    }
    const auto from_store = [&](bool revalidated) {
        FetchResult outcome;
        outcome.status = stored_head.status;
        outcome.body = std::move(stored->body);
        outcome.from_cache = true;
        outcome.revalidated = revalidated;
        if (response_headers)
            *response_headers = std::move(stored->head);
        return outcome;
    };
    if (stored && request.cache_use == CacheUse::normal &&
        usable_without_asking(stored_head, stored->exchange, seconds_now()))
        return from_store(false);

    const std::string conditional = stored ? conditional_lines(stored_head) : std::string();
    TransferDetail detail;
    Exchange exchange{seconds_now(), 0};
    FetchResult outcome = transfer(request, stop, &detail, conditional);
    exchange.response_time = seconds_now();
    if (outcome.ok() && outcome.status == 304) {
        const ResponseHead not_modified = parse_response_head(detail.headers);
        if (!conditional.empty() && detail.redirects == 0 && validates(stored_head, not_modified)) {
            stored->head = format_response_head(updated_head(stored_head, not_modified));
            stored->exchange = exchange;
            cache.write(*stored);
            return from_store(true);
        }
        // A 304 to a request that asked nothing, or that speaks of another answer
        // than ours: ours is not to be trusted either. Asked once more without a
        // condition, the site should send the answer itself.
        if (stored)
            cache.remove(request.url);
        detail = {};
        exchange.request_time = seconds_now();
        outcome = transfer(request, stop, &detail);
        exchange.response_time = seconds_now();
    }
    keep_answer(cache, request, outcome, detail, exchange);
    if (response_headers)
        *response_headers = std::move(detail.headers);
    return outcome;
}

} // namespace

// ---- public routines ----------------------------------------------------------

TransferLimits transfer_limits;

std::string_view failure_name(FetchFailure failure) {
    switch (failure) {
    case FetchFailure::none:
        return "none";
    case FetchFailure::cannot_connect:
        return "cannot connect";
    case FetchFailure::timed_out:
        return "timed out";
    case FetchFailure::too_slow:
        return "too slow";
    case FetchFailure::cut_short:
        return "cut short";
    case FetchFailure::over_cap:
        return "over the body cap";
    case FetchFailure::url_refused:
        return "URL refused";
    case FetchFailure::stopped:
        return "stopped";
    case FetchFailure::not_started:
        return "not started";
    }
    return "unknown";
}

FetchResult http_request(const FetchRequest& request, std::stop_token stop,
                         std::string* response_headers) {
    const std::shared_ptr<HttpCache> cache = cacheable(request) ? current_http_cache() : nullptr;
    FetchResult outcome;
    if (cache && !cache->quiet()) {
        outcome = through_cache(*cache, request, stop, response_headers);
    } else {
        TransferDetail detail;
        outcome = transfer(request, stop, response_headers ? &detail : nullptr);
        if (response_headers)
            *response_headers = std::move(detail.headers);
    }
    if (outcome.from_cache)
        qCDebug(net_log).nospace() << "GET " << request.url.c_str() << ": "
                                   << (outcome.revalidated ? "revalidated" : "from the cache");
    if (!outcome.ok() || outcome.status >= 400)
        qCDebug(net_log).nospace() << (is_post(request) ? "POST " : "GET ") << request.url.c_str()
                                   << ": " << failure_name(outcome.failure).data() << ", status "
                                   << outcome.status << ", " << outcome.body.size() << " bytes";
    return outcome;
}

FetchResult fetch_picture(std::string_view url, std::stop_token stop) {
    return fetch_picture(url, std::move(stop), CacheUse::normal);
}

FetchResult fetch_picture(std::string_view url, std::stop_token stop, CacheUse cache_use) {
    FetchRequest request;
    request.url = url;
    request.deadline = transfer_limits.picture_deadline;
    request.cache_use = cache_use;
    return http_request(request, std::move(stop));
}

FetchResult fetch_page(std::string_view url, std::stop_token stop) {
    return fetch_page(url, std::move(stop), CacheUse::normal);
}

FetchResult fetch_page(std::string_view url, std::stop_token stop, CacheUse cache_use) {
    FetchRequest request;
    request.url = url;
    request.own_headers = false;
    request.deadline = transfer_limits.page_deadline;
    request.cache_use = cache_use;
    return http_request(request, std::move(stop));
}

void init_http() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    shared_connections();
}

void release_http() {
    ConnectionCache& cache = connection_cache();
    std::lock_guard lock(cache.lifetime);
    if (cache.share && curl_share_cleanup(cache.share) == CURLSHE_OK)
        cache.share = nullptr;
}

} // namespace lumikko
