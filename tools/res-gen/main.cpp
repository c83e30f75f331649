// lumikko-res-gen: draws every built-in picture of Lumikko (icon, logo, button pictures at 1x
// and 2x, the desktop icon set, sample avatars, the grid placeholder) into a folder.
//
//   QT_QPA_PLATFORM=offscreen lumikko-res-gen <output folder>
//
// Everything is drawn in logical pixels; the 2x pictures come from the same drawing code on an
// image with device pixel ratio 2, so both sizes stay in step.

#include "res/palette.h"
#include "tools/res-gen/buttons.h"
#include "tools/res-gen/drawings.h"
#include "tools/res-gen/primitives.h"
#include "tools/res-gen/writer.h"

#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstddef>
#include <cstdio>

using namespace lumikko::res_gen;
namespace palette = lumikko::palette;

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // Without the intended font the Chinese labels would come out as boxes or in a stand-in face.
    if (!QFontInfo(ui_font(14)).family().startsWith(font_family, Qt::CaseInsensitive)) {
        std::fprintf(stderr,
                     "lumikko-res-gen: font \"%s\" not found (install fonts-wqy-microhei)\n",
                     qPrintable(font_family));
        return 1;
    }

    Writer out{QDir(QString::fromLocal8Bit(argv[1]))};

    out.both("icon", QSize(48, 48), Qt::transparent, draw_icon, true);
    // The desktop's icon set: each size drawn at that size, and a scalable one.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        out.image(QStringLiteral("app_icon/%1.png").arg(size),
                  render(
                      QSize(size, size), 1, Qt::transparent,
                      [size](QPainter& p) { draw_app_icon(p, size); }, true),
                  "PNG");
    }
    out.svg("app_icon/scalable.svg", 256, QStringLiteral("Lumikko"),
            [](QPainter& p) { draw_app_icon(p, 256); });

    out.image("logo.jpg", render(QSize(128, 125), 1, palette::chrome, draw_logo), "JPG", 95);

    const auto& list = samples();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Sample& s = list[i];
        out.image(QStringLiteral("samples/sample%1.jpg").arg(int(i + 1), 2, 10, QChar('0')),
                  render(QSize(200, 200), 1, s.ground, [&](QPainter& p) { draw_sample(p, s); }),
                  "JPG", 92);
    }

    {
        // The program ships the placeholder as a plain 24-bit BMP, bottom-up, at 72 dpi: what
        // Qt's writer makes of an RGB32 image with that resolution.
        QImage placeholder(120, 120, QImage::Format_RGB32);
        placeholder.fill(Qt::white);
        placeholder.setDotsPerMeterX(2835);
        placeholder.setDotsPerMeterY(2835);
        QPainter p(&placeholder);
        p.setRenderHint(QPainter::Antialiasing);
        draw_picture_symbol(p);
        p.end();
        out.image("placeholder.bmp", placeholder, "BMP");
    }

    for (const Button& b : buttons()) {
        out.both("buttons/" + b.name, b.size, b.bg, b.draw);
    }
    return out.ok() ? 0 : 1;
}
