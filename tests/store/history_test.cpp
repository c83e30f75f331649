/*
 * Tests History, which keeps recent albums, searches and saved pictures in the same database as
 * the favourites. The tests cover newest-first order in pages of eighteen, moving a reopened album
 * to the front, the bound on each list, and searches kept as typed. They also cover telling saved
 * pictures apart by address and by bytes, clearing each list alone, private runs that write
 * nothing, a database never opened, and writes refused by FailingDisk. The fixture's everything()
 * condenses the whole history into one string, so a test can prove that a change left the history
 * as it was.
 */
#include "failing_disk.h"
#include "store/favourites.h"
#include "store/history.h"
#include "store_files.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace lumikko {
namespace {

// Album n's URL, title and thumbnail all carry n; page defaults to 1.
RecentAlbum album(int n, int page = 1) {
    return {"http://site.test/album/" + std::to_string(n) + ".html", "相册 " + std::to_string(n),
            "http://site.test/thumb/" + std::to_string(n) + ".jpg", page};
}

Text picture_url(int n) {
    return "http://site.test/pic/" + std::to_string(n) + ".jpg";
}

Bytes picture_bytes(int n) {
    // The leading bytes are the same for every n; the text after them makes each picture's bytes
    // unique, so checks by content can tell the pictures apart.
    return "\xFF\xD8\xFF picture " + std::to_string(n);
}

// Twelve pictures saved at once, as a page of them is, with their bytes.
struct SavedPage {
    std::vector<Text> urls;
    std::vector<Bytes> bytes;

    // Pictures first to first + 11, so SavedPage(0) and SavedPage(12) never share a URL.
    explicit SavedPage(int first) {
        for (int n = first; n < first + 12; ++n) {
            urls.push_back(picture_url(n));
            bytes.push_back(picture_bytes(n));
        }
    }
    std::vector<SavedPicture> pictures() const {
        std::vector<SavedPicture> out;
        for (std::size_t i = 0; i < urls.size(); ++i)
            out.push_back({urls[i], bytes[i]});
        return out;
    }
};

std::vector<Text> album_urls(const std::vector<RecentAlbum>& rows) {
    std::vector<Text> out;
    out.reserve(rows.size());
    for (const RecentAlbum& row : rows)
        out.push_back(row.album_url);
    return out;
}

class HistoryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("favourites.sqlite"));
    Favourites store;
    // History is built on the store's database before SetUp opens it. The tests below keep using
    // it across closes and reopens without building it again.
    History history{store.database()};

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const StoreOpening opening = store.open(path);
        ASSERT_TRUE(opening.ok) << opening.error.toStdString();
    }

    // Everything the history holds, to tell whether a change left it as it was.
    std::string everything() const {
        // Strings together every field of every recent page, then every search in order. For
        // pictures 0 to 39 it adds S if saved and - if not, so any change to the history alters
        // the string.
        std::string all;
        for (int p = 1; p <= history.recent_page_count(); ++p)
            for (const RecentAlbum& row : history.recent_page(p))
                all += row.album_url + '|' + row.title + '|' + row.thumbnail_url + '|' +
                       std::to_string(row.page) + '|' + std::to_string(row.opened) + '\n';
        for (const Text& words : history.searches())
            all += words + '\n';
        for (int n = 0; n < 40; ++n)
            all += history.saved_before({picture_url(n)}).front() ? 'S' : '-';
        return all;
    }
};

