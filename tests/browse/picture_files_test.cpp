/*
 * Checks the pure naming helpers and the file writer behind picture saving. One helper turns any
 * text into a file name within a byte limit; another names a picture from its URL and sniffed
 * bytes, and another names an album's folder. The writer puts a picture into a folder without ever
 * overwriting, and it reuses an earlier file only when its bytes are identical.
 */
#include "browse/picture_files.h"

#include "tests/browse/save_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace lumikko {
namespace {

using namespace std::string_literals;

// Byte strings that open with the JPEG and PNG signatures followed by plain text, so the format
// can be told only from their first bytes.
const std::string jpeg = "\xFF\xD8\xFF\xE0 a jpeg"s;
const std::string png = "\x89PNG\r\n\x1A\n a png"s;

TEST(SafeFileName, MakesHostileNamesSafe) {
    // The default limit is 200 bytes and cuts only between characters: 199 a's plus a 3-byte
    // character would be 202, so the character goes. A device name's leading underscore counts
    // toward the limit: aux. plus 193 x's plus one character is 200, the mark makes 201, and the
    // character is dropped whole. For prn.x, the mark pushes the z out and the spaces left at the
    // end are stripped.
    const std::string long_name = std::string(199, 'a') + "头像"; // 205 bytes
    // Separators and reserved characters each become an underscore. Leading dots and trailing dots
    // and spaces are dropped, and a name left empty takes the fallback, so ../../etc/passwd
    // becomes .._.._etc_passwd and then _.._etc_passwd. Control bytes, two-byte control
    // characters, invalid bytes and a cut-off character each become one underscore, while the
    // no-break space stays.
    const struct {
        std::string name;
        std::string safe;
    } cases[] = {
        {"头像 01", "头像 01"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"..", "fallback"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {".hidden", "hidden"},
        {"...", "fallback"},
        {"", "fallback"},
        {"   ", "fallback"},
        {"name. . ", "name"},
        {"tab\there\nnew\x7F", "tab_here_new_"},
        {"next\xC2\x85line\xC2\x9F no-break\xC2\xA0space", "next_line_ no-break\xC2\xA0space"},
        {"bad \xFF\xFE utf8", "bad __ utf8"},
        {"cut \xE5\xA4", "cut __"},
        {long_name, std::string(199, 'a')},
        {std::string(300, 'x'), std::string(200, 'x')},
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"com1", "_com1"},
        {"console", "console"},
        // The device mark never takes a name past the limit.
        {"con." + std::string(196, 'x'), "_con." + std::string(195, 'x')},
        {"aux." + std::string(193, 'x') + "头", "_aux." + std::string(193, 'x')},
        {"prn.x" + std::string(194, ' ') + "z", "_prn.x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safe_file_name(c.name, "fallback"), c.safe) << c.name;
}

// 120 three-byte characters make 360 bytes. Any limit of 3 or more keeps whole characters only,
// while limits 1 and 2 fit none and leave the one-byte fallback.
TEST(SafeFileName, NeverLongerThanTheLimitAndNeverEndsMidCharacter) {
    std::string name;
    for (int i = 0; i < 120; ++i)
        name += "图";
    for (std::size_t limit : {1u, 2u, 3u, 4u, 100u, 200u}) {
        const Text safe = safe_file_name(name, "f", limit);
        EXPECT_LE(safe.size(), std::max<std::size_t>(limit, 1));
        EXPECT_EQ(safe.size() % 3, limit < 3 ? 1u : 0u) << limit; // whole characters, or "f"
    }
}

// The name is the last path segment, percent-decoded and made safe, without query or fragment, and
// its extension follows the sniffed bytes, not the address. An empty segment falls back to the two
// numbers, 123_7, and bytes that are no picture give no name.
TEST(PictureFileName, TakesTheUrlsNameAndTheBytesFormat) {
    const struct {
        std::string url;
        std::string bytes;
        std::string name;
    } cases[] = {
        {"http://s/pic/123/1_4.jpg", jpeg, "1_4.jpg"},
        {"http://s/pic/123/png8.jpg", png, "png8.png"},
        {"http://s/pic/123/1_4.png?x=1#y", png, "1_4.png"},
        {"http://s/pic/%E5%A4%B4%E5%83%8F.jpeg", jpeg, "头像.jpg"},
        {"http://s/pic/a%2Fb%3A.jpg", jpeg, "a_b_.jpg"},
        {"http://s/pic/..%2F..%2Fx.jpg", jpeg, "_.._x.jpg"},
        {"http://s/pic/", jpeg, "123_7.jpg"},
        {"http://s/pic/.jpg", png, "jpg.png"},
        {"http://s/pic/name", png, "name.png"},
        {"http://s/pic/x.jpg", "<html>not found</html>", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(picture_file_name(c.url, c.bytes, 123, 7), c.name) << c.url;
    const Text long_one =
        picture_file_name("http://s/" + std::string(400, 'n') + ".jpg", png, 1, 1);
    EXPECT_LE(long_one.size() + 6, max_file_name_bytes); // room for " (999)"
    EXPECT_TRUE(long_one.ends_with(".png"));
}

TEST(AlbumFolderName, TitleElseNumber) {
    EXPECT_EQ(album_folder_name("女生头像: \"限定\"", "http://s/qqtouxiang/a/12345.html"),
              "女生头像_ _限定_");
    EXPECT_EQ(album_folder_name("", "http://s/qqtouxiang/a/12345"), "12345");
    // A title that cleans to nothing falls back to the number, read without the _2 page suffix and
    // .html.
    EXPECT_EQ(album_folder_name("..", "http://s/qqtouxiang/a/12345_2.html"), "12345");
    EXPECT_EQ(album_folder_name("", "http://s/qqtouxiang/a/"), "album");
    EXPECT_EQ(album_number("http://s/x/98765.html"), 98765);
    EXPECT_EQ(album_number("http://s/x/abc.html"), 0);
}

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

TEST(SavePictureFile, NeverOverwrites) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();

    SavedFile first = save_picture_file(folder, "x.png", png);
    EXPECT_EQ(first.outcome, SavedFile::Outcome::written);
    EXPECT_EQ(first.path, QDir(folder).filePath("x.png"));
    EXPECT_EQ(read(first.path).toStdString(), png);

    // The same bytes again: already there.
    SavedFile again = save_picture_file(folder, "x.png", png);
    EXPECT_EQ(again.outcome, SavedFile::Outcome::already_saved);
    EXPECT_EQ(again.path, first.path);

    // Other bytes of the same name go beside it, and are found there next time.
    SavedFile other = save_picture_file(folder, "x.png", png + "!");
    EXPECT_EQ(other.outcome, SavedFile::Outcome::written);
    EXPECT_EQ(QFileInfo(other.path).fileName(), "x (2).png");
    EXPECT_EQ(read(first.path).toStdString(), png);
    EXPECT_EQ(save_picture_file(folder, "x.png", png + "!").outcome,
              SavedFile::Outcome::already_saved);
    EXPECT_EQ(QFileInfo(save_picture_file(folder, "x.png", png + "?").path).fileName(),
              "x (3).png");

    // A folder in the way is skipped like a file.
    ASSERT_TRUE(QDir(folder).mkdir("y.jpg"));
    EXPECT_EQ(QFileInfo(save_picture_file(folder, "y.jpg", jpeg).path).fileName(), "y (2).jpg");
    // A name without extension.
    write(QDir(folder).filePath("z"), "old");
    EXPECT_EQ(QFileInfo(save_picture_file(folder, "z", jpeg).path).fileName(), "z (2)");
    // Nothing but the files written, no temporary ones.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 6);
}

TEST(SavePictureFile, ReadOnlyFolderFails) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = testing::read_only_folder(dir);
    const SavedFile saved = save_picture_file(folder, "x.jpg", jpeg);
    EXPECT_EQ(saved.outcome, SavedFile::Outcome::failed);
    EXPECT_FALSE(saved.error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("x.jpg")));
}

} // namespace
} // namespace lumikko
