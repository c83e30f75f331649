/*
 * Tests the Favourites store through its public calls: adding, dropping and toggling favourites,
 * paging them newest first, the write-ahead log, keeping every field across reopening, limits on
 * size and count, concurrent writers and the bound on reading connections. Further tests cover
 * files the store must move aside, a file of a newer schema version opened read-only, and a folder
 * the process may not write. The helpers build every favourite from a number, so a test can
 * rebuild what it stored and compare.
 */
#include "store/favourites.h"
#include "store/history.h"
#include "store/schema.h"
#include "store_files.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <stop_token>
#include <thread>

namespace lumikko {
namespace {

// The first bytes of a PNG are all the store looks at.
Bytes png_bytes(int n) {
    // The explicit length of 8 takes just the signature; the number after it makes each picture's
    // bytes differ.
    return Bytes("\x89PNG\r\n\x1A\n", 8) + "picture " + std::to_string(n);
}

// Every field follows from n: n = 7 gives height 147, album 1 and album page 4. Albums repeat
// every three numbers and pages every four, so many favourites share an album.
Favourite favourite(int n) {
    Favourite f;
    f.picture_url = "http://site.test/pic/" + std::to_string(n) + ".jpg";
    f.bytes = png_bytes(n);
    f.width = 150;
    f.height = 140 + n % 10;
    f.album_url = "http://site.test/album/" + std::to_string(n % 3);
    f.album_page = 1 + n % 4;
    f.album_title = "相册 " + std::to_string(n % 3);
    return f;
}

std::vector<Text> urls(const std::vector<Favourite>& rows) {
    std::vector<Text> out;
    out.reserve(rows.size());
    for (const Favourite& f : rows)
        out.push_back(f.picture_url);
    return out;
}

class FavouritesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The data subfolder does not exist yet in the fresh temporary folder, so a successful open
    // shows the store creates it.
    QString path = dir.filePath(QStringLiteral("data/favourites.sqlite"));
    Favourites store;

    // Every test starts from a new, empty, current-version store; a failed assertion here stops
    // the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const StoreOpening opening = store.open(path);
        ASSERT_TRUE(opening.ok) << opening.error.toStdString();
        ASSERT_FALSE(opening.newer_version);
        ASSERT_TRUE(opening.moved_aside.isEmpty());
    }
};

TEST_F(FavouritesTest, KeepsDropsAndPagesNewestFirst) {
    for (int n = 1; n <= 30; ++n)
        ASSERT_EQ(store.add(favourite(n)), StoreFailure::none);
    EXPECT_EQ(store.count(), 30);
    // Thirty favourites in pages of twelve gives pages of 12, 12 and 6.
    EXPECT_EQ(store.page_count(), 3);
    // Adding one already kept changes nothing.
    EXPECT_EQ(store.add(favourite(5)), StoreFailure::none);
    EXPECT_EQ(store.count(), 30);

    std::vector<Text> all;
    for (int p = 1; p <= 3; ++p) {
        const std::vector<Favourite> rows = store.page(p);
        EXPECT_EQ(rows.size(), p < 3 ? 12u : 6u);
        const std::vector<Text> got = urls(rows);
        all.insert(all.end(), got.begin(), got.end());
    }
    ASSERT_EQ(all.size(), 30u);
    // Passing false leaves the bytes out but keeps the other fields and the same order.
    const std::vector<Favourite> light = store.page(1, false);
    EXPECT_EQ(urls(light), urls(store.page(1)));
    EXPECT_TRUE(light.front().bytes.empty());
    EXPECT_EQ(light.front().album_title, favourite(30).album_title);
    // Newest first: position 30 - n holds favourite n, so favourite 30, added last, comes first.
    for (int n = 30; n >= 1; --n)
        EXPECT_EQ(all[static_cast<std::size_t>(30 - n)], favourite(n).picture_url);
    EXPECT_TRUE(store.page(4).empty());

    std::vector<Text> walked;
    // The callback returns true for every row, and all thirty come in page order.
    store.for_each([&](const Favourite& f) {
        walked.push_back(f.picture_url);
        return true;
    });
    EXPECT_EQ(walked, all);

    EXPECT_EQ(store.drop(favourite(30).picture_url), StoreFailure::none);
    EXPECT_FALSE(store.contains(favourite(30).picture_url));
    EXPECT_EQ(urls(store.page(1)).front(), favourite(29).picture_url);
    EXPECT_EQ(store.count(), 29);

    bool kept = false;
    // toggle adds an absent favourite and reports kept as true; the second call drops it and
    // reports false, leaving 29.
    EXPECT_EQ(store.toggle(favourite(30), kept), StoreFailure::none);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(store.contains(favourite(30).picture_url));
    EXPECT_EQ(store.toggle(favourite(30), kept), StoreFailure::none);
    EXPECT_FALSE(kept);
    EXPECT_EQ(store.count(), 29);
}

