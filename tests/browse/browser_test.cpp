// The browsing model without a window: places and navigation as a table, the
// one check of a fetched picture, and the Browser's loads against the
// in-process demo site (the requests in order, the values handed back, stale
// loads dropped).

#include "browse/browser.h"
#include "browse/fetched_picture.h"
#include "browse/navigation.h"
#include "browse/places.h"
#include "net/http.h"
#include "net/origins.h"
#include "tests/support/qt_support.h"
#include "tools/demo-site/catalogue.h"
#include "tools/demo-site/demo_site.h"
#include "tools/demo-site/pictures.h"
#include "work/ui_thread.h"
#include "work/workers.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumikko {
namespace {

using test::wait_until;

// list_url builds every address on site_origin, so it is set before the table; each expected
// address below begins with it.
TEST(Places, PageAddressesAndNamesComeFromThePlace) {
    site_origin = "http://site.test";
    struct Case {
        ListPlace place;
        const char* url;
        const char* name;
    };
    // The word sits between the kind's path and the page number, leaving an empty segment when
    // there is none, as in hot30//1. A search word has every byte percent-encoded, letters too, so
    // "a b" becomes %61%20%62. A search's name is its label alone when the word is empty.
    const Case cases[] = {
        {{ListKind::hot, "", 1}, "http://site.test/qqtouxiang/hot30//1", "热门"},
        {{ListKind::tag, "森系", 3}, "http://site.test/qqtouxiang/t/%E6%A3%AE%E7%B3%BB/3", "森系"},
        {{ListKind::good, "", 2}, "http://site.test/qqtouxiang/good//2", "精选"},
        {{ListKind::search, "a b", 1}, "http://site.test/qqtouxiang/s/%61%20%62/1", "搜索 a b"},
        {{ListKind::search, "", 1}, "http://site.test/qqtouxiang/s//1", "搜索"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list_url(c.place), c.url);
        EXPECT_EQ(list_name(c.place), c.name);
    }
    // Page 2 of 3: the page address ends in _2.html instead of the bare album address, and both a
    // previous and a next page exist.
    const AlbumPlace album{"http://site.test/qqtouxiang/x/12345", "T", 2, 3};
    EXPECT_EQ(album_page_url(album), "http://site.test/qqtouxiang/x/12345_2.html");
    EXPECT_TRUE(album_has_previous(album));
    EXPECT_TRUE(album_has_next(album));
    // Last of three, the only page of one, and first of three: each lacks the neighbour asked
    // about.
    EXPECT_FALSE(album_has_next({"a", "", 3, 3}));
    EXPECT_FALSE(album_has_next({"a", "", 1, 1}));
    EXPECT_FALSE(album_has_previous({"a", "", 1, 3}));
}

TEST(Navigation, EachActLeadsFromAPlaceToTheNext) {
    const ListPlace hot2{ListKind::hot, "", 2};
    const AlbumPlace album2{"a", "T", 2, 3};
    struct Case {
        const char* what;
        Place at;
        Act act;
        std::optional<Place> to;
    };
    // An album opened from the grid loses its .html ending and has page count 0 until its page is
    // read, and page 0 becomes 1. The last two fields are the part within a long page and the part
    // count. A step back to an earlier page lands on last_part with count 0, since that page's
    // parts are not known yet. Forward walks a page's parts before the next page, which starts at
    // part 0 of 0.
    const Case cases[] = {
        {"a list button", hot2, ChooseList{ListKind::tag, "黑白"},
         ListPlace{ListKind::tag, "黑白", 1}},
        {"list forward", hot2, TurnPage{1}, ListPlace{ListKind::hot, "", 3}},
        {"list back", hot2, TurnPage{-1}, ListPlace{ListKind::hot, "", 1}},
        {"list back from page 1", ListPlace{}, TurnPage{-1}, std::nullopt},
        {"an album from the grid", hot2, OpenAlbum{"x/9.html", "九", 1},
         AlbumPlace{"x/9", "九", 1, 0}},
        {"an album at its page", album2, OpenAlbum{"y/8", "八", 4}, AlbumPlace{"y/8", "八", 4, 0}},
        {"an album at page 0", album2, OpenAlbum{"y/8", "", 0}, AlbumPlace{"y/8", "", 1, 0}},
        {"album forward", album2, TurnPage{1}, AlbumPlace{"a", "T", 3, 3}},
        {"album past its last page", AlbumPlace{"a", "T", 3, 3}, TurnPage{1}, std::nullopt},
        {"album back lands on the last slotful", album2, TurnPage{-1},
         AlbumPlace{"a", "T", 1, 3, last_part, 0}},
        {"album back from page 1", AlbumPlace{"a", "T", 1, 3}, TurnPage{-1}, std::nullopt},
        {"the rest of a long page first", AlbumPlace{"a", "T", 1, 2, 0, 2}, TurnPage{1},
         AlbumPlace{"a", "T", 1, 2, 1, 2}},
        {"then the next page", AlbumPlace{"a", "T", 1, 2, 1, 2}, TurnPage{1},
         AlbumPlace{"a", "T", 2, 2, 0, 0}},
        {"back within a long page", AlbumPlace{"a", "T", 1, 2, 1, 2}, TurnPage{-1},
         AlbumPlace{"a", "T", 1, 2, 0, 2}},
        {"the last slotful of the last page", AlbumPlace{"a", "T", 2, 2, 1, 2}, TurnPage{1},
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(navigate(c.at, c.act), c.to) << c.what;

    // The search button takes the box's text as typed; the others their own word.
    EXPECT_EQ(choose_list(*list_button(search_button), "猫").word, "猫");
    EXPECT_EQ(choose_list(*list_button("按钮7"), "猫").word, "黑白");
    EXPECT_EQ(list_button("按钮11")->kind, ListKind::good);
    EXPECT_EQ(list_button("漫画按钮6")->kind, ListKind::search);
    // A name no button has yields an empty result rather than a list.
    EXPECT_FALSE(list_button("按钮99"));
}

TEST(FetchedPicture, OnlyAWholePictureCounts) {
    // A real 4×4 red PNG encoded in the test, so the cases that use it whole hold bytes that
    // decode.
    const Bytes png = test::encode(test::filled(QSize(4, 4), Qt::red), "PNG");
    struct Case {
        const char* what;
        FetchResult fetched;
        PictureFault fault;
    };
    // Faults rank as the cases show. A reported transfer failure wins even with status 200 and
    // bytes that start like a picture. An error status such as 503 wins over a whole PNG. Only
    // with status 200 and no failure are the bytes themselves judged, and empty bytes fail as
    // format.
    const Case cases[] = {
        {"a picture", {png, 200, FetchFailure::none}, PictureFault::none},
        {"cut short", {png.substr(0, 20), 200, FetchFailure::cut_short}, PictureFault::transfer},
        {"refused", {{}, 0, FetchFailure::cannot_connect}, PictureFault::transfer},
        {"an error page that is a picture", {png, 503, FetchFailure::none}, PictureFault::status},
        {"a page, not a picture",
         {"<html>busy</html>", 200, FetchFailure::none},
         PictureFault::format},
        {"nothing", {{}, 200, FetchFailure::none}, PictureFault::format},
    };
    for (const Case& c : cases)
        EXPECT_EQ(picture_fault(c.fetched), c.fault) << c.what;
}

// One thing the browser told its watcher.
struct Told {
    View view;
    std::optional<LoadStage> stage; // none for a picture
    // Stays -1 for stage notices; picture notices carry the slot they fill.
    int slot = -1;
    // True only when the delivered picture decoded to a non-null image.
    bool image = false;
};

class BrowserLoads : public ::testing::Test {
protected:
    // The demo site must be listening, and site_origin pointed at it, before the HTTP client and
    // UI context are made and loads begin. start has to return a positive value or the test stops.
    void SetUp() override {
        ASSERT_GT(site.start(), 0);
        site_origin = site.origin();
        init_http();
        make_ui_context();
        // Both callbacks append to told in arrival order: one for each stage of a load, one for
        // each picture delivered into a slot.
        browser.watch(
            {[this](View view, LoadStage stage) {
                 told.push_back({view, stage});
             },
             [this](View view, const LoadedPicture& picture) {
                 told.push_back({view, std::nullopt, picture.slot, !picture.image.isNull()});
             }});
    }
    // Stopping the browser first keeps new loads from starting. Joining every worker and then
    // running posted events drains what they sent back, and only after that is the HTTP client
    // released.
    void TearDown() override {
        browser.stop();
        stop_and_join_all_workers();
        QCoreApplication::processEvents();
        release_http();
    }

    // True once the view has stopped loading and the newest notice is a finished stage; the result
    // is what wait_until returns, and callers assert on it.
    bool ended(View view) {
        return wait_until([&] {
            return !browser.loading(view) && !told.empty() &&
                   told.back().stage == LoadStage::finished;
        });
    }
    // Stage notices of one view in the order told, with picture notices left out.
    std::vector<LoadStage> stages(View view) const {
        std::vector<LoadStage> seen;
        for (const Told& t : told)
            if (t.view == view && t.stage)
                seen.push_back(*t.stage);
        return seen;
    }
    // Counts a view's picture notices whose image decoded; notices with a null image are not
    // counted.
    int pictures(View view) const {
        return static_cast<int>(std::count_if(told.begin(), told.end(), [view](const Told& t) {
            return t.view == view && !t.stage && t.image;
        }));
    }

    demo::DemoSite site;
    Browser browser{nullptr};
    // Filled by the watch callbacks and cleared by tests that want to check one load only.
    std::vector<Told> told;
};

TEST_F(BrowserLoads, AListPageThenItsThumbnailsInOrder) {
    // The test relies on the default ListRef naming the same list and page as the default
    // ListPlace given to the browser.
    const demo::ListRef hot;
    browser.set_list(ListPlace{});
    browser.reload(View::list);
    ASSERT_TRUE(ended(View::list));

    const std::vector<int> ids = demo::list_album_ids(hot, 1);
    ASSERT_EQ(ids.size(), 20u);
    ASSERT_EQ(browser.list_entries().size(), ids.size());
    // Expected requests: the list page first, then thumbnails only for the first grid_slots
    // entries, in page order. Entries beyond the grid are listed but never fetched.
    std::vector<std::string> expected{demo::list_path(hot, 1)};
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const ListEntry& entry = browser.list_entries()[k];
        EXPECT_EQ(entry.album_url, site.origin() + demo::album_path(demo::album(ids[k])));
        if (k < grid_slots)
            expected.push_back(demo::thumbnail_path(ids[k]));
    }
    // Equality with the whole log shows that no other request was made and that the order held.
    EXPECT_EQ(site.request_log(), expected);
    EXPECT_EQ(browser.thumbnails_shown(), grid_slots);
    EXPECT_EQ(pictures(View::list), grid_slots);
    EXPECT_EQ(stages(View::list),
              (std::vector{LoadStage::started, LoadStage::page_read, LoadStage::finished}));
    EXPECT_EQ(browser.list_page_load().items, 20);
    // A grid slot past the page's albums holds none.
    EXPECT_TRUE(browser.list_entry(21).album_url.empty());
}

TEST_F(BrowserLoads, AnAlbumOpensAtItsFirstPageAndPagesThroughEveryAvatar) {
    browser.reload(View::list);
    ASSERT_TRUE(ended(View::list));
    // The album first on page 1 of the default list; it needs at least two pages for the paging
    // below.
    const demo::Album album = demo::album(demo::list_album_ids({}, 1).front());
    ASSERT_GE(album.page_count(), 2);
    // Clearing the log and the notices leaves only the album's own load to check.
    site.clear_request_log();
    told.clear();

    // Slot 1 opens the first listed album, so grid slots count from 1.
    browser.open_listed_album(1);
    ASSERT_TRUE(ended(View::album));
    const AlbumPlace& at = browser.album_place();
    // The place keeps the album's address without .html.
    EXPECT_EQ(at.album_url + ".html", site.origin() + demo::album_path(album));
    EXPECT_EQ(at.album_page, 1);
    EXPECT_EQ(at.album_page_count, album.page_count());
    // Only the first avatar_slots images of page 1 are shown and fetched, or fewer if the page
    // holds fewer.
    const int shown = std::min(avatar_slots, album.images_per_page[0]);
    EXPECT_EQ(static_cast<int>(browser.album_picture_urls().size()), shown);
    std::vector<std::string> expected{demo::album_page_path(album, 1)};
    for (int k = 1; k <= shown; ++k)
        expected.push_back(demo::avatar_path(album.id, 1, k));
    EXPECT_EQ(site.request_log(), expected);
    EXPECT_EQ(pictures(View::album), shown);

    // 下一页 shows the rest of a long page first, then the next page.
    const int parts = (album.images_per_page[0] + avatar_slots - 1) / avatar_slots;
    EXPECT_EQ(at.album_part_count, parts);
    // Each forward step within page 1 asks for the album page again, then only that part's
    // avatars. With 10 slots and 25 images, part 1 fetches 11 to 20 and part 2 fetches 21 to 25.
    for (int part = 1; part < parts; ++part) {
        site.clear_request_log();
        ASSERT_TRUE(browser.act(View::album, TurnPage{1}));
        ASSERT_TRUE(ended(View::album));
        EXPECT_EQ(browser.album_place().album_page, 1);
        EXPECT_EQ(browser.album_place().album_part, part);
        const int last = std::min(album.images_per_page[0], (part + 1) * avatar_slots);
        std::vector<std::string> rest{demo::album_page_path(album, 1)};
        for (int k = part * avatar_slots + 1; k <= last; ++k)
            rest.push_back(demo::avatar_path(album.id, 1, k));
        EXPECT_EQ(site.request_log(), rest);
    }
    site.clear_request_log();
    // The step past the last part opens page 2 at part 0 and keeps the page count.
    ASSERT_TRUE(browser.act(View::album, TurnPage{1}));
    ASSERT_TRUE(ended(View::album));
    EXPECT_EQ(browser.album_place().album_page, 2);
    EXPECT_EQ(browser.album_place().album_part, 0);
    EXPECT_EQ(browser.album_place().album_page_count, album.page_count());
    EXPECT_EQ(site.request_log().front(), demo::album_page_path(album, 2));
    // Back from page 2 lands on page 1's last slotful, then walks back to its first.
    ASSERT_TRUE(browser.act(View::album, TurnPage{-1}));
    ASSERT_TRUE(ended(View::album));
    EXPECT_EQ(browser.album_place().album_page, 1);
    EXPECT_EQ(browser.album_place().album_part, parts - 1);
    // Another parts - 1 steps back reach part 0 of page 1.
    for (int part = parts - 1; part > 0; --part) {
        ASSERT_TRUE(browser.act(View::album, TurnPage{-1}));
        ASSERT_TRUE(ended(View::album));
    }
    EXPECT_EQ(browser.album_place().album_part, 0);
    // Back before the first page leads nowhere and loads nothing.
    EXPECT_FALSE(browser.act(View::album, TurnPage{-1}));
    EXPECT_FALSE(browser.loading(View::album));
}

TEST_F(BrowserLoads, ANewerLoadDropsEverythingOfTheOlder) {
    browser.set_list(ListPlace{});
    browser.reload(View::list);
    // Issued right after the reload, before the test waits, so this load replaces the first.
    ASSERT_TRUE(browser.act(View::list, TurnPage{1}));
    ASSERT_TRUE(ended(View::list));
    // The first load told its start and nothing more.
    EXPECT_EQ(stages(View::list), (std::vector{LoadStage::started, LoadStage::started,
                                               LoadStage::page_read, LoadStage::finished}));
    // The list now shows page 2, and its entries and pictures come from page 2 alone:
    // min(grid_slots, entries) pictures, none left from page 1.
    EXPECT_EQ(browser.list_place().list_page, 2);
    const std::vector<int> ids = demo::list_album_ids({}, 2);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(browser.list_entries().front().album_url,
              site.origin() + demo::album_path(demo::album(ids.front())));
    EXPECT_EQ(pictures(View::list), std::min<int>(grid_slots, static_cast<int>(ids.size())));

    // Stopped: nothing more arrives at all.
    told.clear();
    // Stop right after reload: even once every worker is joined and their posted events run, the
    // only notice is the start.
    browser.reload(View::list);
    browser.stop();
    stop_and_join_all_workers();
    QCoreApplication::processEvents();
    EXPECT_EQ(stages(View::list), std::vector{LoadStage::started});
    EXPECT_FALSE(browser.loading(View::list));
}

TEST_F(BrowserLoads, AGridSlotWithoutAnAlbumAsksNothingOfTheSite) {
    site.clear_request_log();
    // With no list read, slot 3 holds no album; the load still starts and ends, failing with
    // url_refused before any request reaches the site.
    browser.open_listed_album(3); // no list was read
    ASSERT_TRUE(ended(View::album));
    EXPECT_EQ(browser.album_page_load().failure, FetchFailure::url_refused);
    EXPECT_TRUE(site.request_log().empty());
}

} // namespace
} // namespace lumikko
