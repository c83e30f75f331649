/*
 * Checks the library's HTTP fetching against a local RawServer, which records each raw request it
 * receives and answers with scripted bytes. The first tests read back the exact request head and
 * body to pin down header lines, their order, methods, proxy form and the returned header block.
 * Later tests cover the debug log, behaviour shared by fetch_picture and fetch_page through one
 * parameterised suite, the failure kind in each FetchResult, deadlines, and reuse of kept-alive
 * connections counted by the server. Tests that change process-wide settings (log rules, message
 * handler, transfer_limits) put them back before they finish.
 */
#include "net/http.h"
#include "tests/net/raw_server.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumikko {
namespace {

using test::http_response;
using test::RawConnection;
using test::RawServer;

// The body of a picture request with the caller's own header lines, method and
// proxy; with `headers`, the final answer's header block too.
Bytes request_body(const FetchRequest& request, std::string* headers = nullptr) {
    // Keeps only the body of the result; the header pointer passes straight through, so nullptr
    // asks for no header block.
    return http_request(request, {}, headers).body;
}

// Sets only the URL and caller header lines, so method, post data and proxy stay at their defaults
// unless a test sets them.
FetchRequest picture_request(std::string url, std::string extra_headers = {}) {
    FetchRequest request;
    request.url = std::move(url);
    request.extra_headers = std::move(extra_headers);
    return request;
}

// ---- what goes on the wire -----------------------------------------------------

constexpr std::string_view default_accept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n";

// Splits the request head into header lines, each keeping its CRLF, and skips the request line.
// For "GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\n\r\n", from starts at 16 and head_end is 26, so the loop
// yields "A: 1\r\n" and "B: 2\r\n" and stops at 28; a head with no header lines yields none.
std::vector<std::string> header_lines(const std::string& request) {
    std::vector<std::string> lines;
    const auto head_end = request.find("\r\n\r\n");
    for (std::size_t from = request.find("\r\n") + 2; from < head_end + 2;) {
        const auto end = request.find("\r\n", from);
        lines.push_back(request.substr(from, end - from + 2));
        from = end + 2;
    }
    return lines;
}

// Index of the line, or -1; also checks it occurs only once.
int line_index(const std::vector<std::string>& lines, std::string_view line) {
    int found = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == line) {
            // A second match fails the test, yet the later index is still returned.
            EXPECT_EQ(found, -1) << "sent twice: " << line;
            found = static_cast<int>(i);
        }
    }
    return found;
}

// Compares without regard to case, so "accept: text/html" counts as an "Accept:" line; the colon
// in the prefix keeps "Accept-Language:" from counting as "Accept:".
int lines_starting_with(const std::vector<std::string>& lines, std::string_view prefix) {
    int count = 0;
    for (const auto& line : lines)
        count += line.size() >= prefix.size() &&
                 std::equal(prefix.begin(), prefix.end(), line.begin(), [](char a, char b) {
                     return std::tolower(static_cast<unsigned char>(a)) ==
                            std::tolower(static_cast<unsigned char>(b));
                 });
    return count;
}

// Each test gets a fresh server that answers every request with 200 and the 7-byte body "picture".
class Recording : public ::testing::Test {
protected:
    RawServer server{[](RawConnection& c) { c.send(http_response("200 OK", "picture")); }};

    std::string only_request() {
        const auto requests = server.requests();
        EXPECT_EQ(requests.size(), 1u);
        // An empty string stands in when nothing arrived, so the checks that follow fail rather
        // than read past an empty vector.
        return requests.empty() ? std::string() : requests.front();
    }
};

