/*
 * Gives the toolkit tests encoded and solid-colour images, a wait that keeps the Qt event loop
 * turning until a condition holds, and a per-channel pixel comparison. The helpers share no state;
 * wait_until needs a QCoreApplication on the calling thread.
 */
#pragma once
// Helpers shared by the toolkit tests.

#include "text/text.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QImage>
#include <QImageWriter>
#include <QThread>

#include <cstdlib>

namespace lumikko::test {

inline Bytes encode(const QImage& image, const char* format, int quality = 95) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // An empty Bytes means the writer failed, for example because the format is unknown.
    if (!writer.write(image))
        return {};
    return Bytes(data.constData(), static_cast<std::size_t>(data.size()));
}

inline QImage filled(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(size, format);
    image.fill(colour);
    return image;
}

// Handles events, deferred deletions included, until `done` holds or a
// generous bound passes; gives the final answer of `done`.
template <class Done> bool wait_until(Done done, int bound_ms = 5000) {
    QDeadlineTimer deadline(bound_ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Deletions requested with deleteLater are delivered explicitly here, since a loop of
        // processEvents calls alone does not reliably run them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return done();
}

// True only when all four channels, alpha included, are each within the tolerance.
inline bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance &&
           std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

} // namespace lumikko::test
