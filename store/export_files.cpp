/*
 * Derives file names from picture URLs and writes picture bytes to new files without overwriting
 * anything. safe_file_stem takes the URL's last path segment, decodes it, drops its extension,
 * replaces control and reserved characters, and trims dots and spaces within a UTF-8 byte budget.
 * write_new_file tries the stem, then "stem (2)" and so on, until a name is free or an existing
 * file already holds the same bytes. It writes through QSaveFile, so a failed write leaves no
 * partial file at the path.
 */
#include "store/export_files.h"

#include "text/encoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace lumikko {

namespace {

// Cuts whole characters off the end until the UTF-8 form fits in `bytes`.
QString fit_bytes(QString text, int bytes) {
    while (!text.isEmpty() && text.toUtf8().size() > bytes) {
        // Chopping a low surrogate leaves its high half at the end, and that is removed too, so no
        // half pair remains.
        text.chop(1);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

// A name made only of dots and spaces comes back empty.
QString tidy_ends(QString name) {
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    return name;
}

bool same_bytes(const QString& path, const Bytes& bytes) {
    QFile file(path);
    // Sizes are compared first, so a file of another size is never read.
    if (file.size() != static_cast<qint64>(bytes.size()) || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray held = file.readAll();
    return held.size() == static_cast<qsizetype>(bytes.size()) &&
           std::equal(held.begin(), held.end(), bytes.begin());
}

} // namespace

QString safe_file_stem(std::string_view picture_url) {
    // From "a/b%2Fc.png?x=1" this keeps "b%2Fc.png", which decodes to "b/c.png" and then becomes
    // "c".
    std::string_view path = picture_url.substr(0, picture_url.find_first_of("?#"));
    path = path.substr(
        path.find_last_of('/') == std::string_view::npos ? 0 : path.find_last_of('/') + 1);
    QString name = QString::fromStdString(url_decode_utf8(path));
    // Decoding may have brought separators back: only the last part names the file.
    name = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot > 0 keeps a name that only starts with a dot, such as ".png", whole.
    if (dot > 0)
        name.truncate(dot);
    for (QChar& c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    // 16 bytes are left for the number and extension that write_new_file adds.
    name = tidy_ends(fit_bytes(tidy_ends(name), max_file_name_bytes - 16));
    return name.isEmpty() ? QStringLiteral("picture") : name;
}

WrittenFile write_new_file(const QString& folder, const QString& stem, std::string_view extension,
                           const Bytes& bytes) {
    const QString ext =
        QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size()));
    WrittenFile result;
    for (int n = 1;; ++n) {
        // The first try is the plain name; later ones add " (2)", " (3)" before the extension, and
        // the stem is shortened so that the whole name fits max_file_name_bytes.
        const QString suffix = n == 1 ? ext : QStringLiteral(" (%1)").arg(n) + ext;
        const QString name =
            tidy_ends(
                fit_bytes(stem, max_file_name_bytes - static_cast<int>(suffix.toUtf8().size()))) +
            suffix;
        result.path = QDir(folder).filePath(name);
        if (!QFileInfo::exists(result.path))
            break;
        // An identical file already at that name counts as done, so no second copy is written.
        if (same_bytes(result.path, bytes)) {
            result.outcome = FileWritten::already_there;
            return result;
        }
    }
    QSaveFile file(result.path);
    if (file.open(QIODevice::WriteOnly) &&
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
            static_cast<qint64>(bytes.size()) &&
        file.commit()) {
        result.outcome = FileWritten::written;
        return result;
    }
    result.error = file.errorString();
    return result;
}

} // namespace lumikko
