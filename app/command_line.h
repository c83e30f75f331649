#pragma once
// The program's command line, read before any window system is touched, so that --help,
// --version and mistakes work without a display.

#include <QString>
#include <QStringList>

namespace lumikko {

struct CommandLine {
    bool run = true;          // false: print what follows and exit with status
    int status = 0;           // 0 after --help or --version, 2 after a mistake
    QString output;           // for stdout: the help or the version
    QString error;            // for stderr: one line naming the mistake
    QString platform;         // Qt's -platform, when given
    bool cache = true;        // false after --no-cache: no HTTP cache on disk this run
    bool keep_history = true; // false after --private: no history, searches or marks this run
};

// arguments holds the program's name first, as argv does.
CommandLine read_command_line(const QStringList& arguments);

// Empty when the window system Qt will use (platform, else QT_QPA_PLATFORM, else the session's)
// has what it needs in the environment; otherwise one line saying what is missing.
QString missing_display(const QString& platform);

} // namespace lumikko
