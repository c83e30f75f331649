/*
 * Checks the pure HTTP caching rules one function at a time: reading a response head,
 * Cache-Control directives, HTTP dates, whether an answer may be stored, its lifetime, age and
 * freshness, the condition lines of a request, how a 304 validates and merges into a stored head,
 * and Vary names. Most tests walk a table of cases under SCOPED_TRACE, so a failure names its row.
 * Heads are built by head_of from a status line and field lines, and times are whole seconds
 * around t0.
 */
#include "net/cache_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumikko {
namespace {

constexpr Seconds t0 = 1'700'000'000; // when the answer arrived
// 2023-11-14 22:13:20 GMT, the same moment as an HTTP date.
constexpr std::string_view t0_date = "Tue, 14 Nov 2023 22:13:20 GMT";

// The fields get one CRLF after them and no blank line, so the parser must take the end of the
// text as the end of the head; with empty fields the text is the status line followed by a blank
// line.
ResponseHead head_of(std::string_view fields, std::string_view status = "HTTP/1.1 200 OK") {
    return parse_response_head(std::string(status) + "\r\n" + std::string(fields) + "\r\n");
}

TEST(CacheRules, HeadIsReadAsSent) {
    // The continuation line "\ttwo" folds into the field before it, the two Cache-Control lines
    // join with ", " whatever their case, and the line without a colon is dropped. Everything
    // after the blank line is ignored.
    const ResponseHead head = parse_response_head("HTTP/1.1 200 Fine\r\n"
                                                  "Cache-Control: max-age=5\r\n"
                                                  "X-Folded: one\r\n"
                                                  "\ttwo\r\n"
                                                  "cache-control:  private \r\n"
                                                  "no colon here\r\n"
                                                  "\r\n"
                                                  "Body: not a field\r\n");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.status_line, "HTTP/1.1 200 Fine");
    EXPECT_EQ(head.value("CACHE-CONTROL"), "max-age=5, private");
    EXPECT_EQ(head.value("x-folded"), "one two");
    EXPECT_FALSE(head.has("Body"));
    // Formatting keeps each line's own name, case and order, but with its value folded and
    // trimmed, so " private " comes back as "private".
    EXPECT_EQ(format_response_head(head), "HTTP/1.1 200 Fine\r\nCache-Control: max-age=5\r\n"
                                          "X-Folded: one two\r\ncache-control: private\r\n\r\n");
    // Bare LF line ends are accepted as well as CRLF.
    EXPECT_EQ(parse_response_head("HTTP/1.1 304 Not Modified\n\n").status, 304);
    // Status 0 stands for a head with no readable status line, whether the text is empty or not.
    EXPECT_EQ(parse_response_head("").status, 0);
    EXPECT_EQ(parse_response_head("garbage").status, 0);
}

