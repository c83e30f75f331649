#pragma once
// The pictures res-gen draws besides the buttons: the mascot, the program's icon at each size,
// the logo, the twelve sample avatars and the grid placeholder's symbol.

#include <QColor>
#include <QPainter>

#include <vector>

namespace lumikko::res_gen {

// The mascot: a snow-white weasel head (lumikko is Finnish for weasel), drawn in a 100x100 box.
void weasel_head(QPainter& p, bool whiskers);

// The program's icon, drawn for one size in pixels rather than scaled from another: the tile's
// edges fall on whole pixels at every size, and up to 32 pixels the head is a few plain shapes
// with the face on whole pixels, where the detailed head would blur into a smudge.
void draw_app_icon(QPainter& p, int size);
// The window icon: the 48-pixel drawing, also drawn at 2x.
void draw_icon(QPainter& p);

// The logo, 128x125, for a 64x64 box on the side bar.
void draw_logo(QPainter& p);

// Sample avatars: flat animal faces, each on its own pastel ground. The album page shows only
// the top-left 150x150 of each, so every face stays inside that square.
struct Sample {
    QColor ground;
    void (*draw)(QPainter&);
};
const std::vector<Sample>& samples();
void draw_sample(QPainter& p, const Sample& s);

// The grid placeholder's symbol, a framed landscape in the top-left 20x20.
void draw_picture_symbol(QPainter& p);

} // namespace lumikko::res_gen
