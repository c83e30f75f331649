#pragma once

#include <QIcon>
#include <QString>

#include <string>

namespace lumikko {

// Registers the built-in pictures (":/res/...") of the static resource library. Call once at
// start-up, before the first picture is loaded; calling it again does no harm.
void init_resources();

// The bytes of a built-in file; empty when there is none.
std::string resource_bytes(const QString& path);

// The path of a button picture by its name ("close_normal"); its 2x picture
// sits beside it.
QString button_picture(const QString& name);

// The program's icon: the icon theme's one under the desktop id once the program is installed,
// else the built-in icon set.
QIcon program_icon();

} // namespace lumikko
