#include "tools/demo-site/demo_site.h"

#include "tools/demo-site/hostile.h"
#include "tools/demo-site/validators.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace lumikko::demo {

namespace {

// Used for page answers, the failing-status body and the 405 body alike.
constexpr std::string_view html_type = "text/html; charset=utf-8";

// httplib's stop closes only the listening socket; each of its workers then waits out its
// connection's keep-alive time (five seconds) before the server lets go. Shutting down the
// connections this site accepted (our port at this end, a peer at the other) ends those
// waits at once. The process's other sockets, a client's in a test among them, are left be.
void shut_connections_on(int port) {
    namespace fs = std::filesystem;
    // If /proc/self/fd cannot be read, the loop ends at once and nothing is shut, so stop then
    // waits out keep-alive.
    std::error_code error;
    for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        int fd = -1;
        // Names that are not numbers are skipped; each numeric name is an open descriptor of this
        // process.
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc{})
            continue;
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t size = sizeof local;
        // Only IPv4 sockets whose local port is the site's pass; the listening socket passes this
        // test too.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != port)
            continue;
        size = sizeof peer;
        // The listening socket has no peer, so getpeername fails on it and only accepted
        // connections are shut.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0)
            ::shutdown(fd, SHUT_RDWR);
    }
}

// Rejecting a leading zero makes "0" and "01" fail, so each page number has one spelling; nine
// digits always fit an int.
bool parse_page(std::string_view s, int& page) {
    if (s.empty() || s.size() > 9 || s.front() == '0')
        return false;
    const auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), page);
    return err == std::errc{} && end == s.data() + s.size();
}

// Walks the "&"-separated pairs and returns the first whose name equals key exactly, decoded. For
// "a=1&tid=6" and "tid" it gives "6"; a key without "=" and a missing key both give an empty
// string.
std::string query_value(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto eq = pair.find('=');
        if (pair.substr(0, eq) == key)
            return eq == std::string_view::npos ? std::string()
                                                : percent_decode(pair.substr(eq + 1));
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

// "<word>/<page>" after a list prefix; the word is still percent-encoded.
bool split_list(std::string_view rest, std::string& word, int& page) {
    // The last slash splits word from page, and any slash before it rejects the path, so a slash
    // reaches the word only as %2F. "abc/2" gives word "abc" and page 2.
    const auto slash = rest.rfind('/');
    if (slash == std::string_view::npos ||
        rest.substr(0, slash).find('/') != std::string_view::npos)
        return false;
    word = percent_decode(rest.substr(0, slash));
    return parse_page(rest.substr(slash + 1), page);
}

// Status defaults to 200.
Answer html(std::string body, int status = 200) {
    return {status, std::string(html_type), std::move(body)};
}

Answer not_found(std::string_view target) {
    return html(not_found_page(target), 404);
}

// Pictures are the slow part of an answer; keep what was drawn.
std::shared_ptr<const std::string> cached_picture(std::string_view path, const PictureSpec& spec) {
    // Keyed by path, not by spec. Drawing happens outside the lock so other requests are not held;
    // if two threads miss together, both draw, emplace keeps the first entry and the second thread
    // returns its own bytes.
    static std::mutex mutex;
    static std::unordered_map<std::string, std::shared_ptr<const std::string>> cache;
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(std::string(path)); it != cache.end())
            return it->second;
    }
    auto bytes = std::make_shared<const std::string>(picture(spec));
    std::lock_guard lock(mutex);
    // At 8192 entries the whole map is dropped rather than one entry, which bounds its size.
    if (cache.size() >= 8192)
        cache.clear();
    cache.emplace(std::string(path), bytes);
    return bytes;
}

Answer album_answer(std::string_view origin, std::string_view target, std::string_view rest) {
    // rest: "<folder>/<id>.html" or "<folder>/<id>_<page>.html"
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos || !rest.ends_with(".html"))
        return not_found(target);
    const std::string_view folder = rest.substr(0, slash);
    std::string_view name = rest.substr(slash + 1);
    // Drops the five characters of ".html".
    name.remove_suffix(5);
    int id = 0, page = 1;
    const auto underscore = name.find('_');
    // "12345_2" gives id 12345 and page 2; "12345" keeps page 1, so "12345.html" and
    // "12345_1.html" reach the same page.
    if (!parse_page(name.substr(0, underscore), id) ||
        (underscore != std::string_view::npos && !parse_page(name.substr(underscore + 1), page)))
        return not_found(target);
    // The folder must be the album's own, recomputed from its id, so the same id under another
    // folder is a 404.
    if (id < first_album_id || id > last_album_id || album(id).folder != folder)
        return not_found(target);
    // An empty result, such as a page the album lacks, becomes a 404.
    auto page_html = album_page(origin, id, page);
    if (!page_html)
        return not_found(target);
    return html(std::move(*page_html));
}

} // namespace

