#pragma once
// The pictures res/ draws for the forms' buttons, as the toolkit's buttons take them.

#include "res/resources.h"
#include "toolkit/picture_controls.h"

namespace lumikko {

// A chrome button ("close", "minimise"): a picture for each of its three states.
inline ButtonLook chrome_look(const QString& button) {
    return {button_picture(button + QStringLiteral("_normal")),
            button_picture(button + QStringLiteral("_hover")),
            button_picture(button + QStringLiteral("_pressed"))};
}

// A button with one picture for every state.
inline ButtonLook plain_look(const QString& picture) {
    return {button_picture(picture), {}, {}};
}

} // namespace lumikko
