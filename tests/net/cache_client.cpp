// A second program on the cache folder, for the cache tests: fetches each URL
// given, a number of rounds, through the HTTP cache in the folder, and checks
// every body against what the test server sends for that path (the path repeated
// to the length its last number names).
// Usage: lumikko_cache_client <folder> <cap bytes> <rounds> [--as-nobody]
//        [--file-size-limit=<bytes>] <url>...
// Exits 0 when every body was right, 1 when one was not, 2 on a mistake.

#include "net/http.h"
#include "net/http_cache.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What the test server answers for a path: "/n/<length>" gives the path repeated.
std::string expected_body(const std::string& url) {
    const std::string path = url.substr(url.find('/', url.find("//") + 2));
    const std::size_t length = std::strtoul(path.c_str() + path.rfind('/') + 1, nullptr, 10);
    std::string body;
    while (body.size() < length)
        body += path;
    body.resize(length);
    return body;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5)
        return 2;
    const std::string folder = argv[1];
    const auto cap = std::strtoull(argv[2], nullptr, 10);
    const int rounds = std::atoi(argv[3]);
    std::vector<std::string> urls;
    for (int i = 4; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--as-nobody") {
            // A read-only folder refuses everyone but root.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                return 2;
        } else if (argument.starts_with("--file-size-limit=")) {
            // A disk that fills up: writes past the limit fail.
            const rlim_t limit = std::strtoull(argument.c_str() + 18, nullptr, 10);
            const rlimit bounds{limit, limit};
            std::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &bounds) != 0)
                return 2;
        } else {
            urls.push_back(argument);
        }
    }
    lumikko::init_http_cache(folder, cap);
    int wrong = 0;
    int from_cache = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& url : urls) {
            const lumikko::FetchResult result = lumikko::fetch_picture(url);
            if (!result.ok() || result.status != 200 || result.body != expected_body(url)) {
                ++wrong;
                std::fprintf(stderr, "wrong answer for %s: status %d, %zu bytes\n", url.c_str(),
                             result.status, result.body.size());
            }
            from_cache += result.from_cache ? 1 : 0;
        }
    }
    std::printf("%d from the cache\n", from_cache);
    lumikko::close_http_cache();
    lumikko::release_http();
    return wrong == 0 ? 0 : 1;
}
