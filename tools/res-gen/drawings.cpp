/*
 * Draws res-gen's vector artwork: the application icon at any size, the window icon, the logo, a
 * picture symbol and twelve sample avatar faces. weasel_head is the shared mascot, drawn in its
 * own 100-unit frame with its axis at x = 50; draw_app_icon, draw_logo and sample_weasel place it
 * by translating and scaling the painter first. For 16, 24 and 32 px icons, draw_app_icon uses the
 * hand-placed pixel rectangles of small_faces for the features instead. The sample faces are laid
 * out around face_centre and paired with background colours by samples(); draw_sample paints each
 * one over a lighter disc.
 */
#include "tools/res-gen/drawings.h"

#include "tools/res-gen/primitives.h"

#include <QPainterPath>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace lumikko::res_gen {

namespace {

// The small sizes' face: eyes, nose and blush as whole-pixel rectangles, placed by hand for each
// size so they stay sharp and symmetric.
struct SmallFace {
    // This is matched exactly against the requested icon size; any other size uses the scaled
    // vector head.
    int size;
    // Rectangles are in whole pixels of that icon size and are not scaled.
    QRect eyes[2];
    QRect nose;
    QRect blush[2]; // empty where there is no room for them
    // This is the radius of the pink inner ear; 0 leaves it out, as at 16 px.
    qreal inner_ear;
};

// There are three entries, for 16, 24 and 32 px; at 16 px the blush pair is left empty.
const SmallFace small_faces[] = {
    {16, {QRect(5, 8, 2, 2), QRect(9, 8, 2, 2)}, QRect(7, 11, 2, 1), {}, 0},
    {24,
     {QRect(7, 11, 2, 3), QRect(15, 11, 2, 3)},
     QRect(11, 16, 2, 2),
     {QRect(5, 15, 2, 1), QRect(17, 15, 2, 1)},
     1.6},
    {32,
     {QRect(9, 15, 3, 4), QRect(20, 15, 3, 4)},
     QRect(14, 21, 4, 2),
     {QRect(6, 20, 3, 2), QRect(23, 20, 3, 2)},
     2.2},
};

// ---- the sample avatars' faces ---------------------------------------------------------------

struct Ink {
    // This is the default ink for eyes and mouths. The blush is translucent (alpha 150), so it
    // tints the fur under it.
    QColor eye{40, 42, 52};
    QColor blush{250, 170, 170, 150};
};

// Each eye is r wide by 1.1·r tall, with a white glint a third of its size set up and to the
// right, on both eyes alike.
void eyes(QPainter& p, QPointF c, qreal dx, qreal r, const QColor& col = Ink().eye) {
    for (int side : {-1, 1}) {
        dot(p, QPointF(c.x() + side * dx, c.y()), r, r * 1.1, col);
        dot(p, QPointF(c.x() + side * dx + r * 0.35, c.y() - r * 0.4), r * 0.33, r * 0.33,
            Qt::white);
    }
}

void blush(QPainter& p, QPointF c, qreal dx) {
    for (int side : {-1, 1}) {
        // Each blush has the fixed size 7 by 4.2 and sits at ±dx from c.
        dot(p, QPointF(c.x() + side * dx, c.y()), 7, 4.2, Ink().blush);
    }
}

void smile(QPainter& p, QPointF c, qreal w, const QColor& col = Ink().eye) {
    QPainterPath m;
    m.moveTo(c.x() - w, c.y());
    // Two arcs meet at c, each bending toward a control point 0.7·w below, giving a curled mouth
    // that reaches w to each side.
    m.quadTo(c.x() - w / 2, c.y() + w * 0.7, c.x(), c.y());
    m.quadTo(c.x() + w / 2, c.y() + w * 0.7, c.x() + w, c.y());
    stroke_path(p, m, col, 2.2);
}

// Every sample face is laid out around this point, and draw_sample's background disc is centred
// here too.
const QPointF face_centre(78, 84);

void sample_cat(QPainter& p) {
    const QColor fur(246, 164, 92), inner(252, 206, 196);
    const QPointF c = face_centre;
    for (int side : {-1, 1}) {
        // The ears are drawn before the head, so the head covers their bases.
        fill_path(p,
                  triangle({c.x() + side * 48, c.y() - 8}, {c.x() + side * 40, c.y() - 66},
                           {c.x() + side * 6, c.y() - 38}),
                  fur);
        fill_path(p,
                  triangle({c.x() + side * 38, c.y() - 22}, {c.x() + side * 36, c.y() - 54},
                           {c.x() + side * 16, c.y() - 36}),
                  inner);
    }
    dot(p, c, 52, 44, fur);
    // A darker mark points down from the forehead between the ears.
    fill_path(p, triangle({c.x() - 8, c.y() - 42}, {c.x() + 8, c.y() - 42}, {c.x(), c.y() - 26}),
              QColor(224, 138, 70));
    dot(p, {c.x(), c.y() + 16}, 20, 13, QColor(255, 246, 236));
    eyes(p, {c.x(), c.y() - 4}, 20, 5.5);
    fill_path(p, triangle({c.x() - 5, c.y() + 7}, {c.x() + 5, c.y() + 7}, {c.x(), c.y() + 12}),
              QColor(232, 110, 120));
    smile(p, {c.x(), c.y() + 15}, 6);
    // Two whiskers per side fan out from the muzzle.
    for (int side : {-1, 1}) {
        QPainterPath w;
        w.moveTo(c.x() + side * 26, c.y() + 10);
        w.lineTo(c.x() + side * 46, c.y() + 6);
        w.moveTo(c.x() + side * 26, c.y() + 16);
        w.lineTo(c.x() + side * 46, c.y() + 18);
        stroke_path(p, w, QColor(150, 96, 60), 1.6);
    }
    blush(p, {c.x(), c.y() + 8}, 32);
}

void sample_bear(QPainter& p) {
    const QColor fur(164, 114, 80), inner(216, 172, 134);
    const QPointF c = face_centre;
    for (int side : {-1, 1}) {
        // Round ears come first so the head disc drawn after them covers their lower halves.
        dot(p, {c.x() + side * 36, c.y() - 36}, 17, 17, fur);
        dot(p, {c.x() + side * 36, c.y() - 35}, 9, 9, inner);
    }
    dot(p, c, 50, 45, fur);
    dot(p, {c.x(), c.y() + 15}, 22, 16, QColor(236, 206, 170));
    eyes(p, {c.x(), c.y() - 6}, 19, 5.5);
    dot(p, {c.x(), c.y() + 8}, 8, 5.5, Ink().eye);
    smile(p, {c.x(), c.y() + 17}, 6);
    blush(p, {c.x(), c.y() + 6}, 33);
}

void sample_fox(QPainter& p) {
    const QColor fur(240, 124, 58), cream(255, 246, 234), tip(70, 58, 58);
    const QPointF c = face_centre;
    for (int side : {-1, 1}) {
        fill_path(p,
                  triangle({c.x() + side * 50, c.y() - 10}, {c.x() + side * 42, c.y() - 72},
                           {c.x() + side * 8, c.y() - 36}),
                  fur);
        // The dark tip shares the ear's apex at (±42, -72), so it caps the point of the ear; the
        // cream inner ear is drawn after it.
        fill_path(p,
                  triangle({c.x() + side * 44.8, c.y() - 51}, {c.x() + side * 42, c.y() - 72},
                           {c.x() + side * 31, c.y() - 59}),
                  tip);
        fill_path(p,
                  triangle({c.x() + side * 40, c.y() - 22}, {c.x() + side * 39, c.y() - 54},
                           {c.x() + side * 18, c.y() - 36}),
                  cream);
    }
    QPainterPath head;
    // The head is symmetric about c.x, broad at the brow and narrowing to a chin at c.y + 44.
    head.moveTo(c.x() - 52, c.y() - 6);
    head.cubicTo(c.x() - 50, c.y() - 46, c.x() + 50, c.y() - 46, c.x() + 52, c.y() - 6);
    head.cubicTo(c.x() + 46, c.y() + 20, c.x() + 16, c.y() + 42, c.x(), c.y() + 44);
    head.cubicTo(c.x() - 16, c.y() + 42, c.x() - 46, c.y() + 20, c.x() - 52, c.y() - 6);
    fill_path(p, head, fur);
    // The cheek path starts at the head's sides and follows the same lower curves, so cream covers
    // only the lower face, below a dip at c.y + 8.
    QPainterPath cheeks;
    cheeks.moveTo(c.x() - 52, c.y() - 4);
    cheeks.cubicTo(c.x() - 30, c.y() + 4, c.x() - 12, c.y() + 2, c.x(), c.y() + 8);
    cheeks.cubicTo(c.x() + 12, c.y() + 2, c.x() + 30, c.y() + 4, c.x() + 52, c.y() - 4);
    cheeks.cubicTo(c.x() + 46, c.y() + 20, c.x() + 16, c.y() + 42, c.x(), c.y() + 44);
    cheeks.cubicTo(c.x() - 16, c.y() + 42, c.x() - 46, c.y() + 20, c.x() - 52, c.y() - 4);
    fill_path(p, cheeks, cream);
    eyes(p, {c.x(), c.y() - 10}, 20, 5.5);
    dot(p, {c.x(), c.y() + 30}, 6.5, 5, Ink().eye);
    blush(p, {c.x(), c.y() + 10}, 30);
}

void sample_rabbit(QPainter& p) {
    const QColor fur(255, 255, 255), inner(250, 184, 196), line(236, 220, 226);
    // The face is lowered 16 px to leave room above it for the long ears.
    const QPointF c = face_centre + QPointF(0, 16);
    for (int side : {-1, 1}) {
        p.save();
        // Each ear is drawn in its own frame, tilted 10° so its top leans outward.
        p.translate(c.x() + side * 20, c.y() - 34);
        p.rotate(side * 10);
        fill_round(p, QRectF(-12, -56, 24, 60), 12, fur, line);
        fill_round(p, QRectF(-6, -48, 12, 44), 6, inner);
        // Restoring before the next side keeps the two ear transforms from stacking.
        p.restore();
    }
    p.save();
    // White fur needs a faint outline to stand out, so the head is drawn with a 1 px pen.
    p.setPen(QPen(line, 1));
    p.setBrush(fur);
    p.drawEllipse(c, 48, 40);
    p.restore();
    eyes(p, {c.x(), c.y() - 4}, 19, 5.5);
    dot(p, {c.x(), c.y() + 8}, 5, 3.6, QColor(238, 120, 140));
    smile(p, {c.x(), c.y() + 13}, 5.5);
    blush(p, {c.x(), c.y() + 8}, 30);
}

void sample_panda(QPainter& p) {
    const QColor black(48, 50, 58), white(255, 255, 255);
    const QPointF c = face_centre;
    for (int side : {-1, 1}) {
        dot(p, {c.x() + side * 38, c.y() - 36}, 16, 16, black);
    }
    dot(p, c, 52, 46, white);
    for (int side : {-1, 1}) {
        p.save();
        // The eye patches are ellipses tilted 30° in opposite directions; the white and black
        // pupils are drawn on top of them afterwards.
        p.translate(c.x() + side * 20, c.y() - 2);
        p.rotate(side * -30);
        dot(p, {0, 0}, 10, 14, black);
        p.restore();
        dot(p, {c.x() + side * 19, c.y() - 4}, 4.5, 4.5, white);
        dot(p, {c.x() + side * 19, c.y() - 4}, 2.5, 2.5, black);
    }
    dot(p, {c.x(), c.y() + 14}, 7, 5, black);
    smile(p, {c.x(), c.y() + 22}, 6, black);
    blush(p, {c.x(), c.y() + 16}, 34);
}

void sample_penguin(QPainter& p) {
    const QColor dark(52, 62, 84), white(255, 255, 255), beak(248, 170, 60);
    const QPointF c = face_centre;
    dot(p, c, 52, 50, dark);
    QPainterPath mask;
    mask.addEllipse(QPointF(c.x() - 18, c.y() + 6), 26, 30);
    mask.addEllipse(QPointF(c.x() + 18, c.y() + 6), 26, 30);
    // WindingFill and simplified() merge the two ovals into one outline, so their overlap is
    // filled rather than left empty.
    mask.setFillRule(Qt::WindingFill);
    fill_path(p, mask.simplified(), white);
    eyes(p, {c.x(), c.y() - 2}, 17, 5.5);
    QPainterPath b;
    b.moveTo(c.x() - 9, c.y() + 10);
    b.quadTo(c.x(), c.y() + 6, c.x() + 9, c.y() + 10);
    b.quadTo(c.x(), c.y() + 24, c.x() - 9, c.y() + 10);
    fill_path(p, b, beak);
    blush(p, {c.x(), c.y() + 16}, 28);
}

void sample_weasel(QPainter& p) {
    p.save();
    // weasel_head's axis at x = 50, scaled by 1.24, lands at 62, so translating by face_centre.x -
    // 62 centres it on the face; vertically, 70 / 1.24 ≈ 56.5 in head units lands on
    // face_centre.y.
    p.translate(face_centre.x() - 62, face_centre.y() - 70);
    p.scale(1.24, 1.24);
    weasel_head(p, true);
    p.restore();
}

void sample_koala(QPainter& p) {
    const QColor fur(150, 158, 172), fluff(232, 234, 240);
    const QPointF c = face_centre;
    for (int side : {-1, 1}) {
        dot(p, {c.x() + side * 46, c.y() - 26}, 24, 24, fur);
        dot(p, {c.x() + side * 46, c.y() - 24}, 14, 14, fluff);
    }
    dot(p, c, 48, 42, fur);
    eyes(p, {c.x(), c.y() - 6}, 20, 5);
    // The nose is taller than it is wide and gets a small highlight above and to its left.
    dot(p, {c.x(), c.y() + 8}, 10, 14, QColor(60, 62, 72));
    dot(p, {c.x() - 3, c.y() + 1}, 2.5, 3.5, QColor(120, 124, 136));
    blush(p, {c.x(), c.y() + 14}, 31);
}

void sample_chick(QPainter& p) {
    const QColor yellow(255, 212, 84), beak(246, 146, 60), tuft(250, 190, 60);
    const QPointF c = face_centre + QPointF(0, 6);
    // Three tufts at -28°, 0° and 28° are drawn before the head, so the head covers their bases.
    for (int i : {-1, 0, 1}) {
        p.save();
        p.translate(c.x() + i * 8, c.y() - 46);
        p.rotate(i * 28);
        dot(p, {0, -8}, 5, 11, tuft);
        p.restore();
    }
    dot(p, c, 50, 48, yellow);
    eyes(p, {c.x(), c.y() - 6}, 18, 5.5);
    fill_path(p, triangle({c.x() - 9, c.y() + 6}, {c.x() + 9, c.y() + 6}, {c.x(), c.y() + 17}),
              beak);
    blush(p, {c.x(), c.y() + 10}, 30);
}

void sample_frog(QPainter& p) {
    const QColor green(120, 198, 112), dark_green(88, 160, 84);
    // The face is lowered 10 px so the eye bumps fit above it.
    const QPointF c = face_centre + QPointF(0, 10);
    for (int side : {-1, 1}) {
        dot(p, {c.x() + side * 26, c.y() - 34}, 18, 18, green);
        dot(p, {c.x() + side * 26, c.y() - 35}, 11, 11, Qt::white);
        dot(p, {c.x() + side * 26, c.y() - 34}, 6, 6.5, Ink().eye);
        dot(p, {c.x() + side * 26 + 2, c.y() - 37}, 2, 2, Qt::white);
    }
    dot(p, c, 54, 38, green);
    QPainterPath mouth;
    mouth.moveTo(c.x() - 26, c.y() + 6);
    mouth.quadTo(c.x(), c.y() + 26, c.x() + 26, c.y() + 6);
    stroke_path(p, mouth, dark_green.darker(130), 2.6);
    dot(p, {c.x() - 5, c.y() - 8}, 1.8, 1.8, dark_green);
    dot(p, {c.x() + 5, c.y() - 8}, 1.8, 1.8, dark_green);
    blush(p, {c.x(), c.y() + 4}, 36);
}

void sample_dog(QPainter& p) {
    const QColor fur(238, 210, 168), ear(150, 104, 76), muzzle(255, 248, 238);
    const QPointF c = face_centre;
    dot(p, c, 46, 44, fur);
    // The ears are drawn after the head, so they hang over its sides.
    for (int side : {-1, 1}) {
        p.save();
        p.translate(c.x() + side * 46, c.y() - 10);
        p.rotate(side * -18);
        dot(p, {0, 0}, 14, 32, ear);
        p.restore();
    }
    // A darker patch around one eye is drawn before the eyes, so they sit on top of it.
    dot(p, {c.x() + 18, c.y() - 8}, 11, 11, QColor(220, 180, 136));
    dot(p, {c.x(), c.y() + 16}, 22, 16, muzzle);
    eyes(p, {c.x(), c.y() - 8}, 18, 5.5);
    dot(p, {c.x(), c.y() + 8}, 7.5, 5.5, Ink().eye);
    smile(p, {c.x(), c.y() + 17}, 6);
    // A small tongue is drawn below the mouth.
    dot(p, {c.x(), c.y() + 25}, 4, 4.5, QColor(240, 116, 126));
}

void sample_owl(QPainter& p) {
    const QColor body(146, 104, 82), disc(246, 228, 200), beak(244, 160, 56);
    const QPointF c = face_centre;
    for (int side : {-1, 1}) {
        fill_path(p,
                  triangle({c.x() + side * 44, c.y() - 24}, {c.x() + side * 44, c.y() - 62},
                           {c.x() + side * 16, c.y() - 40}),
                  body);
    }
    dot(p, c, 52, 48, body);
    for (int side : {-1, 1}) {
        // Eye discs, pupils and glints share the same ±21 offset.
        dot(p, {c.x() + side * 21, c.y() - 4}, 20, 20, disc);
        dot(p, {c.x() + side * 21, c.y() - 4}, 9, 9, Ink().eye);
        dot(p, {c.x() + side * 21 + 3, c.y() - 8}, 3, 3, Qt::white);
    }
    fill_path(p, triangle({c.x() - 6, c.y() + 10}, {c.x() + 6, c.y() + 10}, {c.x(), c.y() + 22}),
              beak);
    // Three V marks on the chest are drawn in a lighter shade of the body colour.
    for (int i = -1; i <= 1; ++i) {
        QPainterPath v;
        v.moveTo(c.x() + i * 14 - 5, c.y() + 30);
        v.lineTo(c.x() + i * 14, c.y() + 34);
        v.lineTo(c.x() + i * 14 + 5, c.y() + 30);
        stroke_path(p, v, body.lighter(140), 2);
    }
}

} // namespace