TEST_F(HistoryTest, RecentAlbumsComeNewestFirstInPagesOfAGrid) {
    for (int n = 1; n <= 40; ++n)
        ASSERT_EQ(history.record_album(album(n)), StoreFailure::none);
    EXPECT_EQ(history.recent_count(), 40);
    // Forty albums in pages of eighteen gives pages of 18, 18 and 4.
    EXPECT_EQ(history.recent_page_count(), 3);
    std::vector<Text> all;
    for (int p = 1; p <= 3; ++p) {
        const std::vector<RecentAlbum> rows = history.recent_page(p);
        EXPECT_EQ(rows.size(), p < 3 ? 18u : 4u);
        for (const RecentAlbum& row : rows)
            all.push_back(row.album_url);
    }
    ASSERT_EQ(all.size(), 40u);
    for (int n = 40; n >= 1; --n)
        EXPECT_EQ(all[static_cast<std::size_t>(40 - n)], album(n).album_url);
    EXPECT_TRUE(history.recent_page(4).empty());
    // Page 0 is empty, like a page past the end.
    EXPECT_TRUE(history.recent_page(0).empty());

    const std::optional<RecentAlbum> first = history.recent_album(album(1).album_url);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, album(1).title);
    EXPECT_EQ(first->thumbnail_url, album(1).thumbnail_url);
    EXPECT_EQ(first->page, 1);
    EXPECT_GT(first->opened, 0);
    EXPECT_FALSE(history.recent_album("http://site.test/album/none.html"));

    // An empty address records nothing.
    EXPECT_EQ(history.record_album({}), StoreFailure::none);
    EXPECT_EQ(history.recent_count(), 40);
}