Answer answer(std::string_view origin, std::string_view target, std::string_view announce) {
    // Only the first "?" splits path from query; the query is kept for query_value.
    const auto question = target.find('?');
    const std::string_view path = target.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1);

    if (path == "/")
        return html(home_page(origin));

    constexpr std::string_view qq = "/qqtouxiang/";
    if (path.starts_with(qq)) {
        const std::string_view rest = path.substr(qq.size());
        std::string word;
        int page = 0;
        // The 7 skips "hot30//". These list prefixes are tried first; every other /qqtouxiang/
        // path goes to album_answer.
        if (rest.starts_with("hot30//") && parse_page(rest.substr(7), page))
            return html(list_page(origin, {ListKind::hot, {}}, page));
        if (rest.starts_with("good//") && parse_page(rest.substr(6), page))
            return html(list_page(origin, {ListKind::good, {}}, page));
        if (rest.starts_with("t/") && split_list(rest.substr(2), word, page))
            return html(list_page(origin, {ListKind::tag, word}, page));
        if (rest.starts_with("s/") && split_list(rest.substr(2), word, page))
            return html(list_page(origin, {ListKind::search, word}, page));
        return album_answer(origin, target, rest);
    }

    if (path.starts_with("/pic/")) {
        const auto spec = picture_spec(path);
        if (!spec)
            return not_found(target);
        const auto bytes = cached_picture(path, *spec);
        // JPEG is the fallback for any format other than PNG or GIF.
        const char* type = spec->format == PictureFormat::png   ? "image/png"
                           : spec->format == PictureFormat::gif ? "image/gif"
                                                                : "image/jpeg";
        return {200, type, *bytes};
    }

    // Only thread 6 exists.
    if (path == "/viewthread.php" && query_value(query, "tid") == "6")
        return html(forum_post());

    if (path == "/attachment.php" &&
        query_value(query, "aid") == std::to_string(notice_attachment_id)) {
        // The announced version appears in the notice and in its download link,
        // "<origin>/download/lumikko-<version>".
        const std::string version(announce);
        return {200, "text/plain; charset=GBK",
                notice_gbk(version, std::string(origin) + "/download/lumikko-" + version)};
    }

    constexpr std::string_view download = "/download/";
    // "/download/" with nothing after it falls through to a 404.
    if (path.starts_with(download) && path.size() > download.size())
        return html(download_page(percent_decode(path.substr(download.size()))));

    return not_found(target);
}

std::string LoggedRequest::header(std::string_view name) const {
    // Compares byte by byte after std::tolower, so names match whatever their case; the first
    // match wins and a missing header gives "".
    auto same = [](std::string_view a, std::string_view b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) ==
                   std::tolower(static_cast<unsigned char>(y));
        });
    };
    for (const auto& [key, value] : headers)
        if (same(key, name))
            return value;
    return {};
}

struct DemoSite::Impl {
    // Each option is moved into an atomic or a mutex-guarded field, so setters can change it while
    // handlers run.
    explicit Impl(SiteOptions options)
        : delay_ms(options.delay_ms)
        , connect_delay_ms(options.connect_delay_ms)
        , hostile(options.hostile)
        , announce(std::move(options.announce)) {}

    httplib::Server server;
    std::thread thread;
    // Atomic because handler threads read it through origin.
    std::atomic<int> port{0};
    std::atomic<int> delay_ms;
    std::atomic<int> connect_delay_ms;
    std::atomic<bool> hostile;
    std::atomic<int> failing_status{0};

