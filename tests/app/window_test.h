#pragma once
// What the window tests share: the program's process-wide set-up, a home of
// each test's own, the site the program talks to, and the end of a test's
// window.

#include "app/main_window.h"

#include <QPointer>
#include <QString>
#include <QTemporaryDir>

#include <string>

namespace lumikko::testing {

// The resources, the HTTP client and the posting context, as start-up makes
// them. Once, before the first window.
void set_up_program();

// A home folder of the test's own with a desktop in it: the program's
// settings, its favourites and what it saves on the desktop go there, never to
// the user's. The environment points at it from construction on.
class TestHome {
public:
    TestHome();
    QString path() const { return dir_.path(); }
    QString desktop() const { return dir_.path() + QStringLiteral("/Desktop"); }

private:
    QTemporaryDir dir_;
};

// The program's site and forum at `origin`; each window starts with no list or album open.
void use_site(const std::string& origin);

// Ends a test's window: deletes it, stops and joins every worker, runs what
// they posted last, and gives every dialog back its real form.
void end_window(QPointer<MainWindow>& window);

} // namespace lumikko::testing