// Draws in a 100-unit frame with its axis at x = 50, the head spanning y = 24 to 90; callers scale
// and place it. save and restore leave the caller's pen, brush and transform as they were.
void weasel_head(QPainter& p, bool whiskers) {
    const QColor fur(255, 255, 255);
    const QColor shade(226, 232, 242);
    const QColor inner(246, 178, 190);
    const QColor ink(38, 42, 54);
    p.save();
    // The shapes are filled only; the mouth and whiskers get their lines from stroke_path.
    p.setPen(Qt::NoPen);
    // Ears: small, round and set wide and low, as a weasel's are.
    for (int side : {-1, 1}) {
        p.setBrush(fur);
        p.drawEllipse(QPointF(50 + side * 31, 36), 11, 11);
        p.setBrush(inner);
        p.drawEllipse(QPointF(50 + side * 31, 37), 5.5, 5.5);
    }
    // Head: a broad brow tapering to a narrow snout.
    QPainterPath head;
    head.moveTo(50, 24);
    head.cubicTo(76, 24, 90, 40, 86, 54);
    head.cubicTo(82, 68, 62, 76, 56, 86);
    head.cubicTo(54, 90, 46, 90, 44, 86);
    head.cubicTo(38, 76, 18, 68, 14, 54);
    head.cubicTo(10, 40, 24, 24, 50, 24);
    p.setBrush(fur);
    p.drawPath(head);
    // A soft shade along the jaw keeps the white head from looking flat on light ground.
    QPainterPath jaw;
    jaw.moveTo(36, 76);
    jaw.cubicTo(42, 80, 44, 84, 46, 88);
    jaw.cubicTo(48, 89.5, 52, 89.5, 54, 88);
    jaw.cubicTo(56, 84, 58, 80, 64, 76);
    jaw.cubicTo(58, 84, 56, 90, 50, 90);
    jaw.cubicTo(44, 90, 42, 84, 36, 76);
    p.setBrush(shade);
    p.drawPath(jaw);
    // Eyes with a glint, blush, nose at the tip of the snout, mouth.
    for (int side : {-1, 1}) {
        p.setBrush(ink);
        p.drawEllipse(QPointF(50 + side * 16, 52), 5.2, 5.8);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(50 + side * 16 + 1.6, 50), 1.7, 1.7);
        p.setBrush(QColor(250, 196, 204));
        p.drawEllipse(QPointF(50 + side * 25, 63), 5, 3);
    }
    QPainterPath nose;
    nose.moveTo(44.5, 70);
    nose.quadTo(50, 67.5, 55.5, 70);
    nose.quadTo(54, 75, 50, 76);
    nose.quadTo(46, 75, 44.5, 70);
    p.setBrush(ink);
    p.drawPath(nose);
    QPainterPath mouth;
    mouth.moveTo(45, 79);
    mouth.quadTo(47.5, 82, 50, 78);
    mouth.quadTo(52.5, 82, 55, 79);
    stroke_path(p, mouth, ink, 1.8);
    // draw_logo leaves the whiskers off, and so do app icons under 128 px.
    if (whiskers) {
        for (int side : {-1, 1}) {
            QPainterPath w;
            w.moveTo(50 + side * 12, 72);
            w.lineTo(50 + side * 34, 68);
            w.moveTo(50 + side * 12, 75);
            w.lineTo(50 + side * 33, 77);
            stroke_path(p, w, QColor(176, 182, 196), 1.2);
        }
    }
    p.restore();
}