    mutable std::mutex mutex; // guards what follows
    std::string announce;
    std::optional<std::string> notice_body;
    std::vector<LoggedRequest> log;
    // Client ends of the connections answered so far, with their numbers: a new
    // one pays the connect delay.
    std::map<std::pair<std::string, int>, int> connections;
    // How often each hot-list page was asked for while hostile: a cache trial goes by it.
    std::map<std::string, int> hostile_asked;
    // Counts handlers between logging and return; each log entry records the count, itself
    // included.
    int in_flight = 0;
    // Notified after each log append; wait_for_requests waits on it.
    mutable std::condition_variable logged;
    // Guarded by mutex; every delay and trickle wait checks it.
    bool stopping = false;
    std::condition_variable wake; // cuts a delay short on stop

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port.load()); }

    void handle(const httplib::Request& req, httplib::Response& res) {
        bool new_connection = false;
        {
            std::lock_guard lock(mutex);
            LoggedRequest entry{req.method, req.target, {}};
            for (const auto& [key, value] : req.headers)
                entry.headers.emplace_back(key, value);
            // emplace keeps the number of a known (address, port) pair; a new pair gets size + 1,
            // so connections are numbered 1, 2, 3 in the order first seen. The map is never
            // cleared.
            const auto [known, fresh] =
                connections.emplace(std::pair(req.remote_addr, req.remote_port),
                                    static_cast<int>(connections.size()) + 1);
            new_connection = fresh;
            entry.connection = known->second;
            entry.in_flight = ++in_flight;
            log.push_back(std::move(entry));
        }
        // Notified after the lock is released.
        logged.notify_all();
        // The destructor lowers in_flight on every return path below.
        struct Answered {
            Impl& site;
            ~Answered() {
                std::lock_guard lock(site.mutex);
                --site.in_flight;
            }
        } answered{*this};

        // A connection's first request pays both delays, later ones only the request delay: with
        // 50 and 200 ms, 250 ms then 50 ms. wait_for releases the mutex while waiting, and stop
        // cuts it short.
        if (const int ms = delay_ms.load() + (new_connection ? connect_delay_ms.load() : 0);
            ms > 0) {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
        }

        // A failing status outranks everything after it, the method check and hostile answers
        // included.
        if (const int status = failing_status.load(); status != 0) {
            res.status = status;
            res.set_content("<html><body>" + std::to_string(status) + "</body></html>",
                            std::string(html_type));
            return;
        }
        if (req.method != "GET" && req.method != "HEAD") {
            res.status = 405;
            res.set_content(not_found_page(req.target), std::string(html_type));
            return;
        }
        std::string version;
        std::optional<std::string> override_body;
        {
            // Copied under the lock, so a setter called mid-answer cannot change them while this
            // request uses them.
            std::lock_guard lock(mutex);
            version = announce;
            override_body = notice_body;
        }
        const Conditions conditions{req.get_header_value("If-None-Match"),
                                    req.get_header_value("If-Modified-Since")};
        if (hostile) {
            Asking asking{conditions, 0};
            if (req.target.starts_with("/qqtouxiang/hot30//")) {
                std::lock_guard lock(mutex);
                // The postfix increment gives 0 on a target's first ask, 1 on its second, and so
                // on.
                asking.earlier = hostile_asked[req.target]++;
            }
            // No hostile answer falls through to the normal one.
            if (auto h = hostile_answer(origin(), req.target, version, asking)) {
                serve(*h, res);
                return;
            }
        }
        Answer a = answer(origin(), req.target, version);
        // The override applies only to a successful attachment answer; req.path excludes the
        // query, unlike req.target.
        if (override_body && a.status == 200 && req.path == "/attachment.php")
            a.body = *override_body;
        res.status = a.status;
        if (a.status == 200) {
            // Only 200 answers get caching fields, computed from the body and from whether it is a
            // picture.
            const HeaderFields fields = caching_fields(req.target.starts_with("/pic/"), a.body);
            for (const auto& [name, value] : fields)
                res.set_header(name, value);
            // The client holds this very answer: it is not sent again.
            // (httplib sends a Content-Length of 0 with it; clients take a 304's
            // length as no body either way.)
            if (holds_version(conditions, fields)) {
                res.status = 304;
                return;
            }
        }
        res.set_content(a.body, a.content_type);
    }

    // True when the site stops before ms have passed.
    bool stopped_within(int ms) {
        // Returns the predicate's value: true if stopping became set, false on timeout.
        std::unique_lock lock(mutex);
        return wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    void serve(const HostileAnswer& h, httplib::Response& res) {
        using Kind = HostileAnswer::Kind;
        res.status = h.status;
        for (const auto& [name, value] : h.fields)
            res.set_header(name, value);
        // A 304 sends the fields only, no body.
        if (h.status == 304)
            return;
        if (h.kind == Kind::redirect) {
            res.set_header("Location", h.location);
            res.set_content("", h.content_type);
            return;
        }
        // The provider runs after serve returns, so the body it uses must be captured here.
        const auto body = h.body;
        // The whole body, or the part sent before the connection closes.
        const std::size_t end = h.kind == Kind::cut ? std::min(h.sent, body->size()) : body->size();
        // Whole bodies under 1 MiB (1048576 bytes) go as one string.
        if (h.kind == Kind::whole && body->size() < (1u << 20)) {
            res.set_content(*body, h.content_type);
            return;
        }
        // Content-Length always says the whole body; a false from the provider
        // closes the connection. Big bodies go out in pieces, without a copy.
        res.set_content_provider(
            body->size(), h.content_type,
            [this, body, end, trickle = h.kind == Kind::trickle](
                std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                // For a cut answer this stops short of the announced length; for whole and trickle
                // answers end is the full size.
                if (offset >= end)
                    return false;
                // A trickle waits trickle_interval_ms before each byte after the first, and a stop
                // during the wait ends the body.
                if (trickle && offset > 0 && stopped_within(trickle_interval_ms))
                    return false;
                const std::size_t piece =
                    trickle ? 1 : std::min({length, end - offset, std::size_t{1} << 16});
                return sink.write(body->data() + offset, piece);
            });
    }
};

