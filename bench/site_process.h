#pragma once
// A demo site in a child process of its own, so that what it holds (its 30 MB
// pages, its 16 MiB pictures) is not counted as the program's. It ends when the
// parent closes its pipe; through the same pipe the parent switches what it
// serves. Start it before the program starts threads: forking is only safe then.

#include "tools/demo-site/demo_site.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace lumikko::bench {

// What the site serves: the ordinary site, the hostile one, nothing at all (its
// port refuses), or 503 to every request.
enum class SiteMode : char { normal = 'n', hostile = 'h', down = 'd', busy = '5' };

struct SiteProcess {
    pid_t pid = -1;
    int port = -1;
    int hold = -1; // the parent's end of the pipe the child waits on
};

inline SiteProcess start_site(bool hostile) {
    int port_pipe[2], hold_pipe[2];
    if (pipe(port_pipe) != 0 || pipe(hold_pipe) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // The site stands for a server elsewhere: it should not take the
        // processors from the program being measured.
        setpriority(PRIO_PROCESS, 0, 19);
        close(port_pipe[0]);
        close(hold_pipe[1]);
        demo::SiteOptions options;
        options.hostile = hostile;
        std::optional<demo::DemoSite> site;
        site.emplace(options);
        const int port = site->start(0);
        if (write(port_pipe[1], &port, sizeof port) != static_cast<ssize_t>(sizeof port))
            _exit(1);
        char command = 0;
        while (read(hold_pipe[0], &command, 1) > 0) {
            const auto mode = static_cast<SiteMode>(command);
            if (mode == SiteMode::down) {
                site.reset();
                continue;
            }
            if (!site) {
                site.emplace(options);
                site->start(port);
            }
            site->set_hostile(mode == SiteMode::hostile);
            site->set_failing_status(mode == SiteMode::busy ? 503 : 0);
        }
        site.reset();
        _exit(0);
    }
    close(port_pipe[1]);
    close(hold_pipe[0]);
    SiteProcess site{pid, -1, hold_pipe[1]};
    if (pid < 0 || read(port_pipe[0], &site.port, sizeof site.port) != sizeof site.port)
        site.port = -1;
    close(port_pipe[0]);
    return site;
}

inline bool switch_site(const SiteProcess& site, SiteMode mode) {
    const char command = static_cast<char>(mode);
    return site.hold >= 0 && write(site.hold, &command, 1) == 1;
}

inline void end_site(SiteProcess& site) {
    if (site.hold >= 0)
        close(site.hold);
    if (site.pid > 0)
        waitpid(site.pid, nullptr, 0);
    site = {};
}

} // namespace lumikko::bench