// Default lines must come in the order Accept, Referer, Accept-Language, with one Accept line and
// no Expect or Content- lines.
TEST_F(Recording, PlainGetSendsDefaultLinesInOrder) {
    // The Referer is the URL exactly as passed, letter case included.
    const std::string url = "HTTP://127.0.0.1:" + std::to_string(server.port()) + "/a.jpg";
    EXPECT_EQ(fetch_picture(url).body, "picture");
    const std::string request = only_request();
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /a.jpg HTTP/1.1");
    const auto lines = header_lines(request);
    const int accept = line_index(lines, default_accept);
    const int referer = line_index(lines, "Referer: " + url + "\r\n");
    const int language = line_index(lines, "Accept-Language: zh-cn\r\n");
    EXPECT_GE(accept, 0);
    EXPECT_GT(referer, accept);
    EXPECT_GT(language, referer);
    EXPECT_EQ(line_index(lines, "User-Agent: " + std::string(agent_string) + "\r\n") >= 0, true);
    EXPECT_EQ(lines_starting_with(lines, "Accept:"), 1);
    EXPECT_EQ(lines_starting_with(lines, "Expect:"), 0);
    EXPECT_EQ(lines_starting_with(lines, "Content-"), 0);
    // Nothing may follow the blank line that ends the head.
    EXPECT_EQ(request.size(), request.find("\r\n\r\n") + 4) << "a GET carries no body";
}

// A caller Accept line, in any letter case, replaces the default one; caller lines keep their own
// order and come before Referer and Accept-Language.
TEST_F(Recording, CallerAcceptLineSuppressesOnlyTheDefaultAccept) {
    const std::string url = server.url("/a.jpg");
    EXPECT_EQ(request_body(picture_request(url, "accept: text/html\r\nX-Mine: 1\r\n")), "picture");
    const auto lines = header_lines(only_request());
    const int accept = line_index(lines, "accept: text/html\r\n");
    const int mine = line_index(lines, "X-Mine: 1\r\n");
    const int referer = line_index(lines, "Referer: " + url + "\r\n");
    const int language = line_index(lines, "Accept-Language: zh-cn\r\n");
    EXPECT_GE(accept, 0);
    EXPECT_GT(mine, accept);
    EXPECT_GT(referer, mine);
    EXPECT_GT(language, referer);
    EXPECT_EQ(lines_starting_with(lines, "Accept:"), 1);
}

TEST_F(Recording, CallerRefererAndLanguageAreKept) {
    // The last caller line lacks its CRLF, but the sent line has one, so a missing terminator gets
    // added.
    EXPECT_EQ(request_body(picture_request(server.url("/a.jpg"),
                                           "REFERER: http://x/\r\naccept-language: en")),
              "picture");
    const auto lines = header_lines(only_request());
    EXPECT_GE(line_index(lines, "REFERER: http://x/\r\n"), 0);
    EXPECT_GE(line_index(lines, "accept-language: en\r\n"), 0);
    EXPECT_GE(line_index(lines, default_accept), 0);
    EXPECT_EQ(lines_starting_with(lines, "Referer:"), 1);
    EXPECT_EQ(lines_starting_with(lines, "Accept-Language:"), 1);
}

// One row per method: what is sent, the request line expected, the content header lines expected
// (nullptr where none may appear) and the exact bytes after the head.
struct MethodCase {
    const char* method;
    const char* data;
    const char* request_line;
    const char* content_type; // expected line, or nullptr for none
    const char* content_length;
    const char* body;
};

// The method is matched without regard to case; a POST with empty data sends no content headers,
// and any other method goes out as GET with its data dropped.
TEST_F(Recording, MethodsAndPostBodies) {
    const std::vector<MethodCase> cases = {
        {"post", "abc", "POST /f HTTP/1.1", "Content-Type: application/x-www-form-urlencoded\r\n",
         "Content-Length: 3\r\n", "abc"},
        {"Post", "", "POST /f HTTP/1.1", nullptr, nullptr, ""},
        {"PUT", "abc", "GET /f HTTP/1.1", nullptr, nullptr, ""},
        {"", "abc", "GET /f HTTP/1.1", nullptr, nullptr, ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.method) + " with \"" + c.data + "\"");
        FetchRequest sent = picture_request(server.url("/f"));
        sent.method = c.method;
        sent.post_data = c.data;
        EXPECT_EQ(request_body(sent), "picture");
        // Requests pile up on the one server across the loop, so case i is always at index i.
        ASSERT_EQ(server.requests().size(), i + 1);
        const std::string request = server.requests()[i];
        EXPECT_EQ(request.substr(0, request.find("\r\n")), c.request_line);
        const auto lines = header_lines(request);
        // -1 marks a line not expected, and those cases never compare it.
        const int type = c.content_type ? line_index(lines, c.content_type) : -1;
        const int length = c.content_length ? line_index(lines, c.content_length) : -1;
        EXPECT_EQ(lines_starting_with(lines, "Content-Type:"), c.content_type ? 1 : 0);
        EXPECT_EQ(lines_starting_with(lines, "Content-Length:"), c.content_length ? 1 : 0);
        if (c.content_type) {
            EXPECT_GT(type, line_index(lines, "Accept-Language: zh-cn\r\n"));
            // Content-Length must follow Content-Type directly, and both must come after
            // Accept-Language.
            EXPECT_EQ(length, type + 1);
        }
        EXPECT_EQ(lines_starting_with(lines, "Expect:"), 0);
        EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), c.body);
    }
}