DemoSite::DemoSite(SiteOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {
    // httplib's default also sets SO_REUSEPORT, which would let a second site
    // share a busy port instead of failing.
    impl_->server.set_socket_options([](socket_t sock) {
        // Only SO_REUSEADDR is set, so binding a port already in use fails.
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Like a real site: keep a connection for many requests, and send an answer
    // at once (header and body go out in two writes, which Nagle's rule would
    // hold back for the client's delayed acknowledgement).
    impl_->server.set_keep_alive_max_count(1000);
    impl_->server.set_tcp_nodelay(true);
    // Every request is claimed here before routing, so no routes are registered and handle sees
    // every method.
    impl_->server.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) {
            impl_->handle(req, res);
            return httplib::Server::HandlerResponse::Handled;
        });
}

DemoSite::~DemoSite() {
    stop();
}

int DemoSite::start(int port) {
    // A second start while the thread exists returns -1.
    if (impl_->thread.joinable())
        return -1;
    {
        std::lock_guard lock(impl_->mutex);
        // Cleared so that delays after a restart are not cut short by an earlier stop.
        impl_->stopping = false;
    }
    int bound = -1;
    // bind_to_any_port returns the port chosen; a fixed port is returned only if its bind
    // succeeds.
    if (port == 0)
        bound = impl_->server.bind_to_any_port("127.0.0.1");
    else if (impl_->server.bind_to_port("127.0.0.1", port))
        bound = port;
    if (bound <= 0)
        return -1;
    // Set before the thread starts, so the first request's origin is already right.
    impl_->port = bound;
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    // stop() only takes effect once the accept loop runs, so wait for it.
    while (!impl_->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
}

void DemoSite::stop() {
    {
        std::lock_guard lock(impl_->mutex);
        // Setting stopping and waking first lets handlers sleeping in delays or trickles return,
        // so join does not wait on them.
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    // Without a running thread, stop only sets stopping; the destructor after an earlier stop ends
    // here.
    if (impl_->thread.joinable()) {
        impl_->server.stop();
        // Shut after server.stop has closed the listener, so no new connection arrives between the
        // shut and the join.
        shut_connections_on(impl_->port);
        impl_->thread.join();
    }
}

bool DemoSite::running() const {
    return impl_->thread.joinable() && impl_->server.is_running();
}

int DemoSite::port() const {
    return impl_->port;
}

std::string DemoSite::origin() const {
    return impl_->origin();
}

void DemoSite::set_delay_ms(int ms) {
    // A negative delay becomes 0, which means no wait.
    impl_->delay_ms = std::max(0, ms);
}

void DemoSite::set_connect_delay_ms(int ms) {
    impl_->connect_delay_ms = std::max(0, ms);
}

void DemoSite::set_hostile(bool on) {
    impl_->hostile = on;
}

void DemoSite::set_failing_status(int status) {
    // A negative status becomes 0, which turns failing off.
    impl_->failing_status = std::max(0, status);
}

void DemoSite::set_announce(std::string version) {
    std::lock_guard lock(impl_->mutex);
    impl_->announce = std::move(version);
}

void DemoSite::set_notice_body(std::optional<std::string> bytes) {
    std::lock_guard lock(impl_->mutex);
    impl_->notice_body = std::move(bytes);
}

// Returns a copy, taken under the lock.
std::vector<LoggedRequest> DemoSite::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

std::vector<std::string> DemoSite::request_log() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> targets;
    targets.reserve(impl_->log.size());
    for (const auto& r : impl_->log)
        targets.push_back(r.target);
    return targets;
}

void DemoSite::clear_request_log() {
    std::lock_guard lock(impl_->mutex);
    // Connection numbers and hostile ask counts are kept, so they keep counting after a clear.
    impl_->log.clear();
}

bool DemoSite::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    // Counts only entries since the last clear; returns false if the timeout passes first.
    return impl_->logged.wait_for(lock, timeout, [&] { return impl_->log.size() >= count; });
}

} // namespace lumikko::demo
