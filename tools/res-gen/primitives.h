#pragma once
// res-gen's colours besides the chrome's (res/palette.h) and the few drawing primitives every
// picture is made of. Everything is drawn in logical pixels on a QPainter.

#include "res/palette.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

namespace lumikko::res_gen {

extern const QString font_family;

// The pictures' own colours; the chrome's come from lumikko::palette.
inline const QColor accent(41, 112, 230); // the one accent colour
inline const QColor accent_dark(29, 88, 196);
inline const QColor accent_tint(232, 240, 253);
inline const QColor accent_line(170, 198, 245);
inline const QColor card_line(216, 218, 224);
inline const QColor text_dark(44, 46, 52);
inline const QColor text_mid(98, 102, 112);
// The side bar buttons' labels: a touch bluer than the side bar's own text (palette::side_text).
inline const QColor side_button_text(222, 224, 228);
inline const QColor danger(229, 72, 77);
inline const QColor danger_dark(184, 44, 50);
inline const QColor chrome_hover(98, 98, 98);
inline const QColor chrome_pressed(54, 54, 54);
inline const QColor chrome_glyph(226, 226, 226);

using Draw = std::function<void(QPainter&)>;

QFont ui_font(int pixels);

// The drawing on a size (logical pixels) x scale image: on bg, or on transparency with alpha.
QImage render(QSize size, qreal scale, const QColor& bg, const Draw& draw, bool alpha = false);

void fill_round(QPainter& p, const QRectF& r, qreal radius, const QColor& fill,
                const QColor& line = QColor());
void stroke_path(QPainter& p, const QPainterPath& path, const QColor& c, qreal width);
void fill_path(QPainter& p, const QPainterPath& path, const QColor& c);
void dot(QPainter& p, QPointF c, qreal rx, qreal ry, const QColor& col);
QPainterPath triangle(QPointF a, QPointF b, QPointF c);

void text(QPainter& p, const QRectF& r, const QString& s, int pixels, const QColor& c,
          int flags = Qt::AlignCenter);
qreal text_width(const QString& s, int pixels);

// A chevron pointing left (dir -1) or right (dir +1), centred on c.
QPainterPath chevron(QPointF c, qreal half_height, int dir);

// An icon of width icon_w followed by a label, centred together in r.
void icon_and_label(QPainter& p, const QRectF& r, qreal icon_w, qreal gap, const QString& label,
                    int pixels, const QColor& c, const std::function<void(QPointF)>& icon);

} // namespace lumikko::res_gen
