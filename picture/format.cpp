/*
 * Recognises a picture's format from its opening signature bytes, names a format's file extension,
 * and hashes picture bytes with SHA-256; the three functions are independent and keep no state.
 */
#include "picture/format.h"

#include <QCryptographicHash>

namespace lumikko {

PictureFormat sniff_format(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xD8\xFF"))
        return PictureFormat::jpeg;
    if (bytes.starts_with("\x89PNG\r\n\x1A\n"))
        return PictureFormat::png;
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))
        return PictureFormat::gif;
    // Twelve bytes at least, so bytes 8 to 11 (after the RIFF size field) exist to hold the WEBP
    // tag.
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
        return PictureFormat::webp;
    // "BM" alone is too common a start of text; the header's reserved words are zero.
    if (bytes.size() >= 14 && bytes.starts_with("BM") &&
        bytes.substr(6, 4) == std::string_view("\0\0\0\0", 4))
        return PictureFormat::bmp;
    return PictureFormat::unknown;
}

std::string_view format_extension(PictureFormat format) {
    switch (format) {
    case PictureFormat::jpeg:
        return "jpg";
    case PictureFormat::png:
        return "png";
    case PictureFormat::gif:
        return "gif";
    case PictureFormat::webp:
        return "webp";
    case PictureFormat::bmp:
        return "bmp";
    case PictureFormat::unknown:
        break;
    }
    // An unknown format falls through to an empty view.
    return {};
}

std::string picture_digest(std::string_view bytes) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                 QCryptographicHash::Sha256);
    // The raw 32 hash bytes, not hex text; the explicit length keeps any zero bytes among them.
    return {hash.constData(), static_cast<std::size_t>(hash.size())};
}

} // namespace lumikko
