/*
 * Lists every picture button that res-gen renders, each as a Button whose draw callback paints it
 * onto a QPainter. The file-local helpers draw small glyphs around a given centre. buttons()
 * combines them with the shared primitives into groups: window close and minimise in normal, hover
 * and pressed states, side-bar tabs, list and album paging, tag pills, and search, save and copy
 * actions. Each callback captures by value the sizes, points and words it needs, because it runs
 * after buttons() has returned.
 */
#include "tools/res-gen/buttons.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <cmath>

namespace lumikko::res_gen {

namespace {

void cross(QPainter& p, QPointF c, qreal half, const QColor& col) {
    // The cross is the two diagonals of a square whose half side is half, stroked at 1.8.
    QPainterPath x;
    x.moveTo(c.x() - half, c.y() - half);
    x.lineTo(c.x() + half, c.y() + half);
    x.moveTo(c.x() + half, c.y() - half);
    x.lineTo(c.x() - half, c.y() + half);
    stroke_path(p, x, col, 1.8);
}

void minus(QPainter& p, QPointF c, qreal half, const QColor& col) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    // The bar is 2 px tall and 2*half wide, centred on c, with its ends rounded by radius 1.
    p.drawRoundedRect(QRectF(c.x() - half, c.y() - 1, 2 * half, 2), 1, 1);
    p.restore();
}

void magnifier(QPainter& p, QPointF c, const QColor& col) {
    QPainterPath m;
    // The lens sits 1.5 up and to the left of c and the handle runs down and right to +5.6, so
    // lens and handle together stay balanced about c.
    m.addEllipse(QPointF(c.x() - 1.5, c.y() - 1.5), 4.8, 4.8);
    m.moveTo(c.x() + 2.2, c.y() + 2.2);
    m.lineTo(c.x() + 5.6, c.y() + 5.6);
    stroke_path(p, m, col, 1.8);
}

void download_glyph(QPainter& p, QPointF c, const QColor& col) {
    QPainterPath d;
    // The shaft runs from 6.5 above c to 2 below it, and the arrow head meets its lower end.
    d.moveTo(c.x(), c.y() - 6.5);
    d.lineTo(c.x(), c.y() + 2);
    d.moveTo(c.x() - 4, c.y() - 2);
    d.lineTo(c.x(), c.y() + 2);
    d.lineTo(c.x() + 4, c.y() - 2);
    // An open tray spans ±6.5 under the arrow.
    d.moveTo(c.x() - 6.5, c.y() + 3);
    d.lineTo(c.x() - 6.5, c.y() + 6.5);
    d.lineTo(c.x() + 6.5, c.y() + 6.5);
    d.lineTo(c.x() + 6.5, c.y() + 3);
    stroke_path(p, d, col, 1.7);
}

void copy_glyph(QPainter& p, QPointF c, const QColor& col, const QColor& bg) {
    p.save();
    p.setPen(QPen(col, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(bg);
    // The back sheet is drawn first. The front sheet, offset by 3.5 and filled with bg, then hides
    // the back sheet's lines where the two overlap.
    p.drawRoundedRect(QRectF(c.x() - 6.5, c.y() - 6.5, 9.5, 10), 2, 2);
    p.drawRoundedRect(QRectF(c.x() - 3, c.y() - 3, 9.5, 10), 2, 2);
    p.restore();
}

void star(QPainter& p, QPointF c, qreal r, const QColor& col) {
    QPainterPath s;
    for (int i = 0; i < 10; ++i) {
        // Starting at -π/2 puts the first point straight up. Ten steps of 36° alternate outer
        // points at r with inner ones at 0.45·r.
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const qreal rr = (i % 2 == 0) ? r : r * 0.45;
        const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
        if (i == 0) {
            s.moveTo(pt);
        } else {
            s.lineTo(pt);
        }
    }
    s.closeSubpath();
    p.save();
    p.setPen(QPen(col, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(col);
    p.drawPath(s);
    p.restore();
}

// A rounded "pill" filling the whole button, with a hairline on a light page.
QRectF pill_rect(QSize size) {
    // The half-pixel inset puts a 1 px outline on pixel centres. A 32 px tall button gives a 31 px
    // pill, hence the 15.5 corner radius used below.
    return QRectF(0.5, 0.5, size.width() - 1, size.height() - 1);
}

} // namespace

std::vector<Button> buttons() {
    std::vector<Button> list;
    const QSize chrome(32, 32);
    const QPointF mid(16, 16);
    // This 26 px square, inset by 3, is the hover and pressed background of the window buttons.
    const QRectF chrome_square(3, 3, 26, 26);

    // [=] copies mid, chrome_square and the other locals into each callback, so they are still
    // valid when the callback runs later.
    list.push_back({"close_normal", chrome, palette::chrome,
                    [=](QPainter& p) { cross(p, mid, 5, chrome_glyph); }});
    list.push_back({"close_hover", chrome, palette::chrome, [=](QPainter& p) {
                        fill_round(p, chrome_square, 6, danger);
                        cross(p, mid, 5, Qt::white);
                    }});
    list.push_back({"close_pressed", chrome, palette::chrome, [=](QPainter& p) {
                        fill_round(p, chrome_square, 6, danger_dark);
                        cross(p, mid, 5, QColor(255, 226, 228));
                    }});
    list.push_back({"minimise_normal", chrome, palette::chrome,
                    [=](QPainter& p) { minus(p, mid, 6, chrome_glyph); }});
    list.push_back({"minimise_hover", chrome, palette::chrome, [=](QPainter& p) {
                        fill_round(p, chrome_square, 6, chrome_hover);
                        minus(p, mid, 6, Qt::white);
                    }});
    list.push_back({"minimise_pressed", chrome, palette::chrome, [=](QPainter& p) {
                        fill_round(p, chrome_square, 6, chrome_pressed);
                        minus(p, mid, 6, QColor(200, 200, 200));
                    }});

    const QStringList side = {"男生", "女生", "情侣", "动漫", "欧美", "热门", "标签", "收藏"};
    const QSize side_size(64, 40);
    for (int i = 0; i < side.size(); ++i) {
        const QString& word = side[i];
        // Names run from side1_ to side8_, numbered from 1.
        const QString base = QStringLiteral("side%1_").arg(i + 1);
        list.push_back({base + "normal", side_size, palette::chrome, [=](QPainter& p) {
                            text(p, QRectF(0, 0, 64, 40), word, 15, side_button_text);
                        }});
        list.push_back({base + "pressed", side_size, palette::chrome, [=](QPainter& p) {
                            // The pressed tab is a rounded block inset 4 px inside the 64x40
                            // button.
                            fill_round(p, QRectF(4, 4, 56, 32), 7, accent);
                            text(p, QRectF(0, 0, 64, 40), word, 15, Qt::white);
                        }});
    }

    const QSize tile(120, 120);
    for (int dir : {-1, 1}) {
        const QString word = dir < 0 ? QStringLiteral("上一页") : QStringLiteral("下一页");
        // dir is -1 for previous and +1 for next; it picks the name, the word and the chevron's
        // direction.
        list.push_back({dir < 0 ? "list_prev" : "list_next", tile, palette::page, [=](QPainter& p) {
                            fill_round(p, pill_rect(tile), 10, Qt::white, card_line);
                            dot(p, QPointF(60, 50), 26, 26, accent_tint);
                            // The chevron is nudged 1.5 px along dir from the centre of the disc.
                            stroke_path(p, chevron(QPointF(60 + dir * 1.5, 50), 11, dir), accent,
                                        3.2);
                            text(p, QRectF(0, 82, 120, 24), word, 14, text_mid);
                        }});
    }

    const QSize bar(318, 24);
    for (int dir : {-1, 1}) {
        const QString word = dir < 0 ? QStringLiteral("上一页") : QStringLiteral("下一页");
        list.push_back(
            {dir < 0 ? "album_prev" : "album_next", bar, palette::page, [=](QPainter& p) {
                 // 11.5 is half the 23 px height of the pill in a 24 px bar.
                 fill_round(p, pill_rect(bar), 11.5, Qt::white, card_line);
                 const qreal tw = text_width(word, 13);
                 const qreal gap = 8, cw = 5;
                 // Text, gap and chevron are centred as one group on x = 159, half of 318: with tw
                 // = 40 the group is 53 wide and starts at 132.5.
                 const qreal x0 = 159 - (tw + gap + cw) / 2;
                 if (dir < 0) {
                     // For previous the chevron comes first and the text follows after the gap;
                     // for next the order is reversed.
                     stroke_path(p, chevron(QPointF(x0 + cw / 2, 12), 4.5, -1), accent, 1.8);
                     // The text box is 2 px wider than the measured width, to leave slack.
                     text(p, QRectF(x0 + cw + gap, 0, tw + 2, 24), word, 13, text_dark,
                          Qt::AlignLeft | Qt::AlignVCenter);
                 } else {
                     text(p, QRectF(x0, 0, tw + 2, 24), word, 13, text_dark,
                          Qt::AlignLeft | Qt::AlignVCenter);
                     stroke_path(p, chevron(QPointF(x0 + tw + gap + cw / 2, 12), 4.5, 1), accent,
                                 1.8);
                 }
             }});
    }

    const QStringList tags = {"小清新", "伤感", "唯美", "霸气",   "卡西欧", "姐妹",
                              "黑白",   "森系", "长发", "非主流", "精选",   "女神"};
    const QSize tag_size(136, 32);
    for (int i = 0; i < tags.size(); ++i) {
        const QString& word = tags[i];
        // Only entry 10, named tag11, is tinted and carries a star instead of a "#".
        const bool good = (i == 10); // the site's hand-picked list, set apart with a star
        list.push_back(
            {QStringLiteral("tag%1").arg(i + 1), tag_size, palette::page, [=](QPainter& p) {
                 const QRectF r = pill_rect(tag_size);
                 if (good) {
                     fill_round(p, r, 15.5, accent_tint, accent_line);
                     icon_and_label(p, r, 12, 6, word, 14, accent_dark,
                                    [&](QPointF c) { star(p, c, 6, accent); });
                 } else {
                     fill_round(p, r, 15.5, Qt::white, card_line);
                     icon_and_label(p, r, 8, 5, word, 14, text_dark, [&](QPointF c) {
                         // The "#" is set as text in a 12 px wide box centred on the icon point.
                         text(p, QRectF(c.x() - 6, 0, 12, 32), "#", 14, accent);
                     });
                 }
             }});
    }

    const QSize search_size(96, 32);
    list.push_back({"search", search_size, palette::page, [=](QPainter& p) {
                        const QRectF r = pill_rect(search_size);
                        // Search is a solid accent pill with no outline, unlike the white tag
                        // pills.
                        fill_round(p, r, 15.5, accent);
                        icon_and_label(p, r, 12, 6, "搜索", 14, Qt::white,
                                       [&](QPointF c) { magnifier(p, c, Qt::white); });
                    }});

    const QSize action(114, 32);
    list.push_back({"save", action, palette::page, [=](QPainter& p) {
                        const QRectF r = pill_rect(action);
                        fill_round(p, r, 15.5, accent);
                        icon_and_label(p, r, 13, 6, "保存图片", 14, Qt::white,
                                       [&](QPointF c) { download_glyph(p, c, Qt::white); });
                    }});
    list.push_back({"copy", action, palette::page, [=](QPainter& p) {
                        const QRectF r = pill_rect(action);
                        // Copy is the light variant (white with a hairline, dark text, accent
                        // glyph), while save is the filled one.
                        fill_round(p, r, 15.5, Qt::white, card_line);
                        icon_and_label(p, r, 13, 6, "复制图片", 14, text_dark,
                                       [&](QPointF c) { copy_glyph(p, c, accent, Qt::white); });
                    }});
    return list;
}

} // namespace lumikko::res_gen
