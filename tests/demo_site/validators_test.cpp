// What the demo site tells a client's cache: validators and lifetimes on its
// answers, a 304 to a request naming the version it holds, and the hostile pages
// that try a cache.

#include "tools/demo-site/catalogue.h"
#include "tools/demo-site/demo_site.h"
#include "tools/demo-site/hostile.h"
#include "tools/demo-site/validators.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

namespace lumikko::demo {
namespace {

// Holds the status, headers and body of one reply. status stays 0 when the request failed.
struct Reply {
    int status = 0;
    httplib::Headers headers;
    std::string body;

    // Returns an empty string for an absent header, so absent and empty compare the same in the
    // tests.
    std::string field(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// Opens a new client for each call and sends the `asked` headers. A failed request returns a Reply
// with status 0.
Reply get(const DemoSite& site, const std::string& target, const httplib::Headers& asked = {}) {
    httplib::Client client("127.0.0.1", site.port());
    client.set_read_timeout(30);
    const auto res = client.Get(target, asked);
    if (!res)
        return {};
    return {res->status, res->headers, res->body};
}

// The whole suite shares one ordinary site, with hostile left off.
class Validators : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        site = std::make_unique<DemoSite>();
        ASSERT_GT(site->start(), 0);
    }
    static void TearDownTestSuite() { site.reset(); }
    static inline std::unique_ptr<DemoSite> site;
};

// Pictures get max-age=86400 and a Last-Modified, pages get no-cache and none. Every answer's ETag
// must be entity_tag of its body.
TEST_F(Validators, PicturesStayFreshForADayAndPagesAreAskedAbout) {
    struct Case {
        std::string target;
        std::string cache_control;
        std::string last_modified;
    };
    const std::vector<Case> cases = {
        {thumbnail_path(first_album_id), "max-age=86400", std::string(pictures_modified)},
        {avatar_path(first_album_id, 1, 1), "max-age=86400", std::string(pictures_modified)},
        {"/qqtouxiang/hot30//1", "no-cache", ""},
        {"/qqtouxiang/good//2", "no-cache", ""},
        {album_path(album(first_album_id)), "no-cache", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const Reply whole = get(*site, c.target);
        ASSERT_EQ(whole.status, 200);
        EXPECT_EQ(whole.field("Cache-Control"), c.cache_control);
        EXPECT_EQ(whole.field("Last-Modified"), c.last_modified);
        const std::string tag = whole.field("ETag");
        EXPECT_EQ(tag, entity_tag(whole.body));
        // The body is the site's own, byte for byte.
        EXPECT_EQ(whole.body, answer(site->origin(), c.target, own_version).body);

        struct Ask {
            const char* name;
            httplib::Headers headers;
            int status;
        };
        // Each ask pairs conditional headers with the status they must draw. A weak tag in a list
        // still matches, and "*" matches any existing answer. A date alone gives 304 only where a
        // Last-Modified exists, and an ETag that does not match decides even when the date would
        // allow 304.
        const std::vector<Ask> asks = {
            {"its ETag", {{"If-None-Match", tag}}, 304},
            {"its ETag, weak, in a list", {{"If-None-Match", "\"x\", W/" + tag}}, 304},
            {"any", {{"If-None-Match", "*"}}, 304},
            {"another ETag", {{"If-None-Match", "\"x\""}}, 200},
            {"since after the change",
             {{"If-Modified-Since", "Tue, 02 Jan 2024 00:00:00 GMT"}},
             c.last_modified.empty() ? 200 : 304},
            {"since before the change",
             {{"If-Modified-Since", "Sun, 31 Dec 2023 00:00:00 GMT"}},
             200},
            {"an unreadable date", {{"If-Modified-Since", "yesterday"}}, 200},
            {"another ETag wins over the date",
             {{"If-None-Match", "\"x\""}, {"If-Modified-Since", "Tue, 02 Jan 2024 00:00:00 GMT"}},
             200},
        };
        for (const Ask& ask : asks) {
            SCOPED_TRACE(ask.name);
            const Reply reply = get(*site, c.target, ask.headers);
            EXPECT_EQ(reply.status, ask.status);
            EXPECT_EQ(reply.field("ETag"), tag);
            // A 304 has an empty body but still repeats the ETag and Cache-Control of the whole
            // answer.
            if (ask.status == 304) {
                EXPECT_TRUE(reply.body.empty());
                EXPECT_EQ(reply.field("Cache-Control"), c.cache_control);
            } else {
                EXPECT_EQ(reply.body, whole.body);
            }
        }
    }
}

TEST_F(Validators, ErrorsCarryNoValidators) {
    const Reply missing = get(*site, "/no/such/thing");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.field("ETag"), "");
    // "*" does not turn a 404 into a 304.
    EXPECT_EQ(get(*site, "/no/such/thing", {{"If-None-Match", "*"}}).status, 404);
}

TEST(HostileCacheTrials, EachTriesTheCacheItsOwnWay) {
    SiteOptions options;
    options.hostile = true;
    // The test uses its own hostile site, because set_hostile(false) at the end changes it.
    DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    const auto page = [](int n) { return "/qqtouxiang/hot30//" + std::to_string(n); };

    // Ten years fresh, yet different every time.
    const Reply first = get(site, page(12));
    const Reply second = get(site, page(12));
    // 315360000 is 3650 × 86400 seconds, yet the body counts its requests and changes each time.
    EXPECT_EQ(first.field("Cache-Control"), "max-age=315360000");
    EXPECT_NE(first.body, second.body);
    EXPECT_NE(first.field("ETag"), second.field("ETag"));
    EXPECT_NE(first.body.find("<p>第1次</p>"), std::string::npos);
    EXPECT_NE(second.body.find("<p>第2次</p>"), std::string::npos);

    const Reply any = get(site, page(13));
    EXPECT_EQ(any.status, 200);
    EXPECT_EQ(any.field("Vary"), "*");
    // Vary "*" comes with a one-day lifetime.
    EXPECT_EQ(any.field("Cache-Control"), "max-age=86400");

    // A 304 to every other request that names no version; a real one to one that does.
    const Reply unasked = get(site, page(14));
    // Across all requests to page 14 the status alternates, starting with 304: 304, 200, 304, 200,
    // 304. Only the 200s carry an ETag.
    EXPECT_EQ(unasked.status, 304);
    EXPECT_EQ(unasked.field("ETag"), "");
    const Reply page14 = get(site, page(14));
    EXPECT_EQ(page14.status, 200);
    EXPECT_EQ(get(site, page(14), {{"If-None-Match", page14.field("ETag")}}).status, 304);
    EXPECT_EQ(get(site, page(14)).status, 200);
    EXPECT_EQ(get(site, page(14)).status, 304);

    const Reply page15 = get(site, page(15));
    EXPECT_EQ(page15.status, 200);
    const Reply other = get(site, page(15), {{"If-None-Match", page15.field("ETag")}});
    EXPECT_EQ(other.status, 304);
    // The 304 for page 15 names "another" instead of the tag the client sent.
    EXPECT_EQ(other.field("ETag"), "\"another\"");

    // Each of them is a list page of real albums, with its pager.
    for (const auto& [number, reply] : std::vector<std::pair<int, const Reply*>>{
             {12, &first}, {13, &any}, {14, &page14}, {15, &page15}}) {
        EXPECT_NE(reply->body.find("<a href=\"" + page(number + 1) + "\""), std::string::npos);
        // Each of these pages links to the next page number and holds the first album thumbnail of
        // hot list page 2.
        EXPECT_NE(reply->body.find(thumbnail_path(list_album_ids({ListKind::hot, {}}, 2)[0])),
                  std::string::npos);
    }

    // The ordinary site has none of it.
    site.set_hostile(false);
    const Reply plain = get(site, page(12));
    // With hostile off, page 12 is no-cache and gives the same body on two requests.
    EXPECT_EQ(plain.field("Cache-Control"), "no-cache");
    EXPECT_EQ(plain.body, get(site, page(12)).body);
}

} // namespace
} // namespace lumikko::demo
