#pragma once
// The picture buttons: each name, the size of its control, the colour it sits on and its drawing.
// res-gen writes each at 1x and 2x as buttons/<name>.png and buttons/<name>@2x.png.

#include "tools/res-gen/primitives.h"

#include <QColor>
#include <QSize>
#include <QString>

#include <vector>

namespace lumikko::res_gen {

struct Button {
    QString name;
    QSize size;
    QColor bg;
    Draw draw;
};

std::vector<Button> buttons();

} // namespace lumikko::res_gen