TEST_F(HistoryTest, AnAlbumOpenedAgainGoesToTheFrontWithWhereItWasLeft) {
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(history.record_album(album(n)), StoreFailure::none);
    struct Case {
        const char* what;
        RecentAlbum opened;
        RecentAlbum kept; // title, thumbnail and page after it
    };
    // Each case reopens an album, and later cases see what earlier ones left. Album 1 is first
    // paged on to 4, and then, opened at page 0, is expected at page 1, not 4.
    const Case cases[] = {
        {"paged on", album(1, 4), album(1, 4)},
        {"retitled, with a new thumbnail",
         {album(2).album_url, "新的标题", "http://site.test/thumb/new.jpg", 2},
         {album(2).album_url, "新的标题", "http://site.test/thumb/new.jpg", 2}},
        // Opened from where the title or thumbnail is not known (back, the 最近
        // page): the ones known are kept.
        {"without a title or thumbnail", {album(3).album_url, "", "", 9}, album(3, 9)},
        {"at no page", {album(1).album_url, "", "", 0}, album(1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(history.record_album(c.opened), StoreFailure::none);
        EXPECT_EQ(history.recent_count(), 3);
        // The count stays 3: reopening moves the row to the front instead of adding one.
        const std::vector<RecentAlbum> rows = history.recent_page(1);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().album_url, c.kept.album_url);
        EXPECT_EQ(rows.front().title, c.kept.title);
        EXPECT_EQ(rows.front().thumbnail_url, c.kept.thumbnail_url);
        EXPECT_EQ(rows.front().page, c.kept.page);
    }
    // The final order follows the last reopening of each album: 1, then 3, then 2.
    EXPECT_EQ(album_urls(history.recent_page(1)),
              (std::vector<Text>{album(1).album_url, album(3).album_url, album(2).album_url}));
    // One answer for each URL, in order; an empty URL gives false.
    EXPECT_EQ(history.opened_before(
                  {album(2).album_url, "http://site.test/album/9.html", album(3).album_url, ""}),
              (std::vector<bool>{true, false, true, false}));
}

// The oldest go first when one more is recorded than is kept.
TEST_F(HistoryTest, KeepsAtMostItsBound) {
    // The saved-picture bound is lowered to 30; the other two cases use max_recent_albums and
    // max_searches.
    history.set_max_saved_pictures(30);
    struct Case {
        const char* what;
        int bound;
        std::function<StoreFailure(int n)> record;
        std::function<int()> count;
        std::function<bool(int n)> holds;
    };
    // holds asks, in each list's own way, whether item n is still kept.
    const Case cases[] = {
        {"recent albums", max_recent_albums, [&](int n) { return history.record_album(album(n)); },
         [&] { return history.recent_count(); },
         [&](int n) -> bool { return history.opened_before({album(n).album_url}).front(); }},
        {"searches", max_searches,
         [&](int n) { return history.record_search("搜索 " + std::to_string(n)); },
         [&] { return static_cast<int>(history.searches().size()); },
         [&](int n) {
             const std::vector<Text> all = history.searches();
             return std::find(all.begin(), all.end(), "搜索 " + std::to_string(n)) != all.end();
         }},
        {"saved pictures", 30,
         [&](int n) {
             const Bytes bytes = picture_bytes(n);
             return history.record_saved({{picture_url(n), bytes}});
         },
         [&] { return history.saved_count(); },
         [&](int n) -> bool { return history.saved_before({picture_url(n)}).front(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 0; n < c.bound; ++n)
            ASSERT_EQ(c.record(n), StoreFailure::none);
        EXPECT_EQ(c.count(), c.bound);
        EXPECT_TRUE(c.holds(0));
        // Recorded again, the oldest is the newest and the next one goes.
        ASSERT_EQ(c.record(0), StoreFailure::none);
        // Recording 0 again made 1 the oldest, so the item past the bound pushes out 1 alone,
        // while 0 and 2 stay.
        ASSERT_EQ(c.record(c.bound), StoreFailure::none);
        EXPECT_EQ(c.count(), c.bound);
        EXPECT_TRUE(c.holds(0));
        EXPECT_FALSE(c.holds(1));
        EXPECT_TRUE(c.holds(2));
        EXPECT_TRUE(c.holds(c.bound));
    }
    EXPECT_EQ(history.recent_page(1).front().album_url, album(max_recent_albums).album_url);
    // The page count rounds up: (bound + 17) / 18.
    EXPECT_EQ(history.recent_page_count(), (max_recent_albums + 17) / 18);
    // The last search recorded, number max_searches, comes first.
    EXPECT_EQ(history.searches().front(), "搜索 " + std::to_string(max_searches));
}

TEST_F(HistoryTest, SearchesAreKeptAsTypedAndRemovedOneByOne) {
    // Blank and whitespace-only searches record nothing. Others keep their case and spaces, so
    // "Cat" and "cat" are two entries, and the repeated "猫" moves to the front instead of
    // appearing twice.
    for (const char* words : {"猫", "  dog ", "Cat", "cat", "猫", "", "   ", "\t\n"})
        ASSERT_EQ(history.record_search(words), StoreFailure::none);
    EXPECT_EQ(history.searches(), (std::vector<Text>{"猫", "cat", "Cat", "  dog "}));
    ASSERT_EQ(history.remove_search("Cat"), StoreFailure::none);
    // Removing a search that was never made is not an error.
    ASSERT_EQ(history.remove_search("never searched"), StoreFailure::none);
    EXPECT_EQ(history.searches(), (std::vector<Text>{"猫", "cat", "  dog "}));
}

TEST_F(HistoryTest, SavedPicturesAreKnownByAddressAndByTheirBytes) {
    const SavedPage page(0);
    ASSERT_EQ(history.record_saved(page.pictures()), StoreFailure::none);
    EXPECT_EQ(history.saved_count(), 12);

    // A grid's twelve asked at once: half saved before.
    std::vector<Text> asked;
    std::vector<bool> expected;
    // Pictures 6 to 17 are asked about at once: 6 to 11 were saved and 12 to 17 were not.
    for (int n = 6; n < 18; ++n) {
        asked.push_back(picture_url(n));
        expected.push_back(n < 12);
    }
    EXPECT_EQ(history.saved_before(asked), expected);
    // No URLs give no answers.
    EXPECT_TRUE(history.saved_before({}).empty());

    // The same bytes from another address; other bytes from a saved address.
    EXPECT_TRUE(history.bytes_saved_before(picture_bytes(3)));
    EXPECT_FALSE(history.bytes_saved_before(picture_bytes(30)));
    const Bytes changed = picture_bytes(3) + " changed";
    // Saving URL 3 again with other bytes replaces its bytes: the count stays 12, the new bytes
    // are known and the old ones no longer are.
    ASSERT_EQ(history.record_saved({{picture_url(3), changed}}), StoreFailure::none);
    EXPECT_EQ(history.saved_count(), 12);
    EXPECT_TRUE(history.bytes_saved_before(changed));
    EXPECT_FALSE(history.bytes_saved_before(picture_bytes(3)));

    // A picture with no address is nothing to mark.
    ASSERT_EQ(history.record_saved({{"", picture_bytes(40)}}), StoreFailure::none);
    // Its bytes are not recorded either, and the count stays 12.
    EXPECT_FALSE(history.bytes_saved_before(picture_bytes(40)));
    EXPECT_EQ(history.saved_count(), 12);
}

TEST_F(HistoryTest, EachIsClearedAloneAndTheFavouritesStay) {
    Favourite kept;
    kept.picture_url = picture_url(1);
    kept.bytes = picture_bytes(1);
    ASSERT_EQ(store.add(kept), StoreFailure::none);
    struct Case {
        const char* what;
        std::function<StoreFailure()> clear;
        std::function<int()> count;
    };
    const Case cases[] = {
        {"recent albums", [&] { return history.clear_recent(); },
         [&] { return history.recent_count(); }},
        {"searches", [&] { return history.clear_searches(); },
         [&] { return static_cast<int>(history.searches().size()); }},
        {"saved pictures", [&] { return history.clear_saved(); },
         [&] { return history.saved_count(); }},
    };
    for (int n = 0; n < 5; ++n) {
        ASSERT_EQ(history.record_album(album(n)), StoreFailure::none);
        ASSERT_EQ(history.record_search(std::to_string(n)), StoreFailure::none);
    }
    ASSERT_EQ(history.record_saved(SavedPage(0).pictures()), StoreFailure::none);
    // Clears in table order; after each clear, the lists not yet cleared still hold rows and the
    // favourite stays.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        ASSERT_EQ(cases[i].clear(), StoreFailure::none);
        EXPECT_EQ(cases[i].count(), 0);
        for (std::size_t later = i + 1; later < std::size(cases); ++later)
            EXPECT_GT(cases[later].count(), 0) << cases[later].what;
        EXPECT_TRUE(store.contains(kept.picture_url));
    }
    // With no recent albums there is still one page, and it is empty.
    EXPECT_EQ(history.recent_page_count(), 1);
    // Nothing is left: no recent rows, no searches, and none of pictures 0 to 39 counts as saved.
    EXPECT_EQ(everything(), std::string(40, '-'));
}

// A private run records nothing: the file keeps its very bytes. What earlier
// runs kept still shows, and is still removed when the user asks.
TEST_F(HistoryTest, APrivateRunWritesNothing) {
    ASSERT_EQ(history.record_album(album(1)), StoreFailure::none);
    ASSERT_EQ(history.record_search("猫"), StoreFailure::none);
    ASSERT_EQ(history.record_saved(SavedPage(0).pictures()), StoreFailure::none);
    store.close();
    // Closing the last connection has emptied the log into the file, so its hash covers everything
    // kept.
    ASSERT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    const QByteArray before = file_hash(path);

    ASSERT_TRUE(store.open(path).ok);
    history.set_private(true);
    // Taken after set_private, this snapshot is what every read must still show after the changes
    // below.
    const std::string kept = everything();
    const SavedPage more(12);
    // A new album and a kept one reopened at page 5 both return none, yet album 2 stays unknown
    // and album 1 stays at page 1.
    for (const RecentAlbum& opened : {album(2), album(1, 5)})
        EXPECT_EQ(history.record_album(opened), StoreFailure::none);
    EXPECT_EQ(history.record_search("狗"), StoreFailure::none);
    EXPECT_EQ(history.record_search("猫"), StoreFailure::none);
    EXPECT_EQ(history.record_saved(more.pictures()), StoreFailure::none);
    EXPECT_EQ(history.record_saved(SavedPage(0).pictures()), StoreFailure::none);
    EXPECT_EQ(everything(), kept);
    EXPECT_EQ(history.opened_before({album(1).album_url, album(2).album_url}),
              (std::vector<bool>{true, false}));
    EXPECT_EQ(history.recent_album(album(1).album_url)->page, 1);
    store.close();
    // Not a byte of the file changed, and no log was left behind.
    EXPECT_EQ(file_hash(path), before);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));

    ASSERT_TRUE(store.open(path).ok);
    // Clearing empties the searches kept by the earlier run.
    EXPECT_EQ(history.clear_searches(), StoreFailure::none);
    EXPECT_TRUE(history.searches().empty());
}