void draw_app_icon(QPainter& p, int size) {
    // lround returns long, hence the 1L. The margin is size/24 rounded, but at least 1: 48 gives
    // 2, and 16 gives 1.
    const qreal margin = std::max(1L, std::lround(size / 24.0));
    const QRectF tile(margin, margin, size - 2 * margin, size - 2 * margin);
    // The corner radius is a quarter of the tile's width.
    fill_round(p, tile, tile.width() / 4, accent);
    const SmallFace* face = nullptr;
    // Only an exact size match selects a pixel face.
    for (const SmallFace& f : small_faces) {
        if (f.size == size)
            face = &f;
    }
    if (!face) {
        // s scales a layout tuned for 48 px, where the head's axis lands at 5 + 50·0.38 = 24, the
        // tile's centre.
        const qreal s = size / 48.0;
        p.save();
        p.translate(5 * s, 4 * s);
        p.scale(0.38 * s, 0.38 * s);
        weasel_head(p, size >= 128);
        p.restore();
        return;
    }
    const QColor fur(255, 255, 255);
    const QColor ink(38, 42, 54);
    // u is one sixteenth of the size, so the ears and head outline scale with the icon: at 32 px,
    // u = 2 and the ears sit at x = 16 ± 7.2.
    const qreal u = size / 16.0;
    p.save();
    for (int side : {-1, 1}) {
        // The ears are drawn before the head, so the head covers their lower parts.
        dot(p, QPointF(8 * u + side * 3.6 * u, 5.6 * u), 2.4 * u, 2.4 * u, fur);
        if (face->inner_ear > 0)
            dot(p, QPointF(8 * u + side * 3.6 * u, 5.8 * u), face->inner_ear, face->inner_ear,
                QColor(246, 178, 190));
    }
    QPainterPath head;
    head.moveTo(8 * u, 4.5 * u);
    head.cubicTo(12.6 * u, 4.5 * u, 14.2 * u, 7.5 * u, 13.5 * u, 9.6 * u);
    head.cubicTo(12.8 * u, 11.8 * u, 10 * u, 13.4 * u, 8 * u, 14 * u);
    head.cubicTo(6 * u, 13.4 * u, 3.2 * u, 11.8 * u, 2.5 * u, 9.6 * u);
    head.cubicTo(1.8 * u, 7.5 * u, 3.4 * u, 4.5 * u, 8 * u, 4.5 * u);
    fill_path(p, head, fur);
    // Drawn without antialiasing, whole-pixel rectangles keep their hard edges.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 196, 204));
    // The blush is drawn first, and the eyes and nose follow in ink; at 16 px the blush rectangles
    // are empty.
    for (const QRect& r : face->blush)
        p.drawRect(r);
    p.setBrush(ink);
    for (const QRect& r : face->eyes)
        p.drawRect(r);
    p.drawRect(face->nose);
    p.restore();
}