// Changes go through a write-ahead log, so a reader never waits on a writer.
TEST_F(FavouritesTest, WritesAheadToALog) {
    ASSERT_EQ(store.add(favourite(1)), StoreFailure::none);
    sqlite3* db = nullptr;
    // A second, raw connection reads the journal mode, which WAL records in the file itself, so it
    // shows what the store set.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    std::string mode;
    // The callback copies the single value, or an empty string for NULL, and returns 0 so the
    // statement runs to its end.
    sqlite3_exec(
        db, "PRAGMA journal_mode",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0] ? values[0] : "";
            return 0;
        },
        &mode, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(mode, "wal");
}

TEST_F(FavouritesTest, EverythingKeptSurvivesReopening) {
    Favourite f = favourite(7);
    // Building Bytes with a length of 10 keeps its zero bytes, so this checks that the blob is
    // stored whole and not cut at a zero byte.
    f.bytes += Bytes("\0\xff\0 binary", 10);
    ASSERT_EQ(store.add(f), StoreFailure::none);
    store.close();

    Favourites again;
    ASSERT_TRUE(again.open(path).ok);
    const std::optional<Favourite> read = again.find(f.picture_url);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bytes, f.bytes);
    // favourite() leaves format unset, so the store derives "png" from the leading bytes.
    EXPECT_EQ(read->format, "png");
    EXPECT_EQ(read->width, f.width);
    EXPECT_EQ(read->height, f.height);
    EXPECT_EQ(read->album_url, f.album_url);
    EXPECT_EQ(read->album_page, f.album_page);
    EXPECT_EQ(read->album_title, f.album_title);
    EXPECT_GT(read->added, 0);
}

TEST_F(FavouritesTest, RefusesWhatIsOverTheLimits) {
    Favourite big = favourite(1);
    // One byte over max_favourite_bytes is refused as too_big; empty bytes give no_picture.
    big.bytes.resize(max_favourite_bytes + 1, 'x');
    EXPECT_EQ(store.add(big), StoreFailure::too_big);
    Favourite none = favourite(2);
    none.bytes.clear();
    EXPECT_EQ(store.add(none), StoreFailure::no_picture);

    // With the cap at 3, a fourth add is refused as too_many and the count stays 3.
    store.set_max_favourites(3);
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(store.add(favourite(n)), StoreFailure::none);
    EXPECT_EQ(store.add(favourite(4)), StoreFailure::too_many);
    EXPECT_EQ(store.count(), 3);
    // Dropping one makes room again.
    ASSERT_EQ(store.drop(favourite(1).picture_url), StoreFailure::none);
    EXPECT_EQ(store.add(favourite(4)), StoreFailure::none);
}

TEST_F(FavouritesTest, TwoConnectionsAddingAtOnceLoseNothing) {
    // The fixture's connection is closed so only the two adders write. Each thread opens its own
    // connection and adds 150 favourites whose numbers never meet: 0 to 149 and 1000 to 1149.
    store.close();
    const auto adder = [this](int first) {
        Favourites own;
        ASSERT_TRUE(own.open(path).ok);
        for (int n = first; n < first + 150; ++n)
            ASSERT_EQ(own.add(favourite(n)), StoreFailure::none);
    };
    {
        // Leaving the block joins both threads, so the count is read only after every add has
        // returned. A failing ASSERT inside adder ends only that thread's lambda.
        std::jthread one(adder, 0);
        std::jthread two(adder, 1000);
    }
    ASSERT_TRUE(store.open(path).ok);
    EXPECT_EQ(store.count(), 300);
}

// A file that is not a sound database is moved aside, unchanged, and a new
// one started.
// The descriptors open on the database file (with its log and shared memory).
int descriptors_on(const QString& path) {
    // /proc/self/fd links point at canonical paths. Matching by prefix also counts the -wal and
    // -shm files beside the database, and the error_code overloads keep an unreadable entry from
    // throwing.
    const std::string file = QFile::encodeName(QFileInfo(path).canonicalFilePath()).toStdString();
    std::error_code error;
    int n = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error))
        n += std::filesystem::read_symlink(fd.path(), error).string().starts_with(file) ? 1 : 0;
    return n;
}

