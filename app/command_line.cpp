/*
 * Reads the command line before QApplication exists, and checks whether the chosen window system
 * has what it needs in the environment. read_command_line registers our options and Qt's own, the
 * latter hidden, so Qt's arguments pass without an error. Help, version and mistakes come back
 * with run false, text for stdout or stderr, and status 0 or 2. missing_display takes the platform
 * given, else QT_QPA_PLATFORM, else either of DISPLAY and WAYLAND_DISPLAY.
 */
#include "app/command_line.h"

#include "generated/version.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace lumikko {

namespace {

// The command's name in every message and in the help's usage line, in place of whatever argv[0]
// held.
const QString program = QStringLiteral("lumikko");

// Qt's own options, which QApplication takes off the command line after us. They are accepted
// here so that a session manager's -session or a user's -platform still reach Qt.
const QStringList qt_options_with_value = {
    QStringLiteral("display"),      QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),       QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowtitle"), QStringLiteral("qwindowicon"),
    QStringLiteral("session"),      QStringLiteral("style"),
    QStringLiteral("stylesheet"),
};
const QStringList qt_flags = {QStringLiteral("reverse")};

bool set(const QString& name) {
    // True only when the variable exists and is not empty; the name goes through Latin-1 because
    // the Qt call takes a char pointer.
    return !qEnvironmentVariableIsEmpty(name.toLatin1().constData());
}

// A Wayland client finds the compositor through WAYLAND_DISPLAY, else at wayland-0.
bool wayland_reachable() {
    if (set(QStringLiteral("WAYLAND_DISPLAY")))
        return true;
    // Without WAYLAND_DISPLAY, the socket must exist in XDG_RUNTIME_DIR; an empty runtime
    // directory counts as unreachable rather than testing "/wayland-0".
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/wayland-0"));
}

} // namespace

CommandLine read_command_line(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's options are single-dash words (-platform); ours read either way.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Browses an avatar-picture website: its albums, their avatars, a preview "
                       "that saves or copies a picture."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    // Only stored in result.platform for missing_display; QApplication reads -platform from argv
    // itself.
    const QCommandLineOption platform(
        QStringLiteral("platform"),
        QStringLiteral("Qt's window-system plugin to use: wayland, xcb (X11) or offscreen. "
                       "Without it, QT_QPA_PLATFORM or the desktop session decides."),
        QStringLiteral("name"));
    const QCommandLineOption no_cache(
        QStringLiteral("no-cache"),
        QStringLiteral("Run without the HTTP cache on disk: every page and picture comes from "
                       "the site, and nothing is kept."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(platform);
    const QCommandLineOption private_run(
        QStringLiteral("private"),
        QStringLiteral("Record nothing of this run: no albums opened, no searches, no marks of "
                       "saved pictures. What earlier runs kept is still shown."));
    parser.addOption(no_cache);
    parser.addOption(private_run);
    // Each hidden Qt option takes a value, so "-session abc" does not leave "abc" as a positional
    // argument, which would be refused below.
    for (const QString& name : qt_options_with_value) {
        QCommandLineOption option(name, QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const QString& name : qt_flags) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    CommandLine result;
    // Turns any mistake into one stderr line and status 2, e.g. "lumikko: unexpected argument
    // 'foo' (see lumikko --help)".
    const auto mistake = [&](const QString& what) {
        result.run = false;
        result.status = 2;
        result.error = QStringLiteral("%1: %2 (see %1 --help)").arg(program, what);
        return result;
    };
    if (!parser.parse(arguments)) {
        QString what = parser.errorText();
        // The period is dropped because the message goes on with the parenthesis.
        if (what.endsWith(QLatin1Char('.')))
            what.chop(1);
        return mistake(what);
    }
    // Help is checked before version and before stray arguments, so "--help --version foo" only
    // prints the help.
    if (parser.isSet(help)) {
        result.run = false;
        // The first line names the executable as Qt found it; ours names the command.
        const QString text = parser.helpText();
        // If the help has no newline, indexOf gives -1, mid(0) keeps all of it after our usage
        // line.
        result.output = QStringLiteral("Usage: %1 [options]\n").arg(program) +
                        text.mid(text.indexOf(QLatin1Char('\n')) + 1);
        return result;
    }
    if (parser.isSet(version)) {
        result.run = false;
        result.output = QStringLiteral("%1 %2\n").arg(program, QString::fromUtf8(own_version));
        return result;
    }
    // Only the first stray argument is named.
    if (!parser.positionalArguments().isEmpty())
        return mistake(QStringLiteral("unexpected argument '%1'")
                           .arg(parser.positionalArguments().constFirst()));
    // Empty when -platform was not given, which missing_display reads as "not chosen".
    result.platform = parser.value(platform);
    result.cache = !parser.isSet(no_cache);
    result.keep_history = !parser.isSet(private_run);
    return result;
}

QString missing_display(const QString& platform) {
    QString chosen = platform.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM") : platform;
    const QString x11 = QStringLiteral("DISPLAY");
    const QString wayland = QStringLiteral("WAYLAND_DISPLAY");
    // Nothing chosen: Qt picks from the session, so either variable is enough.
    if (chosen.isEmpty()) {
        if (set(x11) || set(wayland))
            return {};
        return QStringLiteral("%1: no display: it needs a desktop session (neither DISPLAY nor "
                              "WAYLAND_DISPLAY is set)")
            .arg(program);
    }
    // "wayland;xcb" tries each in turn; "xcb:arguments" passes arguments to the plugin.
    QStringList wanted;
    // The first entry that can be reached ends the check. E.g. "wayland;xcb" with only DISPLAY
    // set: WAYLAND_DISPLAY goes into wanted, then xcb finds DISPLAY and returns empty.
    for (const QString& entry : chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The plugin name is what precedes the first colon, trimmed: " xcb:foo" gives "xcb".
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name == QStringLiteral("xcb")) {
            if (set(x11))
                return {};
            wanted << x11;
        } else if (name.startsWith(QStringLiteral("wayland"))) {
            if (wayland_reachable())
                return {};
            wanted << wayland;
        } else {
            // Any other plugin ends the check at once, even after unreachable entries before it.
            return {}; // offscreen, vnc, eglfs and the like need no desktop
        }
    }
    // Reached only when every entry was xcb or wayland and none was reachable; wanted lists their
    // variables in order.
    return QStringLiteral("%1: no display for the '%2' platform: it needs a desktop session "
                          "(%3 is not set)")
        .arg(program, chosen, wanted.join(QStringLiteral(" or ")));
}

} // namespace lumikko
