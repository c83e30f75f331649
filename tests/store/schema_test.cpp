// Files of earlier versions: a favourites file as the program before the
// history wrote it (kept in fixtures/) is brought up to date in one step,
// losing nothing; an upgrade that cannot be made leaves the file as it was.

#include "failing_disk.h"
#include "store/favourites.h"
#include "store/history.h"
#include "store/schema.h"
#include "store_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <string>
#include <thread>

namespace lumikko {
namespace {

// Name of the version-1 fixture file, which copy_fixture looks up in the fixtures folder; each
// test first copies it to a fresh temporary path, so the kept original is never opened by the
// store.
constexpr const char* version_1_file = "favourites-v1.sqlite";

// What the version-1 fixture holds, newest first; the bytes by their SHA-256.
struct Kept {
    // Every field that fixture_favourites_differ compares; the bytes member is left empty here
    // because the bytes are checked through sha256 instead.
    Favourite fields;
    const char* sha256;
};

// Entries are listed in the order page(1) must return them, so entry i is compared with page[i]; i
// must be below kept_count because the array index is not checked. Entries 1 and 2 share one hash,
// so two favourites with identical bytes must both survive the upgrade.
const Kept& kept_in_fixture(std::size_t i) {
    static const Kept kept[] = {
        {{4,
          "http://127.0.0.1:8480/uploads/allimg/2001/04-2.png",
          {},
          "png",
          96,
          96,
          "http://127.0.0.1:8480/qqtouxiang/katong/5.html",
          12,
          "卡通 · 可爱 ★",
          1797162973277},
         "66f93a69f6cbc164728b4c50e4cb9d32222cf644dde4a6e296260c3ec7cb3a17"},
        {{3,
          "http://127.0.0.1:8480/uploads/allimg/2001/%E5%A4%B4%E5%83%8F-3.jpg?x=1&y=2",
          {},
          "jpg",
          128,
          125,
          "",
          0,
          "",
          1797162973274},
         "7f88a96452d9e2702fcdf73dc2af6625912b0f317484890fee3624fad2b153d6"},
        {{2,
          "http://127.0.0.1:8480/uploads/allimg/2001/02-7.jpg",
          {},
          "jpg",
          128,
          125,
          "http://127.0.0.1:8480/qqtouxiang/nansheng/22.html",
          3,
          "\"引号\" & <b>粗</b> 'x' 🐱 \\ %20 ;\tDROP TABLE favourites;--\n第二行",
          1797162973270},
         "7f88a96452d9e2702fcdf73dc2af6625912b0f317484890fee3624fad2b153d6"},
        {{1,
          "http://127.0.0.1:8480/uploads/allimg/2001/01-1.png",
          {},
          "png",
          48,
          48,
          "http://127.0.0.1:8480/qqtouxiang/nvsheng/1.html",
          1,
          "温柔远方",
          1797162973267},
         "981158d5fead4d1a699be876ded47c6e96e78dca117b0117b84bc36f5d484a04"},
    };
    return kept[i];
}
// Must equal the number of entries above; it is both the row count the store must report and the
// loop bound of the check.
constexpr std::size_t kept_count = 4;

// toHex gives lower-case digits, which is the form of the kept strings, so the two compare as
// plain std::string values.
std::string sha256_hex(const Bytes& bytes) {
    return QCryptographicHash::hash(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Every favourite of the fixture, every field and its bytes, as it was kept.
// As a number for a child process's exit status: 0 when all are intact.
int fixture_favourites_differ(const Favourites& store) {
    // A row missing or added is caught here as 1, before any field is compared.
    if (store.count() != static_cast<int>(kept_count))
        return 1;
    // Code 2 means the first page does not hold every favourite, even though the count was right.
    const std::vector<Favourite> page = store.page(1);
    if (page.size() != kept_count)
        return 2;
    for (std::size_t i = 0; i < kept_count; ++i) {
        const Favourite& want = kept_in_fixture(i).fields;
        const std::optional<Favourite> found = store.find(want.picture_url);
        // Each favourite is checked twice: once at its position on the page and once as found by
        // its picture URL. A find that returns nothing is compared as a default-constructed
        // Favourite instead of being dereferenced.
        for (const Favourite& got : {page[i], found.value_or(Favourite{})}) {
            if (got.id != want.id || got.picture_url != want.picture_url ||
                got.format != want.format || got.width != want.width || got.height != want.height ||
                got.album_url != want.album_url || got.album_page != want.album_page ||
                got.album_title != want.album_title || got.added != want.added ||
                sha256_hex(got.bytes) != kept_in_fixture(i).sha256)
                return 3 + static_cast<int>(i);
        }
    }
    return 0;
}

TEST(StoreUpgrade, AVersion1FileKeepsEveryFavouriteAndGainsAnEmptyHistory) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("favourites.sqlite"));
    copy_fixture(version_1_file, path);
    // The copy must start at version 1, or opening it would not exercise the upgrade at all.
    ASSERT_EQ(user_version_of(path), 1);
    {
        Favourites store;
        const StoreOpening opening = store.open(path);
        ASSERT_TRUE(opening.ok) << opening.error.toStdString();
        EXPECT_FALSE(opening.broken);
        EXPECT_TRUE(opening.moved_aside.isEmpty());
        EXPECT_EQ(opening.upgrade, StoreFailure::none);
        EXPECT_FALSE(store.read_only());
        // The in-memory version is checked here, and the version on disk is checked again after
        // the store closes.
        EXPECT_EQ(store.database().version(), store_schema_version);
        EXPECT_EQ(fixture_favourites_differ(store), 0);

        // A History on the same database must already find its tables, empty, right after the
        // upgrade.
        const History history(store.database());
        EXPECT_EQ(history.recent_count(), 0);
        EXPECT_TRUE(history.searches().empty());
        EXPECT_EQ(history.saved_count(), 0);
    }
    // Read through a separate read-only connection once the store above has been destroyed, so
    // this shows what was written to the file.
    EXPECT_EQ(user_version_of(path), 2);

    // Opened again it is simply a file of this version, and everything works.
    Favourites store;
    const StoreOpening again = store.open(path);
    ASSERT_TRUE(again.ok);
    EXPECT_TRUE(again.moved_aside.isEmpty());
    EXPECT_EQ(fixture_favourites_differ(store), 0);
    History history(store.database());
    EXPECT_EQ(history.record_album({"http://site.test/album/1", "相册", "", 1}),
              StoreFailure::none);
    EXPECT_EQ(history.record_search("猫"), StoreFailure::none);
    EXPECT_EQ(history.recent_count(), 1);
    // value() throws if the favourite is missing; the check just above has already shown it is
    // present.
    Favourite more = store.find(kept_in_fixture(0).fields.picture_url).value();
    // A changed picture URL makes the added row a new favourite rather than a duplicate, so the
    // count goes from 4 to 5.
    more.picture_url += "?again";
    EXPECT_EQ(store.add(more), StoreFailure::none);
    EXPECT_EQ(store.count(), static_cast<int>(kept_count) + 1);
}

// Two copies of the program started at once on an old file: one brings it up
// to date, the other finds it done; neither fails nor loses anything.
TEST(StoreUpgrade, TwoCopiesAtOnceBothOpenIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("favourites.sqlite"));
    copy_fixture(version_1_file, path);
    // Each thread writes only its own slot. The slots are read only after the jthreads are joined,
    // which happens when they are destroyed at the end of the inner scope.
    std::array<StoreOpening, 2> openings;
    std::array<int, 2> versions{};
    {
        std::array<std::jthread, 2> copies;
        for (std::size_t i = 0; i < copies.size(); ++i)
            copies[i] = std::jthread([&, i] {
                Favourites store;
                openings[i] = store.open(path);
                versions[i] = store.database().version();
                History history(store.database());
                // Each copy records a different search, so the final count of two shows that
                // neither copy's write was lost.
                history.record_search("copy " + std::to_string(i));
            });
    }
    for (std::size_t i = 0; i < openings.size(); ++i) {
        EXPECT_TRUE(openings[i].ok) << openings[i].error.toStdString();
        EXPECT_TRUE(openings[i].moved_aside.isEmpty());
        // The copy that finds the upgrade already done must also report none, not a failure.
        EXPECT_EQ(openings[i].upgrade, StoreFailure::none);
        EXPECT_EQ(versions[i], store_schema_version);
    }
    Favourites store;
    ASSERT_TRUE(store.open(path).ok);
    EXPECT_EQ(fixture_favourites_differ(store), 0);
    EXPECT_EQ(History(store.database()).searches().size(), 2u);
}

// The file is used as it was (its favourites read, and changed where the disk
// allows), nothing new is recorded, and the next opening tries again.
TEST(StoreUpgrade, ThatFailsOnAFullDiskLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("favourites.sqlite"));
    copy_fixture(version_1_file, path);
    // A hash of the whole file, taken so the test can later show, byte for byte, that the failed
    // upgrade wrote nothing.
    const QByteArray before = file_hash(path);
    {
        FailingDisk disk;
        disk.refuse_writes(SQLITE_FULL);
        Favourites store;
        const StoreOpening opening = store.open(path);
        ASSERT_TRUE(opening.ok) << opening.error.toStdString();
        EXPECT_EQ(opening.upgrade, StoreFailure::full);
        // Confirms the refusal was really hit; otherwise the test could pass without any write
        // ever failing.
        EXPECT_GT(disk.refused(), 0);
        EXPECT_EQ(store.database().version(), 1);
        EXPECT_EQ(fixture_favourites_differ(store), 0);

        History history(store.database());
        EXPECT_EQ(history.recent_count(), 0);
        // Writes are allowed again, yet the history calls below must still answer full. The
        // history tables were never made, so the cause reported is the upgrade's failure.
        disk.refuse_writes(SQLITE_OK);
        // Told why, rather than failing on a table that is not there.
        EXPECT_EQ(history.record_album({"http://site.test/album/1", "相册", "", 1}),
                  StoreFailure::full);
        EXPECT_EQ(history.record_search("猫"), StoreFailure::full);
        EXPECT_EQ(history.recent_count(), 0);
    }
    // The file is unchanged both in its bytes and in its user_version.
    EXPECT_EQ(file_hash(path), before);
    EXPECT_EQ(user_version_of(path), 1);

