/*
 * Drives the HTTP cache end to end against a scripted local server and checks what each fetch
 * returns (body, from_cache, revalidated) against the requests the server logged. CacheTest opens
 * the cache in a fresh temporary folder in SetUp and closes it in TearDown; its RawServer answers
 * each path from a queue the test fills with serve. CappedCache reruns that fixture with a 64 KiB
 * cap to test eviction order. Clients instead spawns the separate cache client program, in
 * parallel or alone, against numbered_site, to test two processes sharing one folder and folders
 * that refuse writes.
 */
#include "net/http.h"
#include "net/http_cache.h"
#include "tests/net/raw_server.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumikko {
namespace {

namespace fs = std::filesystem;
using test::http_response;
using test::RawConnection;
using test::RawServer;

// Wall-clock seconds, because the Date, Expires and Last-Modified fields the tests send are judged
// by the cache against the real clock.
Seconds now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// gmtime_r reads the seconds as UTC, and the format gives the IMF date, e.g. t0 becomes "Tue, 14
// Nov 2023 22:13:20 GMT"; 64 bytes leave room for its 29 characters.
std::string http_date(Seconds when) {
    const std::time_t t = when;
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

// Each field passed in must end with its own CRLF; the final CRLF is the blank line that ends the
// head, so an empty argument gives a 304 carrying only Connection.
std::string not_modified(std::string_view fields) {
    return "HTTP/1.1 304 Not Modified\r\nConnection: close\r\n" + std::string(fields) + "\r\n";
}

// The site's answer after a change: a new tag, the body "two" and 600 seconds of freshness, so a
// second fetch returning "two" proves the stored "one" was bypassed or replaced.
const std::string changed =
    http_response("200 OK", "two", "ETag: \"v2\"\r\nCache-Control: max-age=600\r\n");

// Requiring CRLF on both sides makes only a whole header line match, never a prefix of a longer
// value.
bool has_line(const std::string& request, std::string_view line) {
    return request.find("\r\n" + std::string(line) + "\r\n") != std::string::npos;
}

// Any If-None-Match or If-Modified-Since line counts, whatever its value.
bool conditional(const std::string& request) {
    return request.find("\r\nIf-None-Match:") != std::string::npos ||
           request.find("\r\nIf-Modified-Since:") != std::string::npos;
}

// The error_code form does not throw: a missing folder or a failed step simply ends the list, so
// an absent folder reads as empty.
std::vector<fs::path> entries_in(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        found.push_back(it->path());
    return found;
}

// Sums only the files directly in the folder, which is where the entries are counted against the
// cap.
std::uint64_t bytes_in(const fs::path& folder) {
    std::uint64_t total = 0;
    for (const fs::path& path : entries_in(folder))
        total += fs::file_size(path);
    return total;
}

// A site whose answers the test scripts path by path: each request takes the next
// answer in the path's list, the last one repeating.
class CacheTest : public ::testing::Test {
protected:
    // The cap is only kept here; SetUp passes it to init_http_cache.
    explicit CacheTest(std::uint64_t cap = default_http_cache_cap)
        : cap_(cap) {}
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        init_http_cache(folder(), cap_);
    }
    void TearDown() override { close_http_cache(); }

    fs::path folder() const { return fs::path(dir.path().toStdString()) / "http"; }

    // The whole queue for the path is replaced, under the mutex because the server's thread reads
    // the script while answering.
    void serve(const std::string& path, std::deque<std::string> answers) {
        std::lock_guard lock(mutex);
        script[path] = std::move(answers);
    }
    std::size_t request_count() const { return server.requests().size(); }
    // from is clamped to the number of requests, so a start past the end yields an empty list
    // instead of a bad iterator.
    std::vector<std::string> requests_since(std::size_t from) const {
        const auto all = server.requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }

    QTemporaryDir dir;
    std::mutex mutex;
    std::map<std::string, std::deque<std::string>> script;
    // An unscripted path, or one given an empty queue, gets a 404 with the body "none"; indexing
    // the map adds an empty queue for an unknown path.
    RawServer server{[this](RawConnection& c) {
        std::string answer = http_response("404 Not Found", "none");
        {
            std::lock_guard lock(mutex);
            auto& answers = script[c.path()];
            if (!answers.empty()) {
                answer = answers.front();
                // The last answer is never popped, so it repeats for every later request to that
                // path.
                if (answers.size() > 1)
                    answers.pop_front();
            }
        }
        c.send(answer);
    }};

private:
    std::uint64_t cap_;
};

using Fetch = FetchResult (*)(std::string_view, std::stop_token, CacheUse);

// One row of the RFC 9111 table: the second fetch's expected traffic and result after a first
// fetch stored or refused the answer.
struct RuleCase {
    const char* name;
    std::string first;            // fields of the first answer, a 200 with the body "one"
    std::deque<std::string> then; // the site's answers after it
    CacheUse use;
    int asks;              // requests the second fetch makes
    std::string condition; // a line its first request carries; empty: no condition at all
    const char* body;
    bool from_cache;
    bool revalidated;
};

// The second fetch of a URL, after a first that the site answered with `first`.
TEST_F(CacheTest, Rfc9111Rules) {
    // Dates in these rows come from the real clock, since the cache compares them with the current
    // time.
    const Seconds now = now_seconds();
    const std::string date = "Date: " + http_date(now) + "\r\n";
    const std::string modified = http_date(now - 100);
    const auto if_none_match = [](std::string_view tag) {
        return "If-None-Match: \"" + std::string(tag) + "\"";
    };
    // A 304 that confirms "v1" and extends its freshness to 600 seconds.
    const std::string v1 = not_modified("ETag: \"v1\"\r\nCache-Control: max-age=600\r\n");
    const CacheUse normal = CacheUse::normal;
    const CacheUse reload = CacheUse::revalidate;
    // Traces: ten days since the last change gives a heuristic lifetime of a tenth, capped at a
    // day, so no request is made. A Date 50 seconds old with a change 50 seconds before it gives a
    // lifetime of 5 seconds and an age of at least 50, so it is asked about by If-Modified-Since.
    // A 304 naming "v9" or answering an unconditional request is not trusted, so a second,
    // unconditional request fetches "two".
    const std::vector<RuleCase> cases = {
        {"fresh by max-age",
         "Cache-Control: max-age=600\r\n",
         {changed},
         normal,
         0,
         "",
         "one",
         true,
         false},
        {"private is ours to keep",
         "Cache-Control: private, max-age=600\r\n",
         {changed},
         normal,
         0,
         "",
         "one",
         true,
         false},
        {"stale by its Age, asked by ETag",
         "Cache-Control: max-age=60\r\nAge: 120\r\nETag: \"v1\"\r\n",
         {v1},
         normal,
         1,
         if_none_match("v1"),
         "one",
         true,
         true},
        {"stale, asked by Last-Modified",
         "Cache-Control: max-age=0\r\nLast-Modified: " + modified + "\r\n",
         {not_modified("")},
         normal,
         1,
         "If-Modified-Since: " + modified,
         "one",
         true,
         true},
        {"stale and changed",
         "Cache-Control: max-age=0\r\nETag: \"v1\"\r\n",
         {changed},
         normal,
         1,
         if_none_match("v1"),
         "two",
         false,
         false},
        {"no-store is not kept",
         "Cache-Control: no-store, max-age=600\r\nETag: \"v1\"\r\n",
         {changed},
         normal,
         1,
         "",
         "two",
         false,
         false},
        {"no-cache is always asked about",
         "Cache-Control: no-cache, max-age=600\r\nETag: \"v1\"\r\n",
         {v1},
         normal,
         1,
         if_none_match("v1"),
         "one",
         true,
         true},
        {"must-revalidate while fresh",
         "Cache-Control: max-age=600, must-revalidate\r\n",
         {changed},
         normal,
         0,
         "",
         "one",
         true,
         false},
        {"must-revalidate when stale",
         "Cache-Control: max-age=0, must-revalidate\r\nETag: \"v1\"\r\n",
         {v1},
         normal,
         1,
         if_none_match("v1"),
         "one",
         true,
         true},
        {"Expires ahead",
         date + "Expires: " + http_date(now + 600) + "\r\n",
         {changed},
         normal,
         0,
         "",
         "one",
         true,
         false},
        {"Expires passed",
         date + "Expires: " + http_date(now - 600) + "\r\nETag: \"v1\"\r\n",
         {v1},
         normal,
         1,
         if_none_match("v1"),
         "one",
         true,
         true},
        {"Expires unreadable",
         "Expires: 0\r\nETag: \"v1\"\r\n",
         {v1},
         normal,
         1,
         if_none_match("v1"),
         "one",
         true,
         true},
        {"heuristic: changed ten days ago",
         date + "Last-Modified: " + http_date(now - 10 * 86400) + "\r\n",
         {changed},
         normal,
         0,
         "",
         "one",
         true,
         false},
        {"heuristic: changed a moment before it was sent",
         "Date: " + http_date(now - 50) + "\r\nLast-Modified: " + modified + "\r\n",
         {not_modified("")},
         normal,
         1,
         "If-Modified-Since: " + modified,
         "one",
         true,
         true},
        {"Age within max-age",
         "Cache-Control: max-age=600\r\nAge: 300\r\n",
         {changed},
         normal,
         0,
         "",
         "one",
         true,
         false},
        {"Vary on a field we send alike",
         "Cache-Control: max-age=600\r\nVary: Accept-Language\r\n",
         {changed},
         normal,
         0,
         "",
         "one",
         true,
         false},
        {"Vary: * is never kept",
         "Cache-Control: max-age=600\r\nVary: *\r\n",
         {changed},
         normal,
         1,
         "",
         "two",
         false,
         false},
        {"nothing to know it by", "", {changed}, normal, 1, "", "two", false, false},
        {"reload asks about a fresh one",
         "Cache-Control: max-age=600\r\nETag: \"v1\"\r\n",
         {v1},
         reload,
         1,
         if_none_match("v1"),
         "one",
         true,
         true},
        {"reload of a huge max-age gets the change",
         "Cache-Control: max-age=31536000\r\nETag: \"v1\"\r\n",
         {changed},
         reload,
         1,
         if_none_match("v1"),
         "two",
         false,
         false},
        {"reload without a validator fetches anew",
         "Cache-Control: max-age=600\r\n",
         {changed},
         reload,
         1,
         "",
         "two",
         false,
         false},
        {"a 304 naming another ETag is not trusted",
         "Cache-Control: max-age=0\r\nETag: \"v1\"\r\n",
         {not_modified("ETag: \"v9\"\r\n"), changed},
         normal,
         2,
         if_none_match("v1"),
         "two",
         false,
         false},
        {"a 304 to a request without a condition is not trusted",
         "Cache-Control: max-age=1\r\nAge: 5\r\n",
         {not_modified(""), changed},
         normal,
         2,
         "",
         "two",
         false,
         false},
    };
    // Both fetch routines run the whole table; the casts pick the overloads taking a stop token
    // and a CacheUse.
    const std::vector<std::pair<const char*, Fetch>> routines = {
        {"picture", static_cast<Fetch>(&fetch_picture)}, {"page", static_cast<Fetch>(&fetch_page)}};
    int n = 0;
    for (const auto& [routine, fetch] : routines) {
        for (const RuleCase& c : cases) {
            SCOPED_TRACE(std::string(routine) + ": " + c.name);
            // n keeps counting across both routines, so each row of each pass gets its own path
            // and never finds the other pass's entry.
            const std::string path = "/case" + std::to_string(++n);
            serve(path, {http_response("200 OK", "one", c.first)});
            const FetchResult first = fetch(server.url(path), {}, CacheUse::normal);
            EXPECT_EQ(first.body, "one");
            EXPECT_FALSE(first.from_cache);
            // The first answer is consumed before the site's later answers are scripted, so the
            // second fetch sees only c.then.
            serve(path, c.then);
            const std::size_t before = request_count();
            const FetchResult second = fetch(server.url(path), {}, c.use);
            const auto asked = requests_since(before);
            // ASSERT rather than EXPECT, since the checks below index asked[0] and asked[1].
            ASSERT_EQ(asked.size(), static_cast<std::size_t>(c.asks));
            if (c.asks > 0) {
                if (c.condition.empty())
                    EXPECT_FALSE(conditional(asked[0])) << asked[0];
                else
                    EXPECT_TRUE(has_line(asked[0], c.condition)) << asked[0];
            }
            // After an untrusted 304 the retry must go out without a condition.
            if (c.asks > 1) {
                EXPECT_FALSE(conditional(asked[1])) << asked[1];
            }
            EXPECT_TRUE(second.ok());
            EXPECT_EQ(second.status, 200);
            EXPECT_EQ(second.body, c.body);
            EXPECT_EQ(second.from_cache, c.from_cache);
            EXPECT_EQ(second.revalidated, c.revalidated);
        }
    }
}

TEST_F(CacheTest, A304RefreshesTheStoredHeadersButNotTheLength) {
    // The stored answer is stale at once (max-age=0), so the second fetch revalidates; the 304
    // then brings 600 seconds of freshness, a new X-Note and a Content-Length of 99.
    serve("/a", {http_response("200 OK", "one",
                               "Cache-Control: max-age=0\r\nETag: \"v1\"\r\nX-Note: old\r\n"),
                 not_modified("Cache-Control: max-age=600\r\nETag: \"v1\"\r\nX-Note: new\r\n"
                              "Content-Length: 99\r\n")});
    EXPECT_EQ(fetch_picture(server.url("/a")).body, "one");
    EXPECT_TRUE(fetch_picture(server.url("/a")).revalidated);
    const std::size_t before = request_count();
    std::string headers;
    FetchRequest request;
    request.url = server.url("/a");
    // The third argument receives the head as the cache now holds it, which the checks below read
    // as text.
    const FetchResult third = http_request(request, {}, &headers);
    EXPECT_EQ(request_count(), before) << "fresh again after the 304";
    EXPECT_EQ(third.body, "one");
    EXPECT_TRUE(third.from_cache);
    EXPECT_FALSE(third.revalidated);
    // The head starts with the stored 200 status line, carries the 304's X-Note without the old
    // one, and keeps the length of the three stored bytes rather than the 304's 99.
    EXPECT_EQ(headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << headers;
    EXPECT_NE(headers.find("\r\nX-Note: new\r\n"), std::string::npos) << headers;
    EXPECT_EQ(headers.find("old"), std::string::npos) << headers;
    EXPECT_NE(headers.find("\r\nContent-Length: 3\r\n"), std::string::npos) << headers;
}

TEST_F(CacheTest, VaryKeepsTheVariantOfTheRequestSent) {
    serve("/v", {http_response("200 OK", "one",
                               "Cache-Control: max-age=600\r\nVary: Accept-Language\r\n")});
    FetchRequest english;
    english.url = server.url("/v");
    english.extra_headers = "Accept-Language: en\r\n";
    EXPECT_EQ(http_request(english).body, "one");
    EXPECT_TRUE(http_request(english).from_cache);
    const std::size_t before = request_count();
    // fetch_picture's request does not match the stored variant's Accept-Language, so it misses
    // and goes to the site once.
    const FetchResult chinese = fetch_picture(server.url("/v"));
    EXPECT_FALSE(chinese.from_cache);
    EXPECT_EQ(request_count(), before + 1);
    // The answer fetched for that second variant is kept too, so repeating the same fetch hits.
    EXPECT_TRUE(fetch_picture(server.url("/v")).from_cache);
}

TEST_F(CacheTest, OnlyWholeDirectAnswersToAGetAreKept) {
    const std::string fresh = "Cache-Control: max-age=600\r\nETag: \"v1\"\r\n";
    serve("/missing", {http_response("404 Not Found", "gone", fresh)});
    serve("/moved", {http_response("302 Found", "", "Location: /target\r\n" + fresh)});
    serve("/target", {http_response("200 OK", "target", fresh)});
    // Content-Length promises 10 bytes but only "abc" follows before the connection closes.
    serve("/cut",
          {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n" + fresh + "\r\nabc"});
    serve("/form", {http_response("200 OK", "posted", fresh)});
    FetchRequest post;
    post.url = server.url("/form");
    post.method = "POST";
    post.post_data = "a=1";
    // A request carrying its own If-None-Match is answered for the caller, so its answer is not
    // stored.
    FetchRequest own_condition;
    own_condition.url = server.url("/target");
    own_condition.extra_headers = "If-None-Match: \"v0\"\r\n";
    struct Case {
        const char* name;
        std::function<FetchResult()> fetch;
    };
    const std::vector<Case> cases = {
        {"404", [&] { return fetch_picture(server.url("/missing")); }},
        {"redirect", [&] { return fetch_page(server.url("/moved")); }},
        {"cut short", [&] { return fetch_picture(server.url("/cut")); }},
        {"POST", [&] { return http_request(post); }},
        {"the caller's own condition", [&] { return http_request(own_condition); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first call would store the answer if it were allowed; the second shows it was not.
        c.fetch();
        const std::size_t before = request_count();
        EXPECT_FALSE(c.fetch().from_cache);
        // At least one request rather than exactly one, since the redirect case also goes on to
        // /target.
        EXPECT_GE(request_count(), before + 1);
    }
}

// Each way an entry file can go bad: the next fetch is a miss that goes to the
// site, and the entry is written anew.
TEST_F(CacheTest, BadEntriesAreMissesAndGo) {
    // Fresh but with no validator, so a bad entry can only be replaced by a full fetch, never
    // revalidated.
    const std::string fresh = "Cache-Control: max-age=600\r\n";
    serve("/other", {http_response("200 OK", "another body", fresh)});
    EXPECT_EQ(fetch_picture(server.url("/other")).body, "another body");
    // The folder was empty before this fetch, so its only entry belongs to /other; the "another
    // URL's entry" case copies it over.
    const fs::path other = entries_in(folder()).at(0);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
    };
    // Reads the whole file, lets the case edit the bytes, then writes them back over the file.
    const auto rewrite = [](const fs::path& path, const std::function<void(std::string&)>& edit) {
        std::string bytes;
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        edit(bytes);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    const std::vector<Case> cases = {
        {"a byte of the body flipped",
         [&](const fs::path& p) {
             // The file's last byte, which the case names as part of the body.
             rewrite(p, [](std::string& b) { b.back() = static_cast<char>(b.back() ^ 1); });
         }},
        {"a byte of the head flipped",
         [&](const fs::path& p) {
             rewrite(p, [](std::string& b) {
                 // The byte in the middle of the file, which the case names as part of the head.
                 b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 1);
             });
         }},
        {"cut short",
         [&](const fs::path& p) { rewrite(p, [](std::string& b) { b.resize(b.size() - 4); }); }},
        {"grown", [&](const fs::path& p) { rewrite(p, [](std::string& b) { b += "more"; }); }},
        {"empty", [&](const fs::path& p) { rewrite(p, [](std::string& b) { b.clear(); }); }},
        {"a length field huge",
         [&](const fs::path& p) {
             // Overwrites the eight bytes at offset 8 + 24 with 0xff, where the case's name places
             // a length field.
             rewrite(p, [](std::string& b) { b.replace(8 + 24, 8, std::string(8, '\xff')); });
         }},
        {"another URL's entry",
         [&](const fs::path& p) { fs::copy_file(other, p, fs::copy_options::overwrite_existing); }},
        {"a folder in its place",
         [&](const fs::path& p) {
             // A directory now has the entry's name, so the cache must both treat it as a miss and
             // write over it.
             fs::remove(p);
             fs::create_directory(p);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/bad" + std::to_string(++n);
        const std::string body = "the body of " + path;
        serve(path, {http_response("200 OK", body, fresh)});
        // Entry names are not known to the test, so the new entry is found as the path missing
        // from the earlier listing.
        const auto before_entries = entries_in(folder());
        EXPECT_EQ(fetch_picture(server.url(path)).body, body);
        fs::path entry;
        for (const fs::path& p : entries_in(folder()))
            if (std::find(before_entries.begin(), before_entries.end(), p) == before_entries.end())
                entry = p;
        ASSERT_FALSE(entry.empty());
        c.spoil(entry);
        const std::size_t before = request_count();
        const FetchResult again = fetch_picture(server.url(path));
        // Exactly one request: a spoiled entry is a plain miss, not an error and not a retry.
        EXPECT_EQ(request_count(), before + 1);
        EXPECT_EQ(again.body, body);
        EXPECT_FALSE(again.from_cache);
        // Holds for every case, the folder one included: the miss's answer replaced what was
        // there.
        EXPECT_TRUE(fetch_picture(server.url(path)).from_cache) << "written anew";
    }
}

TEST_F(CacheTest, ClearEmptiesTheFolder) {
    serve("/a", {http_response("200 OK", "one", "Cache-Control: max-age=600\r\n")});
    fetch_picture(server.url("/a"));
    EXPECT_TRUE(fetch_picture(server.url("/a")).from_cache);
    // After clearing, the folder holds no entry and the same URL misses.
    clear_http_cache();
    EXPECT_TRUE(entries_in(folder()).empty());
    EXPECT_FALSE(fetch_picture(server.url("/a")).from_cache);
}

TEST_F(CacheTest, OffMeansEveryRequestGoesOut) {
    serve("/a", {http_response("200 OK", "one", "Cache-Control: max-age=600\r\n")});
    // Closed before any fetch: the cache reports no folder, both fetches reach the site, and
    // nothing is written.
    close_http_cache();
    EXPECT_TRUE(http_cache_folder().empty());
    for (int k = 0; k < 2; ++k)
        EXPECT_FALSE(fetch_picture(server.url("/a")).from_cache);
    EXPECT_EQ(request_count(), 2u);
    EXPECT_TRUE(entries_in(folder()).empty());
}

TEST_F(CacheTest, AnswersOverTheLimitAreNotKept) {
    // A second cache object opened directly on the fixture's folder, to test the size limit
    // without the network.
    HttpCache cache(folder(), default_http_cache_cap);
    CacheEntry entry{"http://x/big",
                     "HTTP/1.1 200 OK\r\nCache-Control: max-age=600\r\n\r\n",
                     {},
                     Bytes(max_cached_body + 1, 'b'),
                     {now_seconds(), now_seconds()}};
    // One byte over max_cached_body: the write leaves nothing that read can find.
    cache.write(entry);
    EXPECT_FALSE(cache.read(entry.url));
    entry.body.resize(max_cached_body);
    // Exactly max_cached_body bytes is still within the limit and is kept whole.
    cache.write(entry);
    const auto stored = cache.read(entry.url);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->body.size(), max_cached_body);
}

// ---- the cap -------------------------------------------------------------------

class CappedCache : public CacheTest {
protected:
    // Passes the 64 KiB cap to CacheTest, which opens the cache with it in SetUp.
    CappedCache()
        : CacheTest(cap) {}
    static constexpr std::uint64_t cap = 64 * 1024;
};

// Eight answers of 8000 bytes each, fresh for 600 seconds; the folder is checked against the cap
// after every fetch.
TEST_F(CappedCache, LeastRecentlyUsedGoFirstAndTheFolderStaysUnderItsCap) {
    const auto url = [&](int k) { return server.url("/p" + std::to_string(k)); };
    for (int k = 0; k < 8; ++k)
        serve("/p" + std::to_string(k),
              {http_response("200 OK", std::string(8000, static_cast<char>('a' + k)),
                             "Cache-Control: max-age=600\r\n")});
    for (int k = 0; k < 6; ++k) {
        const auto before = entries_in(folder());
        fetch_picture(url(k));
        EXPECT_LE(bytes_in(folder()), cap);
        // Used k seconds after the first: the file clock's steps are coarser than
        // these fetches are apart.
        for (const fs::path& path : entries_in(folder()))
            if (std::find(before.begin(), before.end(), path) == before.end())
                fs::last_write_time(path, fs::file_time_type::clock::now() -
                                              std::chrono::seconds(100 - k));
    }
    // A hit must renew the entry's time of use, leaving /p1 as the oldest when /p6 and /p7 arrive.
    EXPECT_TRUE(fetch_picture(url(0)).from_cache); // used again: the newest now
    for (int k = 6; k < 8; ++k) {
        fetch_picture(url(k));
        EXPECT_LE(bytes_in(folder()), cap);
    }
    // Eight entries pass the cap; the one used longest ago went.
    EXPECT_EQ(entries_in(folder()).size(), 7u);
    // /p1 comes last: fetching it again stores it anew and may evict another entry, which must not
    // disturb the checks before it.
    for (const auto& [k, kept] :
         std::vector<std::pair<int, bool>>{{0, true}, {2, true}, {7, true}, {1, false}}) {
        SCOPED_TRACE(k);
        const FetchResult result = fetch_picture(url(k));
        EXPECT_EQ(result.from_cache, kept);
        EXPECT_EQ(result.body, std::string(8000, static_cast<char>('a' + k)));
    }
}

// ---- other programs on the folder, and a disk that refuses ---------------------

// Answers /n/<length> with the path repeated to that length, fresh for a while
// when the length is even, else to be asked about each time (and then a 304).
void numbered_site(RawConnection& c) {
    // The path's last number is the body length, e.g. "/n3/6003" gives 6003 bytes of "/n3/6003"
    // repeated and cut to length, the same body the client program expects.
    const std::string path = c.path();
    const std::size_t length = std::strtoul(path.c_str() + path.rfind('/') + 1, nullptr, 10);
    const std::string tag = "\"" + path + "\"";
    // Only an exact If-None-Match line with the path's own quoted tag gets the 304; any other
    // request gets the full body.
    if (c.request().find("\r\nIf-None-Match: " + tag + "\r\n") != std::string::npos) {
        c.send(not_modified("ETag: " + tag + "\r\n"));
        return;
    }
    std::string body;
    while (body.size() < length)
        body += path;
    body.resize(length);
    // An odd length gives max-age=0, so every later fetch of it is a revalidation ending in a 304;
    // an even length stays fresh for 600 seconds.
    c.send(http_response("200 OK", body,
                         "ETag: " + tag +
                             "\r\nCache-Control: max-age=" + (length % 2 ? "0" : "600") + "\r\n"));
}

struct ClientRun {
    // Stays -1 also when the program could not be spawned or ended by a signal.
    int status = -1; // the exit status; -1 when it did not end by itself in time
    std::string out;
    std::string err;
};

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The search restarts one character after each match, so overlapping matches are counted too.
std::size_t occurrences(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class Clients : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    fs::path base() const { return fs::path(dir.path().toStdString()); }

    // Rounds over the URLs numbered first..first+count-1.
    std::vector<std::string> arguments(const fs::path& folder, std::uint64_t cap, int rounds,
                                       int count, int length,
                                       const std::vector<std::string>& options = {},
                                       int first = 0) const {
        // The order the client program takes: folder, cap, rounds, then options, then the URLs.
        std::vector<std::string> list = {folder.string(), std::to_string(cap),
                                         std::to_string(rounds)};
        list.insert(list.end(), options.begin(), options.end());
        for (int k = first; k < first + count; ++k)
            list.push_back(server.url("/n" + std::to_string(k) + "/" + std::to_string(length + k)));
        return list;
    }

    // Runs the client programs at once and waits (bounded) for them all. posix_spawn,
    // not fork: ThreadSanitizer cannot follow a fork of a process with threads.
    std::vector<ClientRun> run(const std::vector<std::vector<std::string>>& argument_lists) {
        std::vector<pid_t> pids;
        for (std::size_t i = 0; i < argument_lists.size(); ++i) {
            // The program's path is both what is spawned and its argv[0].
            std::vector<std::string> words = {CACHE_CLIENT};
            words.insert(words.end(), argument_lists[i].begin(), argument_lists[i].end());
            std::vector<char*> argv;
            argv.reserve(words.size() + 1);
            // The pointers point into words, which outlives the posix_spawn call below.
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            const std::string out = (base() / ("out" + std::to_string(i))).string();
            const std::string err = (base() / ("err" + std::to_string(i))).string();
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            // Each child's standard output and error go to files out<i> and err<i> in the
            // temporary folder, truncated first, and are read back once it ends.
            posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
            posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
            pid_t pid = -1;
            // A failed spawn leaves pid at -1, so the wait loop below skips it and its status
            // stays -1.
            if (posix_spawn(&pid, CACHE_CLIENT, &actions, nullptr, argv.data(), environ) != 0)
                pid = -1;
            posix_spawn_file_actions_destroy(&actions);
            pids.push_back(pid);
        }
        std::vector<ClientRun> runs;
        // One two-minute deadline for all the children together, not one for each.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        for (std::size_t i = 0; i < pids.size(); ++i) {
            ClientRun result;
            int status = 0;
            while (pids[i] > 0) {
                // Polled with WNOHANG every 10 ms, so the deadline can be enforced.
                const pid_t done = ::waitpid(pids[i], &status, WNOHANG);
                if (done == pids[i]) {
                    if (WIFEXITED(status))
                        result.status = WEXITSTATUS(status);
                    break;
                }
                // On a waitpid error or past the deadline the child is killed and reaped, so none
                // outlives the test, and its status stays -1.
                if (done < 0 || std::chrono::steady_clock::now() > until) {
                    ::kill(pids[i], SIGKILL);
                    ::waitpid(pids[i], &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            result.out = file_text(base() / ("out" + std::to_string(i)));
            result.err = file_text(base() / ("err" + std::to_string(i)));
            runs.push_back(result);
        }
        return runs;
    }

    QTemporaryDir dir;
    // Each test gets its own numbered site, so request counts start at zero.
    RawServer server{numbered_site};
};

TEST_F(Clients, TwoProgramsShareOneFolder) {
    const fs::path folder = base() / "http";
    // The client runs below use URLs of 6000 + k bytes for k from 0 to 39, four rounds each.
    constexpr std::uint64_t cap = 96 * 1024;
    // Forty answers of about 6 KiB in a folder that holds about fifteen: both
    // programs evict all the time, each removing files the other is reading.
    const auto runs =
        run({arguments(folder, cap, 4, 40, 6000), arguments(folder, cap, 4, 40, 6000)});
    for (const ClientRun& r : runs) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
    // With both programs done, the folder is within its cap and holds only files ending in
    // ".entry".
    EXPECT_LE(bytes_in(folder), cap);
    for (const fs::path& path : entries_in(folder))
        EXPECT_TRUE(path.extension() == ".entry") << path;
    // And the answers they used last are good for a third.
    const auto third = run({arguments(folder, cap, 1, 5, 6000, {}, 35)});
    EXPECT_EQ(third.at(0).status, 0) << third.at(0).err;
    EXPECT_NE(third.at(0).out, "0 from the cache\n");
}

// A disk that refuses writes, read-only or full: every answer comes from the site,
// and the log says so once.
TEST_F(Clients, ADiskThatRefusesTurnsTheCacheOffWithOneLine) {
    const fs::path read_only = base() / "read-only";
    fs::create_directory(read_only);
    // The client drops root's rights for this folder to refuse it; it must reach it.
    fs::permissions(base(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    // No write bit for anyone, so once the client runs as another user it cannot create entries
    // there.
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    struct Case {
        const char* name;
        fs::path folder;
        std::vector<std::string> options;
    };
    // "full" limits each file to 3000 bytes, below every 6000-plus-byte body; "not a folder"
    // points at a regular file.
    const std::vector<Case> cases = {
        {"read-only", read_only, {"--as-nobody"}},
        {"full", base() / "full", {"--file-size-limit=3000"}},
        {"not a folder", base() / "http-file", {}},
    };
    // Written before the loop, so the "not a folder" case finds a file at its folder's path.
    std::ofstream(base() / "http-file") << "a file where the folder should be";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = server.requests().size();
        const auto runs = run({arguments(c.folder, default_http_cache_cap, 3, 4, 6000, c.options)});
        EXPECT_EQ(runs.at(0).status, 0) << runs.at(0).err;
        EXPECT_EQ(runs.at(0).out, "0 from the cache\n");
        // Three rounds of four URLs: all twelve fetches reach the site, even the even-length ones
        // that would otherwise be fresh hits.
        EXPECT_EQ(server.requests().size(), before + 12);
        EXPECT_EQ(occurrences(runs.at(0).err, "the HTTP cache is off"), 1u) << runs.at(0).err;
        // A single newline in the whole error output means the one line naming the cache as off is
        // all the program logged.
        EXPECT_EQ(occurrences(runs.at(0).err, "\n"), 1u) << runs.at(0).err;
        // Skipped for "not a folder", whose path is a file; the other two folders must be left
        // with no entries.
        if (fs::is_directory(c.folder)) {
            EXPECT_TRUE(entries_in(c.folder).empty());
        }
    }
}

} // namespace
} // namespace lumikko