TEST_F(FavouritesTest, ReadingConnectionsAreBoundedAndLeaveNoMoreDescriptors) {
    ASSERT_EQ(store.add(favourite(1)), StoreFailure::none);
    // Descriptors held by the fixture's store alone, the baseline for the check at the end.
    const int store_alone = descriptors_on(path);
    ASSERT_GT(store_alone, 0);

    // Readers beyond the bound wait for one to close, or for their stop.
    std::array<Favourites, max_reading_connections> readers;
    for (Favourites& reader : readers) {
        ASSERT_TRUE(reader.open_for_reading(path));
        EXPECT_TRUE(reader.contains(favourite(1).picture_url));
    }
    std::stop_source stop;
    // The stopper requests the stop after 100 ms, and until then waiting must block, so
    // open_for_reading returns false no sooner than that.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    Favourites waiting;
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(waiting.open_for_reading(path, stop.get_token()));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(100));
    // Freeing one slot lets the waiting reader open with no stop token.
    readers.back().close();
    ASSERT_TRUE(waiting.open_for_reading(path));
    EXPECT_TRUE(waiting.contains(favourite(1).picture_url));

    // SQLite keeps a closed reader's descriptor while the store holds its lock:
    // however many readers come and go, no more are left than the bound.
    for (int round = 0; round < 20; ++round) {
        // Each round closes every reader and opens them all again. Twenty rounds of closes would
        // pile up descriptors if each closed reader kept its own.
        waiting.close();
        for (Favourites& reader : readers)
            reader.close();
        for (Favourites& reader : readers)
            ASSERT_TRUE(reader.open_for_reading(path));
    }
    for (Favourites& reader : readers)
        reader.close();
    EXPECT_LE(descriptors_on(path), store_alone + max_reading_connections);
}

TEST(FavouritesBrokenFile, IsMovedAsideAndANewOneStarted) {
    // Each case spoils a fresh file in its own temporary folder before any store opens it. The
    // file's hash is taken first, to show that the moved file is untouched.
    struct Case {
        const char* what;
        std::function<void(const QString& path)> spoil;
    };
    const Case cases[] = {
        {"random bytes",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             QByteArray noise(64 * 1024, '\0');
             // A fixed seed gives the same noise on every run.
             QRandomGenerator generator(18);
             for (char& c : noise)
                 c = static_cast<char>(generator.bounded(256));
             file.write(noise);
         }},
        // Sound as databases, but not ours: every change would be refused, or
        // the version would lead nowhere.
        {"a favourites table of other columns",
         [](const QString& path) {
             run_sql(path, "CREATE TABLE favourites (id INTEGER PRIMARY KEY, url TEXT);"
                           "PRAGMA user_version = 1;");
         }},
        {"our tables with a trigger that refuses every row",
         [](const QString& path) {
             // A temporary store creates our schema and is destroyed at once, before the trigger
             // is added.
             Favourites{}.open(path);
             run_sql(path, "CREATE TRIGGER no BEFORE INSERT ON favourites"
                           " BEGIN SELECT RAISE(ABORT, 'no'); END;");
         }},
        {"version 2 without the history's tables",
         [](const QString& path) {
             // The version 1 fixture is made to claim version 2 without the tables that version
             // would have.
             copy_fixture("favourites-v1.sqlite", path);
             set_user_version(path, 2);
         }},
        {"a version below 0",
         [](const QString& path) { run_sql(path, "PRAGMA user_version = -3;"); }},
        {"truncated",
         [](const QString& path) {
             {
                 Favourites full;
                 ASSERT_TRUE(full.open(path).ok);
                 for (int n = 0; n < 200; ++n) {
                     Favourite f = favourite(n);
                     f.bytes += Bytes(3000, static_cast<char>('a' + n % 26));
                     ASSERT_EQ(full.add(f), StoreFailure::none);
                 }
             }
             // 200 favourites with 3000 extra bytes each make a file large enough that halving it
             // cuts stored rows. Closing the last connection has folded the log into the main
             // file, so nothing survives outside the cut file.
             ASSERT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
             QFile file(path);
             ASSERT_TRUE(file.resize(file.size() / 2));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("favourites.sqlite"));
        c.spoil(path);
        const QByteArray before = file_hash(path);

        Favourites store;
        const StoreOpening opening = store.open(path);
        ASSERT_TRUE(opening.ok) << opening.error.toStdString();
        ASSERT_FALSE(opening.moved_aside.isEmpty());
        // The moved file's name is the path followed by ".broken-" and more, and its hash matches,
        // so it was moved unchanged.
        EXPECT_TRUE(opening.moved_aside.startsWith(path + QStringLiteral(".broken-")));
        EXPECT_EQ(file_hash(opening.moved_aside), before);
        EXPECT_EQ(store.count(), 0);
        EXPECT_EQ(store.add(favourite(1)), StoreFailure::none);
        store.close();
        // Told once: the new file opens as it is.
        EXPECT_TRUE(store.open(path).moved_aside.isEmpty());
        EXPECT_EQ(store.count(), 1);
    }
}

