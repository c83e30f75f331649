// lumikko-demo-site: serves the demo avatar site and update forum on 127.0.0.1
// until SIGINT or SIGTERM.
//
// The command line behaves as the program's (QCommandLineParser) does, but is read here without
// Qt: the demo site is a plain server and its package brings no desktop libraries.

#include "tools/demo-site/demo_site.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view program = "lumikko-demo-site";

void usage(std::ostream& out) {
    out << "Usage: lumikko-demo-site [options]\n"
           "Serves the demo avatar site and update forum on 127.0.0.1 until interrupted.\n\n"
           "Options:\n"
           "  -h, --help              Show this help and exit.\n"
           "  -v, --version           Show the version and exit.\n"
           "  --port N                Port on 127.0.0.1 (default 8480, 0 picks a free one).\n"
           "  --delay-ms N            Wait N milliseconds before every answer (default 0).\n"
           "  --connect-delay-ms N    Wait N more before the first answer on each new\n"
           "                          connection, like a handshake's round trip (default 0).\n"
           "  --announce VERSION      Version the update notice names (default "
        << lumikko::own_version
        << ").\n"
           "  --hostile               Serve pages and pictures that try to hurt the program\n"
           "                          (bombs, huge, cut and trickling answers, bad redirects).\n";
}

// One line on stderr and status 2, as for any command-line mistake.
int bad_command_line(const std::string& what) {
    std::cerr << program << ": " << what << " (see " << program << " --help)\n";
    return 2;
}

std::optional<int> to_int(std::string_view s, int lo, int hi) {
    try {
        std::size_t used = 0;
        const long v = std::stol(std::string(s), &used);
        if (used != s.size() || v < lo || v > hi)
            return std::nullopt;
        return static_cast<int>(v);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

int main(int argc, char** argv) {
    int port = 8480;
    lumikko::demo::SiteOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(std::cout);
            return 0;
        }
        if (arg == "-v" || arg == "--version") {
            std::cout << program << " " << lumikko::own_version << "\n";
            return 0;
        }
        if (arg == "--hostile") {
            options.hostile = true;
            continue;
        }
        // A value follows its option either as the next argument or after '='.
        std::optional<std::string_view> value;
        if (const auto equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
        }
        const bool takes_value = arg == "--port" || arg == "--delay-ms" ||
                                 arg == "--connect-delay-ms" || arg == "--announce";
        if (!takes_value)
            return bad_command_line(arg.starts_with("-")
                                        ? "unknown option '" + std::string(arg) + "'"
                                        : "unexpected argument '" + std::string(arg) + "'");
        if (!value) {
            if (i + 1 >= argc)
                return bad_command_line("missing value after '" + std::string(arg) + "'");
            value = argv[++i];
        }
        std::optional<int> number = 0;
        if (arg == "--port")
            number = to_int(*value, 0, 65535);
        else if (arg == "--delay-ms" || arg == "--connect-delay-ms")
            number = to_int(*value, 0, 600000);
        else
            options.announce = std::string(*value);
        if (!number)
            return bad_command_line("bad value '" + std::string(*value) + "' for " +
                                    std::string(arg));
        if (arg == "--port")
            port = *number;
        else if (arg == "--delay-ms")
            options.delay_ms = *number;
        else if (arg == "--connect-delay-ms")
            options.connect_delay_ms = *number;
    }

    // Block the stop signals before any thread starts, so only sigwait sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    lumikko::demo::DemoSite site(options);
    if (site.start(port) < 0) {
        std::cerr << program << ": cannot listen on 127.0.0.1:" << port
                  << " (is another program using the port?)\n";
        return 1;
    }
    std::cout << site.origin() << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    // End at once rather than through site.stop(): that joins the site's workers, and one may
    // still be making a costly answer (a bomb, a 16 MiB picture, a 30 MB page; one after another
    // they take seconds) for a client that has long gone. The site keeps nothing that needs
    // saving, and the process's end closes its sockets, the listening one included, so the port
    // is free again at once.
    std::cout.flush();
    std::_Exit(0);
}
