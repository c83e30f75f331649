// The program's HTTP cache against the demo site: the ordinary site's pictures
// come from it and its pages are asked about; the hostile pages that try it get
// what RFC 9111 allows them and nothing more.

#include "net/http.h"
#include "net/http_cache.h"
#include "tools/demo-site/catalogue.h"
#include "tools/demo-site/demo_site.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace lumikko {
namespace {

class CacheOnTheDemoSite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        init_http_cache(dir.path().toStdString());
        ASSERT_GT(site.start(), 0);
    }
    void TearDown() override { close_http_cache(); }

    std::string url(const std::string& target) const { return site.origin() + target; }
    // Requests the site saw for the target.
    std::size_t asked(const std::string& target) const {
        std::size_t n = 0;
        for (const std::string& seen : site.request_log())
            n += seen == target ? 1 : 0;
        return n;
    }

    QTemporaryDir dir;
    demo::DemoSite site;
};

TEST_F(CacheOnTheDemoSite, PicturesComeFromItAndPagesAreAskedAbout) {
    const std::string picture = demo::thumbnail_path(demo::first_album_id);
    const std::string page = "/qqtouxiang/hot30//1";
    const FetchResult first_picture = fetch_picture(url(picture));
    const FetchResult first_page = fetch_page(url(page));
    const FetchResult second_picture = fetch_picture(url(picture));
    const FetchResult second_page = fetch_page(url(page));
    EXPECT_EQ(asked(picture), 1u);
    EXPECT_TRUE(second_picture.from_cache);
    EXPECT_FALSE(second_picture.revalidated);
    EXPECT_EQ(second_picture.body, first_picture.body);
    EXPECT_EQ(asked(page), 2u);
    EXPECT_TRUE(second_page.revalidated);
    EXPECT_EQ(second_page.body, first_page.body);
    // A reload asks about the picture too, and the 304 costs no body.
    const FetchResult reloaded = fetch_picture(url(picture), {}, CacheUse::revalidate);
    EXPECT_EQ(asked(picture), 2u);
    EXPECT_TRUE(reloaded.revalidated);
    EXPECT_EQ(reloaded.body, first_picture.body);
}

TEST_F(CacheOnTheDemoSite, HostilePagesGetNoMoreThanTheRulesAllow) {
    site.set_hostile(true);
    const auto page = [](int n) { return "/qqtouxiang/hot30//" + std::to_string(n); };
    const auto whole_list = [](const FetchResult& r) {
        return r.ok() && r.status == 200 && r.body.find("</html>") != std::string::npos;
    };

    // Ten years fresh by the site's word: kept until the user reloads.
    const FetchResult first = fetch_page(url(page(12)));
    const FetchResult again = fetch_page(url(page(12)));
    EXPECT_TRUE(again.from_cache);
    EXPECT_EQ(again.body, first.body);
    const FetchResult reloaded = fetch_page(url(page(12)), {}, CacheUse::revalidate);
    EXPECT_FALSE(reloaded.from_cache);
    EXPECT_NE(reloaded.body, first.body);
    EXPECT_TRUE(whole_list(reloaded));
    EXPECT_EQ(asked(page(12)), 2u);

    // Vary: * is never kept.
    for (int k = 0; k < 2; ++k)
        EXPECT_FALSE(fetch_page(url(page(13))).from_cache);
    EXPECT_EQ(asked(page(13)), 2u);

    // A 304 to a request that named no version is not taken for a page.
    const FetchResult fourteen = fetch_page(url(page(14)));
    EXPECT_TRUE(whole_list(fourteen));
    EXPECT_FALSE(fourteen.from_cache);
    EXPECT_EQ(asked(page(14)), 2u);

    // A 304 naming another ETag does not bring back the stored page.
    const FetchResult fifteen = fetch_page(url(page(15)));
    const FetchResult fifteen_again = fetch_page(url(page(15)));
    EXPECT_FALSE(fifteen_again.from_cache);
    EXPECT_EQ(fifteen_again.body, fifteen.body);
    EXPECT_TRUE(whole_list(fifteen_again));
    EXPECT_EQ(asked(page(15)), 3u);
}

} // namespace
} // namespace lumikko