TEST(CacheRules, CacheControlDirectives) {
    struct Case {
        const char* value;
        std::optional<Seconds> max_age;
        bool no_store, no_cache, must_revalidate;
    };
    // An unreadable, empty or negative max-age, or two that disagree, gives 0 (stale) rather than
    // no max-age. A too-large number is capped at 2147483648. A no-cache with a field list still
    // counts as no-cache, empty list members are skipped, and s-maxage and public leave every
    // field unset.
    const std::vector<Case> cases = {
        {"", std::nullopt, false, false, false},
        {"max-age=60", 60, false, false, false},
        {"MAX-AGE=\"60\", Private", 60, false, false, false},
        {"max-age=abc", 0, false, false, false},
        {"max-age=", 0, false, false, false},
        {"max-age=-5", 0, false, false, false},
        {"max-age=60, max-age=60", 60, false, false, false},
        {"max-age=60, max-age=3600", 0, false, false, false},
        {"max-age=99999999999999999999", 2147483648, false, false, false},
        {"no-store", std::nullopt, true, false, false},
        {"no-cache=\"Set-Cookie, X-A\", must-revalidate", std::nullopt, false, true, true},
        {" , no-cache ,, ", std::nullopt, false, true, false},
        {"s-maxage=600, public", std::nullopt, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const CacheControl control = parse_cache_control(c.value);
        EXPECT_EQ(control.max_age, c.max_age);
        EXPECT_EQ(control.no_store, c.no_store);
        EXPECT_EQ(control.no_cache, c.no_cache);
        EXPECT_EQ(control.must_revalidate, c.must_revalidate);
    }
}

// The three forms are the IMF date, the two-digit-year form with a full day name, and the asctime
// form; all name the same second.
TEST(CacheRules, HttpDatesInEachForm) {
    EXPECT_EQ(parse_http_date(t0_date), t0);
    EXPECT_EQ(parse_http_date("Tuesday, 14-Nov-23 22:13:20 GMT"), t0);
    EXPECT_EQ(parse_http_date("Tue Nov 14 22:13:20 2023"), t0);
    EXPECT_EQ(parse_http_date("0"), std::nullopt);
    EXPECT_EQ(parse_http_date(""), std::nullopt);
    EXPECT_EQ(parse_http_date("yesterday"), std::nullopt);
}

TEST(CacheRules, WhatIsStored) {
    struct Case {
        const char* status;
        const char* fields;
        NotStored expected;
    };
    // An answer is kept when it has a lifetime or a validator: any of max-age, ETag, Last-Modified
    // or Expires suffices, and private or no-cache do not stop it. With none, or with only
    // max-age=0, it is useless. no-store wins over max-age, a "*" in any Vary entry refuses it,
    // and the 404, 206 and 304 rows are refused by status.
    const std::vector<Case> cases = {
        {"HTTP/1.1 200 OK", "Cache-Control: max-age=60", NotStored::none},
        {"HTTP/1.1 200 OK", "ETag: \"a\"", NotStored::none},
        {"HTTP/1.1 200 OK", "Last-Modified: Tue, 14 Nov 2023 22:13:20 GMT", NotStored::none},
        {"HTTP/1.1 200 OK", "Expires: Tue, 14 Nov 2023 22:13:20 GMT", NotStored::none},
        {"HTTP/1.1 200 OK", "Cache-Control: private, max-age=60", NotStored::none},
        {"HTTP/1.1 200 OK", "Cache-Control: no-cache\r\nETag: \"a\"", NotStored::none},
        {"HTTP/1.1 200 OK", "", NotStored::useless},
        {"HTTP/1.1 200 OK", "Cache-Control: max-age=0", NotStored::useless},
        {"HTTP/1.1 200 OK", "Cache-Control: max-age=60, no-store", NotStored::no_store},
        {"HTTP/1.1 200 OK", "ETag: \"a\"\r\nVary: Accept, *", NotStored::vary_any},
        {"HTTP/1.1 200 OK", "ETag: \"a\"\r\nVary: Accept-Language", NotStored::none},
        {"HTTP/1.1 404 Not Found", "Cache-Control: max-age=60", NotStored::status},
        {"HTTP/1.1 206 Partial Content", "Cache-Control: max-age=60", NotStored::status},
        {"HTTP/1.1 304 Not Modified", "ETag: \"a\"", NotStored::status},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " / " + c.fields);
        EXPECT_EQ(may_store(head_of(c.fields, c.status)), c.expected);
    }
}

