// Any bytes found where the favourites database should be: opening them never
// crashes, and ends one of two ways, never half of each. Either the file is
// opened as it is (nothing moved aside; brought up to this version, a
// favourite can be kept and dropped and the history recorded, unless the file
// is read only, when a change says so), or it is moved aside whole, byte for
// byte, and a new, empty database takes its place.
//
// Input: the database file's bytes.

#include "fuzz/fuzz_support.h"
#include "store/favourites.h"
#include "store/history.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace lumikko;

namespace {

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One folder for the whole run, emptied for each input; in memory where
    // the system has it, as a quick disk.
    static const QTemporaryDir folder(QFileInfo(QStringLiteral("/dev/shm")).isDir()
                                          ? QStringLiteral("/dev/shm/lumikko-store-fuzz-XXXXXX")
                                          : QDir::tempPath() + "/lumikko-store-fuzz-XXXXXX");
    if (!folder.isValid())
        std::abort();
    QDir dir(folder.path());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);

    const QString path = dir.filePath(QStringLiteral("favourites.sqlite"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
    }

    Favourites store;
    const StoreOpening opening = store.open(path);
    // The folder can be written: whatever the file held, there is a database.
    if (!opening.ok)
        std::fprintf(stderr, "not opened: %s\n", qPrintable(opening.error));
    FUZZ_CHECK(opening.ok);
    FUZZ_CHECK(store.is_open());
    const QStringList aside =
        dir.entryList({QStringLiteral("favourites.sqlite.broken-*")}, QDir::Files);

    if (opening.broken) {
        // Moved aside whole, and a new database in its place.
        FUZZ_CHECK(!opening.moved_aside.isEmpty());
        FUZZ_CHECK(aside.size() == 1);
        FUZZ_CHECK(read_all(opening.moved_aside) == bytes);
        FUZZ_CHECK(!store.read_only());
        FUZZ_CHECK(store.count() == 0);
    } else {
        // Opened as it is: nothing moved.
        FUZZ_CHECK(opening.moved_aside.isEmpty());
        FUZZ_CHECK(aside.isEmpty());
        FUZZ_CHECK(store.count() >= 0);
        FUZZ_CHECK(store.page_count() >= 1);
        static_cast<void>(store.page(1));
    }

    if (!store.read_only()) {
        Favourite kept;
        kept.picture_url = "http://fuzz.invalid/kept.png";
        kept.bytes = "\x89PNG\r\n\x1A\n not decoded here";
        kept.added = 1;
        const bool there = store.contains(kept.picture_url);
        FUZZ_CHECK(store.add(kept) == StoreFailure::none);
        FUZZ_CHECK(store.contains(kept.picture_url));
        if (!there) {
            FUZZ_CHECK(store.drop(kept.picture_url) == StoreFailure::none);
            FUZZ_CHECK(!store.contains(kept.picture_url));
        }
        // A file that can be written is brought up to this version, and its
        // history records and clears.
        FUZZ_CHECK(store.database().version() == store_schema_version);
        History history(store.database());
        const RecentAlbum seen{"http://fuzz.invalid/album.html", "相册", "", 2};
        FUZZ_CHECK(history.record_album(seen) == StoreFailure::none);
        FUZZ_CHECK(history.opened_before({seen.album_url}).front());
        FUZZ_CHECK(history.record_search("fuzz") == StoreFailure::none);
        FUZZ_CHECK(history.searches().front() == "fuzz");
        FUZZ_CHECK(history.clear_recent() == StoreFailure::none);
        FUZZ_CHECK(history.recent_count() == 0);
    } else {
        // Written by a newer program, or in a format only a newer SQLite
        // writes: looked at, never changed, and a change says why.
        Favourite refused_one;
        refused_one.picture_url = "http://fuzz.invalid/refused.png";
        refused_one.bytes = "\x89PNG\r\n\x1A\n";
        const StoreFailure refused = store.add(refused_one);
        FUZZ_CHECK(refused == StoreFailure::newer_version || refused == StoreFailure::read_only);
        History history(store.database());
        static_cast<void>(history.recent_page(1));
        static_cast<void>(history.searches());
        FUZZ_CHECK(history.record_search("fuzz") == refused);
    }
    return 0;
}
