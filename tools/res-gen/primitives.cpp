/*
 * Sets the font and image rules shared by res-gen's pictures, plus small painting helpers. render
 * builds the image every picture is drawn onto, and the helpers draw shapes, paths and text in
 * logical pixels. Most helpers save and restore the painter, so callers can chain them without one
 * leaking its pen or brush into the next.
 */
#include "tools/res-gen/primitives.h"

#include <QFontMetricsF>
#include <QPen>

namespace lumikko::res_gen {

const QString font_family = QStringLiteral("WenQuanYi Micro Hei");

QFont ui_font(int pixels) {
    QFont f(font_family);
    f.setPixelSize(pixels);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QImage render(QSize size, qreal scale, const QColor& bg, const Draw& draw, bool alpha) {
    // The image holds size times scale device pixels, so a 48x48 picture at scale 2 is 96x96.
    QImage img(size * scale, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    img.setDevicePixelRatio(scale);
    // With alpha the image starts transparent and bg is not used.
    img.fill(alpha ? QColor(Qt::transparent) : bg);
    {
        // The painter ends with this scope, before the ratio is reset and the image returned.
        QPainter p(&img);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
        draw(p);
    }
    // Resetting the ratio to 1 makes the returned image report its device pixels as its size.
    img.setDevicePixelRatio(1);
    return img;
}

void fill_round(QPainter& p, const QRectF& r, qreal radius, const QColor& fill,
                const QColor& line) {
    p.save();
    // The default QColor() is invalid, so leaving line out draws no outline.
    if (line.isValid()) {
        p.setPen(QPen(line, 1));
    } else {
        p.setPen(Qt::NoPen);
    }
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

void stroke_path(QPainter& p, const QPainterPath& path, const QColor& c, qreal width) {
    p.save();
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

void fill_path(QPainter& p, const QPainterPath& path, const QColor& c) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
    p.restore();
}

void dot(QPainter& p, QPointF c, qreal rx, qreal ry, const QColor& col) {
    // This helper does not save or restore, so the painter keeps this pen and brush afterwards.
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    p.drawEllipse(c, rx, ry);
}

void text(QPainter& p, const QRectF& r, const QString& s, int pixels, const QColor& c, int flags) {
    p.save();
    p.setFont(ui_font(pixels));
    p.setPen(c);
    p.drawText(r, flags, s);
    p.restore();
}

qreal text_width(const QString& s, int pixels) {
    return QFontMetricsF(ui_font(pixels)).horizontalAdvance(s);
}

QPainterPath chevron(QPointF c, qreal half_height, int dir) {
    // With half_height 10, dir +1 and c at (0,0), the points are (-3.1,-10), (3.1,0) and
    // (-3.1,10), so the tip points right.
    const qreal w = half_height * 0.62;
    QPainterPath path;
    path.moveTo(c.x() - dir * w / 2, c.y() - half_height);
    path.lineTo(c.x() + dir * w / 2, c.y());
    path.lineTo(c.x() - dir * w / 2, c.y() + half_height);
    return path;
}

void icon_and_label(QPainter& p, const QRectF& r, qreal icon_w, qreal gap, const QString& label,
                    int pixels, const QColor& c, const std::function<void(QPointF)>& icon) {
    // With icon_w 16, gap 6 and a 40-pixel label, total is 62. The icon is centred 23 left of the
    // centre and the text starts 9 left of it.
    const qreal total = icon_w + gap + text_width(label, pixels);
    const qreal x0 = r.center().x() - total / 2;
    icon(QPointF(x0 + icon_w / 2, r.center().y()));
    text(p, QRectF(x0 + icon_w + gap, r.top(), total, r.height()), label, pixels, c,
         Qt::AlignLeft | Qt::AlignVCenter);
}

QPainterPath triangle(QPointF a, QPointF b, QPointF c) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

} // namespace lumikko::res_gen