TEST(FavouritesNewerVersion, IsOpenedReadOnlyAndLeftAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("favourites.sqlite"));
    {
        Favourites older;
        ASSERT_TRUE(older.open(path).ok);
        ASSERT_EQ(older.add(favourite(1)), StoreFailure::none);
        History history(older.database());
        ASSERT_EQ(history.record_album({"http://site.test/album/1", "相册", "", 1}),
                  StoreFailure::none);
        ASSERT_EQ(history.record_search("猫"), StoreFailure::none);
    }
    // One past store_schema_version, as a later program would leave the file.
    set_user_version(path, store_schema_version + 1);
    const QByteArray before = file_hash(path);

    Favourites store;
    const StoreOpening opening = store.open(path);
    ASSERT_TRUE(opening.ok);
    EXPECT_TRUE(opening.newer_version);
    EXPECT_TRUE(opening.moved_aside.isEmpty());
    // The file is opened read-only with nothing moved aside. Reads answer from it, and every
    // change, whether made on the store or on a History built from its database, returns
    // newer_version.
    EXPECT_TRUE(store.read_only());
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(store.add(favourite(2)), StoreFailure::newer_version);
    EXPECT_EQ(store.drop(favourite(1).picture_url), StoreFailure::newer_version);
    // What the history holds is read; nothing is recorded or removed.
    History history(store.database());
    EXPECT_EQ(history.recent_count(), 1);
    EXPECT_EQ(history.searches(), std::vector<Text>{"猫"});
    EXPECT_EQ(history.record_album({"http://site.test/album/2", "相册", "", 1}),
              StoreFailure::newer_version);
    EXPECT_EQ(history.record_search("狗"), StoreFailure::newer_version);
    EXPECT_EQ(history.record_saved({{"http://site.test/pic/2.jpg", "bytes"}}),
              StoreFailure::newer_version);
    EXPECT_EQ(history.clear_recent(), StoreFailure::newer_version);
    EXPECT_EQ(history.remove_search("猫"), StoreFailure::newer_version);
    EXPECT_EQ(history.recent_count(), 1);
    store.close();
    // Even closing leaves the file's bytes unchanged.
    EXPECT_EQ(file_hash(path), before);
}

// A folder the program may not write: run as an ordinary user, since root
// writes anywhere. The child's exit status says which check failed.
TEST(FavouritesReadOnlyFolder, RefusesChangesAndLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("kept"));
    const QString path = folder + QStringLiteral("/favourites.sqlite");
    {
        Favourites store;
        ASSERT_TRUE(store.open(path).ok);
        ASSERT_EQ(store.add(favourite(1)), StoreFailure::none);
    }
    const QByteArray before = file_hash(path);
    // The temporary folder is opened to others so that the other user can reach the file; the
    // folder and the file lose write permission.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0555), 0);
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);

    // exit_status_as_nobody runs the lambda as another user and returns its exit status: 0 when
    // every check passes, otherwise the number of the first check that failed.
    EXPECT_EQ(exit_status_as_nobody([&] {
                  Favourites store;
                  // Opening still succeeds on a file that cannot be written. The error text is
                  // printed so that a failure here shows why.
                  if (const StoreOpening opening = store.open(path); !opening.ok) {
                      std::fprintf(stderr, "%s\n", opening.error.toUtf8().constData());
                      return 11;
                  }
                  if (store.count() != 1)
                      return 12;
                  // Both changes report read_only, not a general failure, and the count after them
                  // shows neither took effect.
                  if (store.add(favourite(2)) != StoreFailure::read_only)
                      return 13;
                  if (store.drop(favourite(1).picture_url) != StoreFailure::read_only)
                      return 14;
                  if (store.count() != 1)
                      return 15;
                  // No file can be started there at all.
                  Favourites other;
                  // A new file cannot be made in the folder, so open fails and that store then
                  // answers not_open.
                  if (other.open(folder + QStringLiteral("/other.sqlite")).ok)
                      return 16;
                  if (other.add(favourite(3)) != StoreFailure::not_open)
                      return 17;
                  return 0;
              }),
              0);
    // Write permission comes back so that QTemporaryDir can delete the folder.
    chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(file_hash(path), before);
}

} // namespace
} // namespace lumikko
