#pragma once
// Writes res-gen's pictures under one folder with Qt's own writers (PNG, JPEG, BMP, SVG), making
// folders as needed; prints each file written and remembers whether any could not be.

#include "tools/res-gen/primitives.h"

#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <QSize>
#include <QString>

namespace lumikko::res_gen {

class Writer {
public:
    explicit Writer(const QDir& root)
        : root_(root) {}

    // format as QImageWriter names it ("PNG", "JPG", "BMP"); quality -1 is the writer's default.
    void image(const QString& rel, const QImage& img, const char* format, int quality = -1);
    // 1x and 2x of one picture, as <rel_base>.png and <rel_base>@2x.png.
    void both(const QString& rel_base, QSize size, const QColor& bg, const Draw& draw,
              bool alpha = false);
    // A drawing of size x size as SVG, for the icon theme's scalable size.
    void svg(const QString& rel, int size, const QString& title, const Draw& draw);

    bool ok() const { return ok_; }

private:
    // The file's path, its folder made; empty (and the failure told) when that fails.
    QString prepare(const QString& rel);
    // Puts the file written in its place.
    void finish(QSaveFile& file, const QString& rel);
    void fail(const QString& path, const QString& why);
    static void done(const QString& rel);

    QDir root_;
    bool ok_ = true;
};

} // namespace lumikko::res_gen
