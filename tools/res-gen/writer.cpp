/*
 * Writes each picture as a file under root_. prepare makes the folder first. Each file is written
 * through a QSaveFile, and finish commits it into place. Any failure is reported through fail,
 * which clears ok_, but the remaining files are still attempted.
 */
#include "tools/res-gen/writer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QRect>
#include <QSaveFile>
#include <QSvgGenerator>

#include <cstdio>

namespace lumikko::res_gen {

QString Writer::prepare(const QString& rel) {
    const QString path = root_.filePath(rel);
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        fail(path, QStringLiteral("cannot make the folder %1").arg(folder));
        return {};
    }
    return path;
}

void Writer::image(const QString& rel, const QImage& img, const char* format, int quality) {
    const QString path = prepare(rel);
    if (path.isEmpty())
        return;
    // Written whole or not at all: a picture cut short would be committed as if it were drawn.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(path, file.errorString());
    QImageWriter writer(&file, format);
    writer.setQuality(quality);
    // Nothing has been committed yet, so the file at this path is left as it was.
    if (!writer.write(img))
        return fail(path, writer.errorString());
    finish(file, rel);
}

void Writer::both(const QString& rel_base, QSize size, const QColor& bg, const Draw& draw,
                  bool alpha) {
    image(rel_base + ".png", render(size, 1, bg, draw, alpha), "PNG");
    image(rel_base + "@2x.png", render(size, 2, bg, draw, alpha), "PNG");
}

void Writer::svg(const QString& rel, int size, const QString& title, const Draw& draw) {
    const QString path = prepare(rel);
    if (path.isEmpty())
        return;
    // The drawing is rendered into memory first, so the file is opened only once the SVG is
    // complete.
    QBuffer buffer;
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(size, size));
    generator.setViewBox(QRect(0, 0, size, size));
    generator.setTitle(title);
    {
        // The painter ends with this scope, and the generator's output is completed before the
        // buffer is read.
        QPainter p(&generator);
        p.setRenderHints(QPainter::Antialiasing);
        draw(p);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(path, file.errorString());
    // A short write counts as a failure, and nothing is committed.
    if (file.write(buffer.data()) != buffer.data().size())
        return fail(path, file.errorString());
    finish(file, rel);
}

void Writer::finish(QSaveFile& file, const QString& rel) {
    // commit replaces the target only when everything was written. On success the relative name is
    // printed to stdout.
    if (file.commit())
        done(rel);
    else
        fail(file.fileName(), file.errorString());
}

void Writer::fail(const QString& path, const QString& why) {
    std::fprintf(stderr, "lumikko-res-gen: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(why));
    // ok_ only ever goes from true to false, so main's exit code reflects any failure.
    ok_ = false;
}

void Writer::done(const QString& rel) {
    std::printf("%s\n", qPrintable(rel));
}

} // namespace lumikko::res_gen