TEST_F(Recording, ProxyIsAskedForTheWholeUrl) {
    // The host is never resolved: the proxy is asked for it.
    const std::string proxy = "127.0.0.1:" + std::to_string(server.port());
    // The .invalid host can't resolve, so a successful answer shows only the proxy was contacted,
    // and the request line carries the full URL.
    FetchRequest sent = picture_request("http://pics.invalid/a.jpg");
    sent.proxy = proxy;
    EXPECT_EQ(request_body(sent), "picture");
    const std::string request = only_request();
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET http://pics.invalid/a.jpg HTTP/1.1");
}

// Unlike a picture request, a page request sends User-Agent but neither Referer nor
// Accept-Language.
TEST_F(Recording, PageReaderSendsAPlainGet) {
    EXPECT_EQ(fetch_page(server.url("/page.html")).body, "picture");
    const std::string request = only_request();
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /page.html HTTP/1.1");
    const auto lines = header_lines(request);
    EXPECT_GE(line_index(lines, "User-Agent: " + std::string(agent_string) + "\r\n"), 0);
    EXPECT_EQ(lines_starting_with(lines, "Referer:"), 0);
    EXPECT_EQ(lines_starting_with(lines, "Accept-Language:"), 0);
}

TEST_F(Recording, ResponseHeadersOfTheAnswer) {
    // The previous contents must be replaced, not appended to.
    std::string headers = "left over";
    EXPECT_EQ(request_body(picture_request(server.url("/a.jpg")), &headers), "picture");
    EXPECT_EQ(headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << headers;
    // 7 is the length of "picture".
    EXPECT_NE(headers.find("\r\nContent-Length: 7\r\n"), std::string::npos) << headers;
    EXPECT_EQ(headers.find("left over"), std::string::npos);
}

// ---- the transfer log ---------------------------------------------------------------

std::mutex log_mutex;
// Filled by catch_log, which locks log_mutex because Qt calls the message handler on whichever
// thread logs.
std::vector<std::string> logged;

void catch_log(QtMsgType, const QMessageLogContext&, const QString& message) {
    std::lock_guard lock(log_mutex);
    logged.push_back(message.toStdString());
}

// Turns on the lumikko.net debug category, captures its messages, then restores the previous
// handler and clears the rules before asserting. Each request must log exactly one line with the
// method in upper case ("Post" becomes POST), the URL, the failure name, the status and the body
// size ("gone" is 4 bytes).
TEST(TransferLog, NamesTheMethodSent) {
    RawServer server([](RawConnection& c) { c.send(http_response("404 Not Found", "gone")); });
    QLoggingCategory::setFilterRules(QStringLiteral("lumikko.net.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(catch_log);
    FetchRequest post = picture_request(server.url("/form"));
    post.method = "Post";
    http_request(post);
    http_request(picture_request(server.url("/a.jpg")));
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules({});
    std::lock_guard lock(log_mutex);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "POST " + server.url("/form") + ": none, status 404, 4 bytes");
    EXPECT_EQ(logged[1], "GET " + server.url("/a.jpg") + ": none, status 404, 4 bytes");
}

// ---- bodies, failures and limits, for both routines ------------------------------

using Fetch = Bytes (*)(std::string_view url, std::stop_token stop);
// Both adapters reduce a routine to one signature that keeps just the body, so BothRoutines can
// call either.
Bytes request_picture(std::string_view url, std::stop_token stop) {
    return fetch_picture(url, std::move(stop)).body;
}
Bytes read_page(std::string_view url, std::stop_token stop) {
    return fetch_page(url, std::move(stop)).body;
}

struct Routine {
    const char* name;
    Fetch fetch;
};
// Lets googletest print a routine by its name in failure messages.
void PrintTo(const Routine& routine, std::ostream* out) {
    *out << routine.name;
}

// Each TEST_P below runs once with each routine from INSTANTIATE_TEST_SUITE_P.
class BothRoutines : public ::testing::TestWithParam<Routine> {
protected:
    // A default stop token never has a stop requested.
    Bytes fetch(std::string_view url, std::stop_token stop = {}) const {
        return GetParam().fetch(url, std::move(stop));
    }
};

// Answers by path: the tests below each ask for one.
void site(RawConnection& c) {
    const std::string path = c.path();
    if (path == "/missing") {
        c.send(http_response("404 Not Found", "<html>no such page</html>"));
    } else if (path == "/cut") {
        // Promises 1000 bytes, sends 300, then ends the exchange.
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(300, 'x'));
    } else if (path == "/huge") {
        c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        // 0x10000 is 65536 bytes per chunk; 17 * 16 = 272 chunks make 17 MiB, and the loop quits
        // early once a send fails because the client closed.
        const std::string chunk = "10000\r\n" + std::string(0x10000, 'y') + "\r\n";
        for (int i = 0; i < 17 * 16 && c.send(chunk); ++i) {
        }
        c.send("0\r\n\r\n");
    } else if (path == "/to-file") {
        // A redirect to a non-HTTP scheme.
        c.send(http_response("302 Found", "moved", "Location: file:///etc/passwd\r\n"));
    } else if (path == "/to-page") {
        c.send(http_response("302 Found", "moved", "Location: /page\r\n"));
    } else if (path == "/page") {
        c.send(http_response("200 OK", "the page", "X-Final: yes\r\n"));
    } else if (path == "/loop") {
        // Redirects to itself without end.
        c.send(http_response("302 Found", "again", "Location: /loop\r\n"));
    } else if (path == "/stall") {
        c.stall();
    } else if (path == "/trickle") {
        // Never silent, never done: a byte every 50 ms until the peer gives up.
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        // Sending stops only when a write fails.
        while (c.send("x"))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// A 404 page still comes back as the body.
TEST_P(BothRoutines, ErrorPageIsReturned) {
    RawServer server(site);
    EXPECT_EQ(fetch(server.url("/missing")), "<html>no such page</html>");
}

TEST_P(BothRoutines, BrokenTransferKeepsWhatArrived) {
    RawServer server(site);
    EXPECT_EQ(fetch(server.url("/cut")), std::string(300, 'x'));
}

// The body is cut at max_body_bytes, and every byte being 'y' shows the kept bytes are the first
// ones.
TEST_P(BothRoutines, BodyOverTheCapKeepsItsFirstBytes) {
    RawServer server(site);
    const Bytes body = fetch(server.url("/huge"));
    EXPECT_EQ(body.size(), max_body_bytes);
    EXPECT_EQ(body.find_first_not_of('y'), std::string::npos);
}

// Following the redirect costs a second request.
TEST_P(BothRoutines, RedirectWithinHttpIsFollowed) {
    RawServer server(site);
    EXPECT_EQ(fetch(server.url("/to-page")), "the page");
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_P(BothRoutines, RedirectsToOtherSchemesOrEndlessOnesGiveNothing) {
    RawServer server(site);
    EXPECT_TRUE(fetch(server.url("/to-file")).empty());
    EXPECT_TRUE(fetch(server.url("/loop")).empty());
    // /to-file costs one request because the file URL is never fetched; /loop costs its first
    // request plus max_redirects more before giving up.
    EXPECT_EQ(server.requests().size(), 1u + 1u + max_redirects);
}

TEST_P(BothRoutines, OtherSchemesAndEmptyUrlsAreNotRequested) {
    for (const char* url : {"", "file:///etc/hostname", "ftp://127.0.0.1/", "http:///a"}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(fetch(url).empty());
    }
}

TEST_P(BothRoutines, ClosedPortGivesNothingQuickly) {
    const auto url = "http://127.0.0.1:" + std::to_string(test::closed_port()) + "/a.jpg";
    // Runs the fetch on its own thread, so a hang fails the test after 5 s rather than blocking
    // it.
    auto result = std::async(std::launch::async, [&] { return fetch(url); });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(result.get().empty());
}

TEST_P(BothRoutines, StopEndsAStalledTransfer) {
    RawServer server(site);
    std::stop_source stop;
    auto result = std::async(std::launch::async,
                             [&] { return fetch(server.url("/stall"), stop.get_token()); });
    // Waiting for the request ensures the stop lands mid-transfer, not before sending.
    ASSERT_TRUE(server.wait_for_requests(1, std::chrono::seconds(5)));
    stop.request_stop();
    // Far below the 18 s stall limit: only the stop can have ended it.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(result.get().empty());
}

// A stop requested before the call means the server never sees a request.
TEST_P(BothRoutines, StopRequestedBeforehandSendsNothing) {
    RawServer server(site);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(fetch(server.url("/page"), stop.get_token()).empty());
    EXPECT_TRUE(server.requests().empty());
}

// The routine names become the suffixes of the test names.
INSTANTIATE_TEST_SUITE_P(Http, BothRoutines,
                         ::testing::Values(Routine{"Request", &request_picture},
                                           Routine{"PageReader", &read_page}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what the result says ----------------------------------------------------------

TEST(Fetch, FailureKindsStatusAndBody) {
    RawServer server(site);
    const std::string closed = "http://127.0.0.1:" + std::to_string(test::closed_port()) + "/a.jpg";
    struct Case {
        std::string url;
        FetchFailure failure;
        int status;
        std::size_t body_size;
    };
    // Body sizes follow the scripted answers: "the page" is 8 bytes and the 404 page 25. The
    // redirect cases report the 302 status but drop its body "moved".
    const std::vector<Case> cases = {
        {server.url("/page"), FetchFailure::none, 200, 8},
        {server.url("/missing"), FetchFailure::none, 404, 25},
        {closed, FetchFailure::cannot_connect, 0, 0},
        {server.url("/cut"), FetchFailure::cut_short, 200, 300},
        {server.url("/huge"), FetchFailure::over_cap, 200, max_body_bytes},
        {"file:///etc/passwd", FetchFailure::url_refused, 0, 0},
        {server.url("/to-file"), FetchFailure::url_refused, 302, 0},
        {server.url("/loop"), FetchFailure::url_refused, 302, 0},
    };
    for (const auto& c : cases) {
        // Each case is checked against both routines.
        for (const FetchResult& result : {fetch_picture(c.url), fetch_page(c.url)}) {
            SCOPED_TRACE(c.url);
            EXPECT_EQ(result.failure, c.failure) << failure_name(result.failure);
            EXPECT_EQ(result.status, c.status);
            EXPECT_EQ(result.body.size(), c.body_size);
        }
    }
}

// A stop is reported as its own failure kind, with no body.
TEST(Fetch, StopIsReportedAsSuch) {
    RawServer server(site);
    std::stop_source stop;
    auto result = std::async(std::launch::async,
                             [&] { return fetch_page(server.url("/stall"), stop.get_token()); });
    ASSERT_TRUE(server.wait_for_requests(1, std::chrono::seconds(5)));
    stop.request_stop();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const FetchResult outcome = result.get();
    EXPECT_EQ(outcome.failure, FetchFailure::stopped);
    EXPECT_TRUE(outcome.body.empty());
}

// A trickle never falls silent: the deadline of its kind ends it, and what
// trickled in so far is not handed on.
TEST(Fetch, DeadlinesEndATrickleOfEitherKind) {
    using namespace std::chrono_literals;
    // Deadlines are shortened to keep the test quick, and the saved limits are put back at its
    // end.
    const TransferLimits saved = transfer_limits;
    transfer_limits.picture_deadline = 400ms;
    transfer_limits.page_deadline = 800ms;
    RawServer server(site);
    struct Case {
        const char* what;
        FetchResult (*fetch)(std::string_view, std::stop_token);
        std::chrono::milliseconds deadline;
    };
    for (const Case& c :
         {Case{"picture", &fetch_picture, 400ms}, Case{"page", &fetch_page, 800ms}}) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        auto result =
            std::async(std::launch::async, [&] { return c.fetch(server.url("/trickle"), {}); });
        ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
        const FetchResult outcome = result.get();
        // Elapsed time at least the deadline shows the transfer wasn't ended before it.
        EXPECT_GE(std::chrono::steady_clock::now() - start, c.deadline);
        EXPECT_EQ(outcome.failure, FetchFailure::too_slow) << failure_name(outcome.failure);
        // The status of the answer is still reported although its body is withheld.
        EXPECT_EQ(outcome.status, 200);
        EXPECT_TRUE(outcome.body.empty());
    }
    transfer_limits = saved;
}

// ---- kept-alive connections ---------------------------------------------------------

// Answers with the path it was asked for and keeps the connection, but stalls on /stall.
void kept_alive_site(RawConnection& c) {
    if (c.path() == "/stall") {
        c.stall();
        return;
    }
    // The body is the requested path, so each answer shows which request it served.
    c.send(test::keep_alive_response("200 OK", c.path()));
    // The connection stays open for the client to send its next request.
    c.keep_open();
}

// One page and then 18 pictures, 19 requests in all, must go over a single connection, so both
// routines draw on the same kept connections.
TEST(ConnectionReuse, PagesAndPicturesShareOneConnection) {
    RawServer server(kept_alive_site);
    EXPECT_EQ(fetch_page(server.url("/list")).body, "/list");
    for (int k = 1; k <= 18; ++k) {
        const std::string path = "/thumb" + std::to_string(k);
        EXPECT_EQ(fetch_picture(server.url(path)).body, path);
    }
    EXPECT_EQ(server.requests().size(), 19u);
    EXPECT_EQ(server.connections(), 1);
}

// Odd k fetches a picture, even k a page. Each fetch must still succeed while each opens a new
// connection, so finding a kept connection dead is never reported as a failure.
TEST(ConnectionReuse, ServerClosingIdleConnectionsCostsNoRequest) {
    // Answers as if it kept the connection, then drops it: every reuse finds a dead one.
    RawServer server(
        [](RawConnection& c) { c.send(test::keep_alive_response("200 OK", c.path())); });
    for (int k = 1; k <= 6; ++k) {
        const std::string path = "/p" + std::to_string(k);
        const FetchResult result =
            k % 2 ? fetch_picture(server.url(path)) : fetch_page(server.url(path));
        EXPECT_TRUE(result.ok()) << failure_name(result.failure);
        EXPECT_EQ(result.body, path);
    }
    EXPECT_EQ(server.connections(), 6);
}

TEST(ConnectionReuse, StopOnAReusedConnectionEndsItAndTheNextRequestWorks) {
    RawServer server(kept_alive_site);
    EXPECT_EQ(fetch_picture(server.url("/a")).body, "/a");

    std::stop_source stop;
    auto stalled = std::async(
        std::launch::async, [&] { return fetch_picture(server.url("/stall"), stop.get_token()); });
    ASSERT_TRUE(server.wait_for_requests(2, std::chrono::seconds(5)));
    // Only one connection so far, so the second request went out on the kept one.
    EXPECT_EQ(server.connections(), 1); // the stalled request went out on the kept connection
    stop.request_stop();
    ASSERT_EQ(stalled.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(stalled.get().failure, FetchFailure::stopped);

    EXPECT_EQ(fetch_picture(server.url("/b")).body, "/b");
    // The stopped connection isn't used again: /b opens a second one.
    EXPECT_EQ(server.connections(), 2);
}

// After a redirect, the header block holds only the final 200 answer, with no trace of the 302.
TEST(Request, RedirectedResponseHeadersAreTheFinalOnes) {
    RawServer server(site);
    std::string headers;
    EXPECT_EQ(request_body(picture_request(server.url("/to-page")), &headers), "the page");
    EXPECT_EQ(headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << headers;
    EXPECT_NE(headers.find("\r\nX-Final: yes\r\n"), std::string::npos) << headers;
    EXPECT_EQ(headers.find("302"), std::string::npos) << headers;
}

} // namespace
} // namespace lumikko
