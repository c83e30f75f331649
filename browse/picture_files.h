#pragma once
// Files and folders named from the site's text, and pictures written into them
// without ever replacing a file. Names survive a copy to a FAT or Windows drive
// too.

#include "text/text.h"

#include <QString>

#include <cstddef>
#include <string_view>

namespace lumikko {

inline constexpr std::size_t max_file_name_bytes = 200;

// `name` made safe as one file or folder name: separators, the characters
// Windows forbids and control characters (C0, DEL and C1) become "_", invalid
// UTF-8 too; no leading dot, no trailing dot or space, no device name, at most
// max_bytes bytes of UTF-8 (cut between characters). `fallback` (safe already)
// when nothing is left.
Text safe_file_name(std::string_view name, std::string_view fallback,
                    std::size_t max_bytes = max_file_name_bytes);

// The album number in an album's URL (the digits of its last path piece, as in
// ".../12345.html" or ".../12345_2.html"); 0 when there is none.
int album_number(std::string_view album_url);

// The file name for picture `place` (from 1) of album `album`: the name in the
// URL's last path piece without its extension, percent-decoded and made safe
// ("<album>_<place>" when the URL has none), then the extension of the bytes'
// own format. Empty when the bytes are no picture format we know.
Text picture_file_name(std::string_view url, std::string_view bytes, int album, int place);

// The folder an album is saved into: its title made safe, else its number.
Text album_folder_name(std::string_view title, std::string_view album_url);

struct SavedFile {
    enum class Outcome {
        written,       // a new file
        already_saved, // a file of that name held these very bytes
        failed,        // nothing written; error says why
    };
    Outcome outcome = Outcome::failed;
    QString path; // the file written or found
    QString error;
};

// Writes `bytes` as the file at `path`, atomically, replacing a file there (the
// user has agreed to that). Empty when written, else the disk's word.
QString write_picture_file(const QString& path, std::string_view bytes);

// Writes `bytes` as `name` in `folder`, atomically. A file of that name with
// other bytes is left alone and the next free "x (2).png", "x (3).png", … is
// taken instead.
SavedFile save_picture_file(const QString& folder, const Text& name, std::string_view bytes);

} // namespace lumikko
