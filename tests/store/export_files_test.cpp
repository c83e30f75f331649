/*
 * Checks the helpers used to export pictures to files: telling a picture's format from its leading
 * bytes and mapping it to an extension, making a file name stem from a picture's URL, and writing
 * a file under a name that never overwrites another. The table-driven tests run each case under
 * SCOPED_TRACE, so a failure names its input.
 */
#include "store/export_files.h"
#include "store/picture_format.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lumikko {
namespace {

using namespace std::literals;

TEST(PictureFormat, IsToldByTheFirstBytes) {
    // Each case gives leading bytes, the format kept_format must report and the extension for it.
    // An unknown format comes back empty and still maps to ".jpg", as the WAVE, html, empty and
    // cut-short cases show; the last case is the png case's first three bytes.
    const struct {
        std::string_view bytes;
        std::string_view format;
        std::string_view extension;
    } cases[] = {
        {"\xFF\xD8\xFF\xE0rest"sv, "jpeg", ".jpg"},
        {"\x89PNG\r\n\x1A\nrest"sv, "png", ".png"},
        {"GIF89a..."sv, "gif", ".gif"},
        {"GIF87a..."sv, "gif", ".gif"},
        {"RIFF\x10\0\0\0WEBPVP8 "sv, "webp", ".webp"},
        {"RIFF\x10\0\0\0WAVEfmt "sv, "", ".jpg"},
        {"BM\x36\0\0\0"sv, "bmp", ".bmp"},
        {"<html>"sv, "", ".jpg"},
        {""sv, "", ".jpg"},
        {"\x89PN"sv, "", ".jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        EXPECT_EQ(kept_format(c.bytes), c.format);
        EXPECT_EQ(kept_extension(kept_format(c.bytes)), c.extension);
    }
}

TEST(SafeFileStem, ComesFromTheUrlsFileName) {
    // The expected stems show that the query and fragment are dropped and escapes are decoded
    // before characters are judged. Characters not allowed in a file name become underscores, and
    // leading dots and trailing dots or spaces are trimmed. An empty result falls back to
    // "picture", and a 300-character name is cut to 184.
    const struct {
        std::string url;
        QString stem;
    } cases[] = {
        {"http://a.test/p/cat.jpg", "cat"},
        {"http://a.test/p/cat.jpg?x=1#y", "cat"},
        {"http://a.test/p/%E7%8C%AB.png", QString::fromUtf8("猫")},
        {"http://a.test/p/a%2Fb%5Cc.jpg", "b_c"},
        {"http://a.test/p/a:b*c%3F%22%3C%3E%7C.gif", "a_b_c_____"},
        {"http://a.test/p/%01ctl%7F.jpg", "_ctl_"},
        {"http://a.test/p/..hidden.jpg", "hidden"},
        {"http://a.test/p/trail. .jpg", "trail"},
        {"http://a.test/p/", "picture"},
        {"http://a.test/p/...", "picture"},
        {"http://a.test/p/" + std::string(300, 'x') + ".jpg", QString(184, u'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(safe_file_stem(c.url), c.stem);
    }
    // Cut on whole characters, within the limit.
    std::string long_name = "http://a.test/";
    // Each escape triple is the single three-byte character of the earlier case, so the name is
    // 300 bytes and must be cut on a character boundary; a cut inside one would decode to a
    // replacement character.
    for (int i = 0; i < 100; ++i)
        long_name += "%E7%8C%AB";
    const QString cut = safe_file_stem(long_name);
    EXPECT_LE(cut.toUtf8().size(), max_file_name_bytes);
    EXPECT_FALSE(cut.contains(QChar::ReplacementCharacter));
}

// Returns an empty array when the file cannot be opened, so an absent file compares unequal to any
// written content.
QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(WriteNewFile, NeverReplacesAnotherFile) {
    QTemporaryDir dir;
    const WrittenFile first = write_new_file(dir.path(), QStringLiteral("cat"), ".png", "one");
    EXPECT_EQ(first.outcome, FileWritten::written);
    EXPECT_EQ(first.path, dir.filePath(QStringLiteral("cat.png")));

    // An identical second write reports already_there with the first path. Different content gets
    // the next numbered name, and the first file keeps its bytes.
    const WrittenFile again = write_new_file(dir.path(), QStringLiteral("cat"), ".png", "one");
    EXPECT_EQ(again.outcome, FileWritten::already_there);
    EXPECT_EQ(again.path, first.path);

    const WrittenFile other = write_new_file(dir.path(), QStringLiteral("cat"), ".png", "two");
    EXPECT_EQ(other.outcome, FileWritten::written);
    EXPECT_EQ(other.path, dir.filePath(QStringLiteral("cat (2).png")));
    EXPECT_EQ(read_all(first.path), "one");
    EXPECT_EQ(read_all(other.path), "two");

    const WrittenFile third = write_new_file(dir.path(), QStringLiteral("cat"), ".png", "three");
    EXPECT_EQ(third.path, dir.filePath(QStringLiteral("cat (3).png")));

    // A target folder that does not exist makes the write fail, with a message in error.
    const WrittenFile nowhere =
        write_new_file(dir.filePath(QStringLiteral("missing")), QStringLiteral("cat"), ".png", "x");
    EXPECT_EQ(nowhere.outcome, FileWritten::failed);
    EXPECT_FALSE(nowhere.error.isEmpty());
}

} // namespace
} // namespace lumikko
