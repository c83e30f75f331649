// Saving avatars on their worker, against the in-process demo site: the whole
// album in page order, one request at a time on one connection; resuming;
// stopping; a folder that takes nothing.

#include "browse/picture_files.h"
#include "browse/picture_saves.h"
#include "picture/format.h"
#include "tests/browse/save_fixtures.h"
#include "tools/demo-site/demo_site.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <stop_token>

namespace lumikko {
namespace {

// An album of three pages or more, with a title no file name may hold and a
// PNG among its avatars that its address calls a JPEG.
demo::Album telling_album() {
    // Walks album ids upward from the first, skipping albums under three pages or whose title
    // lacks a character that file names forbid. It returns the first album holding a PNG avatar
    // whose address ends in .jpg. The loop ends only by returning, so the demo catalogue must hold
    // such an album.
    for (int id = demo::first_album_id;; ++id) {
        const demo::Album a = demo::album(id);
        if (a.page_count() < 3 || a.title.find_first_of("/:*?\"<>|") == std::string::npos)
            continue;
        for (int p = 1; p <= a.page_count(); ++p)
            for (int k = 1; k <= a.images_per_page[p - 1]; ++k)
                if (demo::avatar_spec(id, p, k).format == demo::PictureFormat::png &&
                    demo::avatar_path(id, p, k).ends_with(".jpg"))
                    return a;
    }
}

class PictureSaves : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(site.start(), 0);
        ASSERT_TRUE(dir.isValid());
        init_http();
    }
    // The site's end waits for idle kept-alive connections to close.
    void TearDown() override { release_http(); }

    std::string album_url() const { return site.origin() + demo::album_path(album); }

    std::vector<std::pair<std::string, std::string>> avatars() const {
        return testing::album_avatars(album);
    }

    // With the flag true and no avatars listed, run_save reads the album's pages itself, as the
    // request log checked below shows. Each progress report is stored before the caller's callback
    // sees it.
    SaveSummary save_album(std::stop_token stop = {},
                           std::function<void(const SaveProgress&)> told = {}) {
        const SaveOrder order{dir.path(), album_url(), album.title, true, {}, 1};
        return run_save(order, stop, [&](const SaveProgress& p) {
            progress.push_back(p);
            if (told)
                told(p);
        });
    }

    // Where the save is expected to put its files: the album's safe folder name under the
    // temporary folder.
    QString album_folder() const {
        return QDir(dir.path())
            .filePath(QString::fromStdString(album_folder_name(album.title, album_url())));
    }

    demo::DemoSite site;
    QTemporaryDir dir;
    const demo::Album album = telling_album();
    std::vector<SaveProgress> progress;
};

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(PictureSaves, WholeAlbumArrivesInPageOrderOnOneConnection) {
    const SaveSummary summary = save_album();
    const auto expected = avatars();
    EXPECT_EQ(summary.saved, static_cast<int>(expected.size()));
    EXPECT_EQ(summary.skipped, 0);
    EXPECT_TRUE(summary.failures.empty());
    EXPECT_EQ(summary.folder, album_folder());

    // The pages as the album loader asks for them, then every avatar in order.
    std::vector<std::string> wanted;
    // The album pages first in order, then every avatar in album order.
    for (int p = 1; p <= album.page_count(); ++p)
        wanted.push_back(demo::album_page_path(album, p));
    for (const auto& [path, bytes] : expected)
        wanted.push_back(path);
    const std::vector<demo::LoggedRequest> requests = site.requests();
    std::vector<std::string> targets;
    // Every request sharing the first one's connection with in_flight 1 shows they went out one
    // after another over a single connection.
    for (const demo::LoggedRequest& r : requests) {
        targets.push_back(r.target);
        EXPECT_EQ(r.connection, requests.front().connection) << r.target;
        EXPECT_EQ(r.in_flight, 1) << r.target;
    }
    EXPECT_EQ(targets, wanted);

    // Every avatar byte for byte, PNGs named .png whatever their address says.
    const QDir folder(album_folder());
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(),
              static_cast<qsizetype>(expected.size()));
    int mislabelled = 0;
    for (const auto& [path, bytes] : expected) {
        // Names are rebuilt with index 0 and checked byte for byte, which works because each
        // avatar path carries its own file name.
        const std::string name = picture_file_name(path, bytes, album.id, 0);
        EXPECT_EQ(read(folder.filePath(QString::fromStdString(name))).toStdString(), bytes) << name;
        if (sniff_format(bytes) == PictureFormat::png && path.ends_with(".jpg")) {
            EXPECT_TRUE(name.ends_with(".png")) << name;
            ++mislabelled;
        }
    }
    // telling_album guarantees at least one avatar whose address says JPEG while its bytes are
    // PNG.
    EXPECT_GT(mislabelled, 0);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().done, static_cast<int>(expected.size()));
    EXPECT_EQ(progress.back().total, static_cast<int>(expected.size()));
}

