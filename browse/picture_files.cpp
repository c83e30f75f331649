/*
 * Turns text from the site into file and folder names that can be written to disk and still copied
 * to a FAT or Windows drive. Pictures are then written without ever replacing an existing file.
 * safe_file_name is the core: it cleans the name one UTF-8 character at a time and then trims it.
 * picture_file_name builds on it, adding a fallback name and room for a numeric suffix.
 * save_picture_file then tries "name", "name (2)" and so on until it finds a free name or a file
 * that already holds the same bytes.
 */
#include "browse/picture_files.h"

#include "picture/format.h"
#include "text/encoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace lumikko {

namespace {

bool forbidden(unsigned char c) {
    static constexpr std::string_view reserved = "/\\:*?\"<>|";
    // Control bytes below 0x20, DEL and the separators and characters Windows forbids all count as
    // forbidden.
    return c < 0x20 || c == 0x7F || reserved.find(static_cast<char>(c)) != std::string_view::npos;
}

// The C1 controls, U+0080 to U+009F, are two bytes: C2 80 to C2 9F.
bool c1_control(std::string_view name, std::size_t i, std::size_t unit) {
    // A unit of 2 ensures that i + 1 is inside the name.
    return unit == 2 && static_cast<unsigned char>(name[i]) == 0xC2 &&
           static_cast<unsigned char>(name[i + 1]) < 0xA0;
}

bool trimmed_at_end(char c) {
    return c == '.' || c == ' ';
}

// Names Windows keeps for devices, with any extension.
bool device_name(std::string_view name) {
    static constexpr std::array<std::string_view, 4> plain{"CON", "PRN", "AUX", "NUL"};
    // Only the part before the first dot counts, without trailing spaces and in upper case.
    // "com1.png" gives COM1, a device name; "COM0" is not one.
    std::string stem(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (char& c : stem)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (std::find(plain.begin(), plain.end(), stem) != plain.end())
        return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
           stem[3] >= '1' && stem[3] <= '9';
}

// The last path piece of a URL, without query or fragment.
std::string_view last_piece(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = url.rfind('/');
    return slash == std::string_view::npos ? url : url.substr(slash + 1);
}

bool same_bytes(const QString& path, std::string_view bytes) {
    QFile file(path);
    // Comparing sizes first means a file of a different length is never read.
    if (file.size() != static_cast<qint64>(bytes.size()) || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray held = file.readAll();
    return std::string_view(held.constData(), static_cast<std::size_t>(held.size())) == bytes;
}

} // namespace

Text safe_file_name(std::string_view name, std::string_view fallback, std::size_t max_bytes) {
    Text safe;
    for (std::size_t i = 0; i < name.size();) {
        bool valid = false;
        const std::size_t unit = utf8_unit(name, i, valid);
        // An invalid byte is costed as the single "_" it becomes. The loop stops before the result
        // would pass max_bytes, so a cut always falls between characters.
        const bool too_long = safe.size() + (valid ? unit : 1) > max_bytes;
        if (too_long)
            break;
        if (!valid || (unit == 1 && forbidden(static_cast<unsigned char>(name[i]))) ||
            c1_control(name, i, unit))
            safe += '_';
        else
            safe.append(name.substr(i, unit));
        i += valid ? unit : 1;
    }
    // Leading dots and spaces are dropped, which also removes a name that is only dots.
    const std::size_t first = safe.find_first_not_of(". ");
    safe.erase(0, first == Text::npos ? safe.size() : first);
    while (!safe.empty() && trimmed_at_end(safe.back()))
        safe.pop_back();
    if (safe.empty())
        return Text(fallback);
    // Example: "CON.txt" becomes "_CON.txt". With max_bytes 3, "NUL" becomes "_NUL" and then
    // "_NU".
    if (device_name(safe)) {
        safe.insert(0, "_");
        // The mark may take the last character's room: that character goes,
        // whole, and what it leaves at the end is trimmed again.
        while (safe.size() > max_bytes) {
            // UTF-8 continuation bytes (10xxxxxx) are dropped first, then the lead byte, so no
            // partial character is left.
            while ((static_cast<unsigned char>(safe.back()) & 0xC0) == 0x80)
                safe.pop_back();
            safe.pop_back();
        }
        while (trimmed_at_end(safe.back()))
            safe.pop_back();
    }
    return safe;
}

int album_number(std::string_view album_url) {
    const std::string_view piece = last_piece(album_url);
    std::size_t end = 0;
    // At most nine digits are read, so std::stoi cannot overflow an int. A piece with no leading
    // digit gives 0.
    while (end < piece.size() && end < 9 && std::isdigit(static_cast<unsigned char>(piece[end])))
        ++end;
    return end == 0 ? 0 : std::stoi(std::string(piece.substr(0, end)));
}

Text picture_file_name(std::string_view url, std::string_view bytes, int album, int place) {
    const std::string_view extension = format_extension(sniff_format(bytes));
    if (extension.empty())
        return {};
    Text stem = url_decode_utf8(last_piece(url));
    // A dot at position 0 is kept, so ".png" is not stripped to nothing here; safe_file_name then
    // removes the leading dot.
    if (const std::size_t dot = stem.rfind('.'); dot != Text::npos && dot > 0)
        stem.erase(dot);
    // Room for " (999)" and the extension within the limit.
    const std::size_t room = max_file_name_bytes - 6 - 1 - extension.size();
    // Example: album 12345, place 3 gives "12345_3". With "jpg", room is 200 - 6 - 1 - 3 = 190.
    const Text fallback = std::to_string(album) + "_" + std::to_string(place);
    return safe_file_name(stem, fallback, room) + "." + Text(extension);
}

Text album_folder_name(std::string_view title, std::string_view album_url) {
    const int number = album_number(album_url);
    return safe_file_name(title, number > 0 ? std::to_string(number) : Text("album"));
}

QString write_picture_file(const QString& path, std::string_view bytes) {
    // QSaveFile writes to a temporary file and replaces the target only on commit. A short write
    // or a failed commit leaves the target untouched.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) &&
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
            static_cast<qint64>(bytes.size()) &&
        file.commit())
        return {};
    return file.errorString();
}

SavedFile save_picture_file(const QString& folder, const Text& name, std::string_view bytes) {
    const QDir dir(folder);
    const QFileInfo named(QString::fromStdString(name));
    // completeBaseName keeps inner dots: "a.b.png" gives stem "a.b" and suffix ".png".
    const QString stem = named.completeBaseName();
    const QString suffix = named.suffix().isEmpty() ? QString() : "." + named.suffix();
    constexpr int max_tries = 1000;
    for (int n = 1; n <= max_tries; ++n) {
        const QString path = dir.filePath(
            n == 1 ? named.fileName() : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
        const QFileInfo existing(path);
        // A link counts as taken even when it leads nowhere, so the write never goes through a
        // link.
        if (existing.exists() || existing.isSymLink()) {
            if (existing.isFile() && same_bytes(path, bytes))
                return {SavedFile::Outcome::already_saved, path, {}};
            continue;
        }
        QString error = write_picture_file(path, bytes);
        if (error.isEmpty())
            return {SavedFile::Outcome::written, path, {}};
        // A write error ends the search rather than moving on to the next name.
        return {SavedFile::Outcome::failed, path, std::move(error)};
    }
    // All 1000 names are held by other bytes.
    return {SavedFile::Outcome::failed, dir.filePath(named.fileName()),
            QString::fromUtf8("同名的文件太多")};
}

} // namespace lumikko
