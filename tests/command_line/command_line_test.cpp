/*
 * Feeds argument lists to read_command_line and compares what comes back with a table: whether the
 * program runs, its exit status, cache choice, platform and history choice.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace lumikko {
namespace {

// What the program reads from its own options; the mistakes and the texts are
// checked on the real program by check_command_line.sh.
TEST(CommandLine, OptionsAreRead) {
    // One argument list and what read_command_line should make of it; a case that omits
    // keep_history expects history kept.
    struct Case {
        QStringList arguments;
        bool run;
        int status;
        bool cache;
        QString platform;
        bool keep_history = true;
    };
    const QString app = QStringLiteral("lumikko");
    // The table accepts single-dash spellings and a platform given either as a separate word or
    // after '='. A value after --no-cache or --private stops the run with status 2. --version
    // stops it with status 0 and leaves cache at its default.
    const std::vector<Case> cases = {
        {{app}, true, 0, true, {}},
        {{app, QStringLiteral("--no-cache")}, true, 0, false, {}},
        {{app, QStringLiteral("-no-cache"), QStringLiteral("-platform"), QStringLiteral("xcb")},
         true,
         0,
         false,
         QStringLiteral("xcb")},
        {{app, QStringLiteral("--platform=offscreen")}, true, 0, true, QStringLiteral("offscreen")},
        {{app, QStringLiteral("--no-cache=yes")}, false, 2, true, {}},
        {{app, QStringLiteral("--no-cache"), QStringLiteral("--version")}, false, 0, true, {}},
        {{app, QStringLiteral("--private")}, true, 0, true, {}, false},
        {{app, QStringLiteral("--private"), QStringLiteral("--no-cache")},
         true,
         0,
         false,
         {},
         false},
        {{app, QStringLiteral("--private=yes")}, false, 2, true, {}, true},
    };
    for (const Case& c : cases) {
        // Names the failing argument list in gtest's output, since all cases share one test.
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CommandLine read = read_command_line(c.arguments);
        EXPECT_EQ(read.run, c.run);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.cache, c.cache);
        EXPECT_EQ(read.platform, c.platform);
        // keep_history is compared only for runs: a case that stops the program expects nothing of
        // it.
        if (read.run) {
            EXPECT_EQ(read.keep_history, c.keep_history);
        }
    }
}

} // namespace
} // namespace lumikko