    Favourites store;
    // With the disk writable again, this second opening makes the upgrade that failed before.
    const StoreOpening opening = store.open(path);
    ASSERT_TRUE(opening.ok);
    EXPECT_EQ(opening.upgrade, StoreFailure::none);
    EXPECT_EQ(store.database().version(), store_schema_version);
    EXPECT_EQ(fixture_favourites_differ(store), 0);
}

// A folder the program may not write: the file is read as it is, at its version.
TEST(StoreUpgrade, InAFolderThatCannotBeWrittenIsNotMadeAndTheFileIsRead) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("kept"));
    const QString path = folder + QStringLiteral("/favourites.sqlite");
    ASSERT_TRUE(QDir().mkpath(folder));
    copy_fixture(version_1_file, path);
    const QByteArray before = file_hash(path);
    // The temporary folder is opened to other users so that the child, once it has changed user,
    // can reach the folder inside it.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    // With no write permission on the folder, nothing new can be created beside the database. The
    // file itself is made read-only as well.
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0555), 0);
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);

    // Runs as an ordinary user, because root would ignore the permissions. Codes 11 to 14 name the
    // step that failed, 21 to 26 carry a code from fixture_favourites_differ, and 10 means the
    // user could not be changed.
    EXPECT_EQ(exit_status_as_nobody([&] {
                  Favourites store;
                  const StoreOpening opening = store.open(path);
                  if (!opening.ok) {
                      std::fprintf(stderr, "%s\n", opening.error.toUtf8().constData());
                      return 11;
                  }
                  if (!store.read_only() || store.database().version() != 1)
                      return 12;
                  if (const int differ = fixture_favourites_differ(store); differ != 0)
                      return 20 + differ;
                  History history(store.database());
                  // The history tables do not exist at version 1, and the file cannot be written,
                  // so this call must answer read_only.
                  if (history.record_album({"http://site.test/album/1", "相册", "", 1}) !=
                      StoreFailure::read_only)
                      return 13;
                  if (history.recent_count() != 0 || !history.searches().empty())
                      return 14;
                  return 0;
              }),
              0);
    // Gives write permission on the folder back so that QTemporaryDir can remove it; the result of
    // chmod is not checked here.
    chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(file_hash(path), before);
}

} // namespace
} // namespace lumikko