// Lifetime, age and freshness together, the answer having arrived at t0.
TEST(CacheRules, FreshnessAndAge) {
    // Each row checks lifetime, age and usability together. Traces: with Age 50 and the answer
    // arriving 20 seconds after the exchange's first time, the age at t0 is 50 + 20 = 70. A Date
    // one minute before t0 gives age 60. Expires an hour after Date gives lifetime 3600.
    // Last-Modified 600 seconds before Date gives a heuristic lifetime of 600 / 10 = 60, while a
    // change in the year 2000 is capped at max_heuristic_lifetime and a Last-Modified after Date
    // gives 0.
    const std::string date = "Date: " + std::string(t0_date) + "\r\n";
    struct Case {
        std::string fields;
        Exchange exchange;
        Seconds now;
        Seconds lifetime;
        Seconds age;
        bool usable;
    };
    // Both times at t0 mean the exchange took no time, so only Age, Date and the clock make the
    // answer older.
    const Exchange plain{t0, t0};
    const std::vector<Case> cases = {
        {date + "Cache-Control: max-age=60", plain, t0 + 59, 60, 59, true},
        {date + "Cache-Control: max-age=60", plain, t0 + 60, 60, 60, false},
        // The Age the answer came with counts, and so does the time it took to come.
        {date + "Cache-Control: max-age=60\r\nAge: 50", plain, t0 + 5, 60, 55, true},
        {date + "Cache-Control: max-age=60\r\nAge: 50", {t0 - 20, t0}, t0, 60, 70, false},
        {date + "Cache-Control: max-age=60\r\nAge: nonsense", plain, t0, 60, 0, true},
        // A Date in the past makes it older; one in the future does not make it younger.
        {"Date: Tue, 14 Nov 2023 22:12:20 GMT\r\nCache-Control: max-age=100", plain, t0, 100, 60,
         true},
        {"Date: Tue, 14 Nov 2023 22:23:20 GMT\r\nCache-Control: max-age=100", plain, t0, 100, 0,
         true},
        // max-age wins over Expires; Expires counts from Date; a bad Expires has expired.
        {date + "Cache-Control: max-age=10\r\nExpires: Tue, 14 Nov 2023 23:13:20 GMT", plain, t0,
         10, 0, true},
        {date + "Expires: Tue, 14 Nov 2023 23:13:20 GMT", plain, t0 + 100, 3600, 100, true},
        {date + "Expires: Tue, 14 Nov 2023 21:13:20 GMT", plain, t0, 0, 0, false},
        {date + "Expires: 0", plain, t0, 0, 0, false},
        // Heuristic: a tenth of the time since the last change, at most a day, only
        // without a lifetime of the answer's own.
        {date + "Last-Modified: Tue, 14 Nov 2023 22:03:20 GMT", plain, t0 + 59, 60, 59, true},
        {date + "Last-Modified: Tue, 14 Nov 2023 22:03:20 GMT", plain, t0 + 60, 60, 60, false},
        {date + "Last-Modified: Tue, 14 Nov 2000 22:03:20 GMT", plain, t0 + 3600,
         max_heuristic_lifetime, 3600, true},
        {date + "Last-Modified: Tue, 14 Nov 2000 22:03:20 GMT\r\nCache-Control: max-age=0", plain,
         t0, 0, 0, false},
        {date + "Last-Modified: Tue, 14 Nov 2023 23:03:20 GMT", plain, t0, 0, 0, false},
        {date + "ETag: \"a\"", plain, t0, 0, 0, false},
        // no-cache: fresh or not, it is asked about first.
        {date + "Cache-Control: max-age=600, no-cache", plain, t0, 600, 0, false},
        {date + "Cache-Control: max-age=600, must-revalidate", plain, t0, 600, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields + " at +" + std::to_string(c.now - t0));
        const ResponseHead head = head_of(c.fields);
        // The lifetime depends on the response time only; age and usability also take the moment
        // of asking.
        EXPECT_EQ(freshness_lifetime(head, c.exchange.response_time), c.lifetime);
        EXPECT_EQ(current_age(head, c.exchange, c.now), c.age);
        EXPECT_EQ(usable_without_asking(head, c.exchange, c.now), c.usable);
    }
}

