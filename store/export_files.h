#pragma once
// Files written from kept pictures: a safe name from the picture's URL and a
// write that never replaces another file. (The page save has the same rules;
// one writer should serve both.)

#include "text/text.h"

#include <QString>

#include <string_view>

namespace lumikko {

inline constexpr int max_file_name_bytes = 200;

// The file name part of a picture URL, percent-decoded, without its
// extension, made safe for any file system: / \ : * ? " < > | and control
// characters become "_", no leading dot, no trailing dot or space; "picture"
// when nothing is left.
QString safe_file_stem(std::string_view picture_url);

enum class FileWritten {
    written,       // a new file
    already_there, // a file of that name held these very bytes
    failed,
};

struct WrittenFile {
    FileWritten outcome = FileWritten::failed;
    QString path;
    QString error;
};

// Writes `bytes` into `folder` as stem + extension, or stem (2) + extension,
// (3)… when a file of that name holds other bytes; the name stays within
// max_file_name_bytes. Atomic: a failed write leaves no half file.
WrittenFile write_new_file(const QString& folder, const QString& stem, std::string_view extension,
                           const Bytes& bytes);

} // namespace lumikko
