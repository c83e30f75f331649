#pragma once
// The chrome's colours, in one place: the forms, the preview, the tab control
// and the button pictures res-gen draws all take them from here.

#include <QColor>

namespace lumikko::palette {

inline const QColor chrome(72, 72, 72);        // side bar, window edges, the tab strip
inline const QColor page(243, 243, 243);       // content pages and the preview's canvas
inline const QColor logo_frame(108, 108, 108); // behind the logo in the side bar
inline const QColor side_label(236, 236, 236); // the side bar's 返回 label
inline const QColor side_text(225, 225, 225);  // text on the side bar

} // namespace lumikko::palette