TEST(CacheRules, ConditionsAndWhatA304Speaks) {
    // A weak tag is copied into If-None-Match with its W/ prefix, and the ETag line comes before
    // the If-Modified-Since line.
    const ResponseHead both = head_of("ETag: W/\"v1\"\r\nLast-Modified: " + std::string(t0_date));
    EXPECT_EQ(conditional_lines(both),
              "If-None-Match: W/\"v1\"\r\nIf-Modified-Since: " + std::string(t0_date) + "\r\n");
    // A head with no ETag and no Last-Modified yields no condition lines at all.
    EXPECT_EQ(conditional_lines(head_of("Cache-Control: max-age=5")), "");

    struct Case {
        const char* stored;
        const char* answer;
        bool validates;
    };
    // Tags compare weakly, so W/"v1" confirms "v1". A 304 that names a tag the stored head lacks
    // does not confirm, one with no validator does, and Last-Modified compares as a moment, so
    // another date form of the same second matches while one second later does not.
    const std::vector<Case> cases = {
        {"ETag: \"v1\"", "ETag: \"v1\"", true},
        {"ETag: \"v1\"", "ETag: W/\"v1\"", true},
        {"ETag: \"v1\"", "ETag: \"v2\"", false},
        {"Last-Modified: Tue, 14 Nov 2023 22:13:20 GMT", "ETag: \"v1\"", false},
        {"ETag: \"v1\"", "Cache-Control: max-age=60", true},
        {"Last-Modified: Tue, 14 Nov 2023 22:13:20 GMT",
         "Last-Modified: Tuesday, 14-Nov-23 22:13:20 GMT", true},
        {"Last-Modified: Tue, 14 Nov 2023 22:13:20 GMT",
         "Last-Modified: Tue, 14 Nov 2023 22:13:21 GMT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.answer);
        EXPECT_EQ(validates(head_of(c.stored), head_of(c.answer, "HTTP/1.1 304 Not Modified")),
                  c.validates);
    }
}

// The 304 refreshes the stored head except for the fields that describe the body: Content-Length
// and Content-Encoding keep the stored values although the 304 sends others.
TEST(CacheRules, A304UpdatesAllButWhatDescribesTheBody) {
    const ResponseHead stored = head_of("Content-Length: 3\r\nContent-Type: image/png\r\n"
                                        "Cache-Control: max-age=0\r\nX-Note: a\r\nX-Note: b\r\n"
                                        "ETag: \"v1\"\r\nContent-Encoding: identity");
    const ResponseHead answer =
        head_of("Content-Length: 0\r\nCache-Control: max-age=600\r\nx-note: c\r\n"
                "Connection: close\r\nContent-Encoding: gzip\r\nETag: \"v1\"\r\nDate: " +
                    std::string(t0_date),
                "HTTP/1.1 304 Not Modified");
    // The status line stays the stored 200. Both stored X-Note lines give way to the 304's single
    // line despite its lower-case name, Date is taken from the 304, and Connection is not carried
    // into the stored head.
    const ResponseHead updated = updated_head(stored, answer);
    EXPECT_EQ(updated.status_line, "HTTP/1.1 200 OK");
    EXPECT_EQ(updated.value("Content-Length"), "3");
    EXPECT_EQ(updated.value("Content-Encoding"), "identity");
    EXPECT_EQ(updated.value("Content-Type"), "image/png");
    EXPECT_EQ(updated.value("Cache-Control"), "max-age=600");
    EXPECT_EQ(updated.value("X-Note"), "c");
    EXPECT_EQ(updated.value("Date"), t0_date);
    EXPECT_FALSE(updated.has("Connection"));

    // The stored Age spoke of the first exchange; a 304's own replaces it.
    const ResponseHead aged = head_of("Cache-Control: max-age=60\r\nAge: 120");
    EXPECT_FALSE(updated_head(aged, head_of("", "HTTP/1.1 304 Not Modified")).has("Age"));
    EXPECT_EQ(updated_head(aged, head_of("Age: 5", "HTTP/1.1 304 Not Modified")).value("Age"), "5");
}

TEST(CacheRules, VaryNames) {
    // Names from every Vary line are lower-cased and listed in order; "*" is kept as given, and no
    // Vary gives an empty list.
    EXPECT_EQ(vary_names(head_of("Vary: Accept-Language, REFERER\r\nvary: accept")),
              (std::vector<std::string>{"accept-language", "referer", "accept"}));
    EXPECT_EQ(vary_names(head_of("Vary: *")), std::vector<std::string>{"*"});
    EXPECT_TRUE(vary_names(head_of("")).empty());
}

} // namespace
} // namespace lumikko
