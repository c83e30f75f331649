#pragma once
// A picture handed to another program: on the clipboard, or dragged out as a
// file and as image data. Every offer lists image/png first: some clipboards
// (Weston's) keep only the first type offered.

#include "text/text.h"

#include <QImage>
#include <QString>

#include <functional>

class QMimeData;
class QWidget;

namespace lumikko {

// `image` as the clipboard and a drop take it: image/png first, then the other
// image types Qt offers for an image. Null for a null image.
QMimeData* image_mime_data(const QImage& image);

// Puts `image` on the clipboard at its own size; false when it is null.
bool copy_image(const QImage& image);

// The folder dragged pictures are written to, under the cache location, made
// when first asked for and removed with everything in it when the program ends.
// Empty when it cannot be made.
QString drag_folder();

// What a drag carries: `file_bytes` written as `file_name` (made safe) into a
// folder of this drag's own in drag_folder(), offered as text/uri-list, and
// `image` as image data. Null when the file cannot be written or the image is
// null.
QMimeData* picture_drag_data(const QImage& image, const Bytes& file_bytes,
                             const QString& file_name);

// Runs a drag from `source` carrying `data` (taking it over). The real one
// runs QDrag; tests replace it (an empty function restores the real one).
using DragRunner = std::function<void(QWidget* source, QMimeData* data)>;
void set_drag_runner(DragRunner runner);
void run_picture_drag(QWidget* source, QMimeData* data);

} // namespace lumikko