TEST_F(PictureSaves, SecondRunWritesNothingNew) {
    const int count = static_cast<int>(avatars().size());
    ASSERT_EQ(save_album().saved, count);
    // One file changed under the same name: kept, and the avatar goes beside it.
    const QDir folder(album_folder());
    // The first file by name gets extra bytes appended, so the next save finds that name taken by
    // other content.
    const QString first = folder.entryList(QDir::Files, QDir::Name).front();
    QFile changed(folder.filePath(first));
    ASSERT_TRUE(changed.open(QIODevice::Append));
    changed.write("changed");
    changed.close();

    const SaveSummary again = save_album();
    // Only that avatar is written again, beside the changed file; every other file matches and is
    // skipped, and the changed file keeps its bytes.
    EXPECT_EQ(again.saved, 1);
    EXPECT_EQ(again.skipped, count - 1);
    EXPECT_TRUE(again.failures.empty());
    EXPECT_EQ(folder.entryList(QDir::Files).size(), count + 1);
    EXPECT_TRUE(read(folder.filePath(first)).endsWith("changed"));
}

TEST_F(PictureSaves, StopLeavesWholeFilesOnly) {
    std::stop_source stop;
    const SaveSummary summary = save_album(stop.get_token(), [&](const SaveProgress& p) {
        // Stop is requested from the report for the third save, so the run ends with exactly three
        // whole files and no partial one.
        if (p.done == 3)
            stop.request_stop();
    });
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(summary.saved, 3);
    const QStringList left = QDir(album_folder()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left.size(), 3) << left.join(' ').toStdString();
    // Going on later saves the rest.
    const SaveSummary resumed = save_album();
    // The later run skips the three files already there and saves the rest.
    EXPECT_EQ(resumed.skipped, 3);
    EXPECT_EQ(resumed.saved, static_cast<int>(avatars().size()) - 3);
}

TEST_F(PictureSaves, FolderThatTakesNothingStopsTheSave) {
    const QString folder = testing::read_only_folder(dir);
    // The flag false with every avatar's bytes supplied, so nothing needs fetching, only writing
    // into a folder that refuses writes.
    SaveOrder order{folder, album_url(), album.title, false, {}, 1};
    const auto expected = avatars();
    for (const auto& [path, bytes] : expected)
        order.avatars.push_back({site.origin() + path, bytes});
    const SaveSummary summary = run_save(order, {}, [](const SaveProgress&) {});
    EXPECT_TRUE(summary.write_stopped);
    EXPECT_EQ(summary.saved, 0);
    // One failure, not one per avatar: the first failed write stops the whole save.
    ASSERT_EQ(summary.failures.size(), 1u);
    EXPECT_FALSE(summary.failures.front().write_error.isEmpty());
}

TEST_F(PictureSaves, PageSaveFetchesOnlyWhatTheSlotsLack) {
    SaveOrder order{dir.path(), album_url(), album.title, false, {}, 1};
    const auto expected = avatars();
    // Twelve avatars where every fourth, at k = 0, 4 and 8, comes without bytes, then an address
    // the site does not have.
    for (std::size_t k = 0; k < 12; ++k)
        order.avatars.push_back(
            {site.origin() + expected[k].first, k % 4 == 0 ? std::string() : expected[k].second});
    order.avatars.push_back({site.origin() + "/pic/missing/1_1.jpg", {}});
    const SaveSummary summary = run_save(order, {}, [](const SaveProgress&) {});
    // All twelve are saved, but only the three without bytes and the missing one are requested, in
    // order; the missing one fails with 404.
    EXPECT_EQ(summary.saved, 12);
    ASSERT_EQ(summary.failures.size(), 1u);
    EXPECT_EQ(summary.failures.front().status, 404);
    EXPECT_EQ(site.request_log(),
              (std::vector<std::string>{expected[0].first, expected[4].first, expected[8].first,
                                        "/pic/missing/1_1.jpg"}));
    for (std::size_t k = 0; k < 12; ++k) {
        const std::string name = picture_file_name(expected[k].first, expected[k].second, 0, 0);
        EXPECT_EQ(read(QDir(dir.path()).filePath(QString::fromStdString(name))).toStdString(),
                  expected[k].second);
    }
}

} // namespace
} // namespace lumikko