TEST(HistoryWithoutADatabase, RecordsNothingAndSaysSo) {
    // A default Database is never opened, so every change reports not_open and every read gives
    // empty, false or a single page.
    Database none;
    History history(none);
    EXPECT_EQ(history.record_album(album(1)), StoreFailure::not_open);
    EXPECT_EQ(history.record_search("猫"), StoreFailure::not_open);
    EXPECT_EQ(history.record_saved(SavedPage(0).pictures()), StoreFailure::not_open);
    EXPECT_EQ(history.clear_recent(), StoreFailure::not_open);
    EXPECT_EQ(history.recent_count(), 0);
    EXPECT_EQ(history.recent_page_count(), 1);
    EXPECT_TRUE(history.recent_page(1).empty());
    EXPECT_TRUE(history.searches().empty());
    EXPECT_EQ(history.opened_before({album(1).album_url}), std::vector<bool>{false});
    EXPECT_EQ(history.saved_before({picture_url(1)}), std::vector<bool>{false});
    EXPECT_FALSE(history.bytes_saved_before(picture_bytes(1)));
}

// A change refused by the disk leaves the history as it was, and says why.
TEST_F(HistoryTest, ARefusedChangeLeavesEverythingAsItWas) {
    for (int n = 0; n < 5; ++n) {
        ASSERT_EQ(history.record_album(album(n)), StoreFailure::none);
        ASSERT_EQ(history.record_search(std::to_string(n)), StoreFailure::none);
    }
    ASSERT_EQ(history.record_saved(SavedPage(0).pictures()), StoreFailure::none);
    const std::string before = everything();

    const SavedPage more(12);
    struct Case {
        const char* what;
        std::function<StoreFailure()> change;
    };
    const Case cases[] = {
        {"an album opened", [&] { return history.record_album(album(9)); }},
        {"an album opened again", [&] { return history.record_album(album(0, 3)); }},
        {"a search", [&] { return history.record_search("新的"); }},
        {"twelve saved", [&] { return history.record_saved(more.pictures()); }},
        {"a search removed", [&] { return history.remove_search("2"); }},
        {"recent albums cleared", [&] { return history.clear_recent(); }},
        {"searches cleared", [&] { return history.clear_searches(); }},
        {"saved pictures cleared", [&] { return history.clear_saved(); }},
    };
    const struct {
        int refusal;
        StoreFailure failure;
    } faults[] = {{SQLITE_FULL, StoreFailure::full}, {SQLITE_IOERR_WRITE, StoreFailure::failed}};
    // Opened again on a disk that can fail, as the program's file would be.
    store.close();
    FailingDisk disk;
    ASSERT_TRUE(store.open(path).ok);
    for (const auto& fault : faults) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Each change runs with writes refused and must report the failure its code maps to:
            // SQLITE_FULL gives full and SQLITE_IOERR_WRITE gives failed. Once writes resume,
            // everything must be as it was.
            disk.refuse_writes(fault.refusal);
            EXPECT_EQ(c.change(), fault.failure);
            disk.refuse_writes(SQLITE_OK);
            EXPECT_EQ(everything(), before);
        }
    }
    // At least one write reached the failing file system, so the failures above came from it.
    EXPECT_GT(disk.refused(), 0);
    // And the disk writing again, the same changes are made.
    EXPECT_EQ(history.record_saved(more.pictures()), StoreFailure::none);
    EXPECT_EQ(history.saved_count(), 24);
    // Closed while disk still exists, so the connection never outlives the file system it opened
    // through.
    store.close();
}

} // namespace
} // namespace lumikko