void draw_icon(QPainter& p) {
    // The window icon is the 48 px app icon.
    draw_app_icon(p, 48);
}

void draw_logo(QPainter& p) {
    // The logo is stretched from 128x125 into a 64x64 box; drawing it squeezed by 125/128
    // keeps the mascot round on screen. The corners take the side bar's colour so the rounded
    // square seems to sit on the bar itself.
    p.scale(1.0, 125.0 / 128.0);
    // The tile leaves 6 px margins in the 128-unit frame.
    fill_round(p, QRectF(6, 6, 116, 116), 26, accent);
    // Translating by 14 puts the head's axis at 14 + 50 = 64, the middle of the tile.
    p.translate(14, 12);
    weasel_head(p, false);
}

const std::vector<Sample>& samples() {
    // The list is built once, on the first call, and kept for the rest of the program, so the
    // returned reference stays valid. It holds twelve entries, each a background colour with its
    // face.
    static const std::vector<Sample> list = {
        {QColor(204, 236, 222), sample_cat},    {QColor(253, 234, 190), sample_bear},
        {QColor(206, 226, 250), sample_fox},    {QColor(252, 216, 226), sample_rabbit},
        {QColor(210, 236, 196), sample_panda},  {QColor(196, 230, 242), sample_penguin},
        {QColor(224, 216, 250), sample_weasel}, {QColor(255, 224, 204), sample_koala},
        {QColor(200, 224, 252), sample_chick},  {QColor(250, 240, 208), sample_frog},
        {QColor(232, 218, 246), sample_dog},    {QColor(196, 234, 224), sample_owl},
    };
    return list;
}

void draw_sample(QPainter& p, const Sample& s) {
    // A lighter disc behind the face gives the flat picture a little depth.
    dot(p, face_centre, 72, 72, s.ground.lighter(108));
    // The face is drawn over the disc.
    s.draw(p);
}

void draw_picture_symbol(QPainter& p) {
    // A framed landscape: sky, sun and two hills.
    p.save();
    // Drawing is clipped to the 20x20 box of the symbol.
    p.setClipRect(QRectF(0, 0, 20, 20));
    // The half-pixel origin puts the frame's 1 px outline on pixel centres.
    fill_round(p, QRectF(1.5, 3.5, 17, 13), 2, QColor(238, 243, 252), QColor(160, 170, 188));
    dot(p, QPointF(13.5, 7.5), 1.8, 1.8, QColor(246, 184, 64));
    QPainterPath hills;
    hills.moveTo(2, 16);
    hills.lineTo(7.5, 9.5);
    hills.lineTo(11, 13.5);
    hills.lineTo(13, 11.5);
    hills.lineTo(18, 16);
    // The hills close along their base at y = 16, inside the frame's lower edge.
    hills.closeSubpath();
    fill_path(p, hills, QColor(130, 152, 190));
    p.restore();
}

} // namespace lumikko::res_gen
