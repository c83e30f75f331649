/*
 * Holds the shared control set and the placeholder, whose bytes are read from resources and
 * decoded once, on first use.
 */
#include "browse/browse_controls.h"

#include "picture/decoder.h"
#include "res/resources.h"

namespace lumikko {

BrowseControls browse_controls;

const Bytes& placeholder_picture() {
    static const Bytes bytes = resource_bytes(QStringLiteral(":/res/placeholder.bmp"));
    return bytes;
}

const QImage& placeholder_image() {
    static const QImage image = decode_picture(placeholder_picture());
    return image;
}

} // namespace lumikko
