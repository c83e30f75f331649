#include "net/url.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumikko {
namespace {

struct UrlCase {
    const char* url;
    const char* host;
    int port;
    const char* path;
    const char* effective;
};

TEST(UrlHelpers, SplitAndRebuild) {
    const std::vector<UrlCase> cases = {
        {"http://Pics:81/a/b.jpg?x=1", "pics", 81, "/a/b.jpg?x=1", "http://pics:81/a/b.jpg?x=1"},
        {"HTTP://pics/a.jpg", "pics", 80, "/a.jpg", "http://pics:80/a.jpg"},
        {"pics/a.jpg", "pics", 80, "/a.jpg", "http://pics:80/a.jpg"},
        {"http://pics", "pics", 80, "/", "http://pics:80/"},
        {"http://pics:/a.jpg", "pics", 0, "/a.jpg", "http://pics:80/a.jpg"},
        {"https://Img.Example:8443/x", "img.example", 8443, "/x", "https://img.example:8443/x"},
        {"HTTPS://img/x.png", "img", 443, "/x.png", "https://img:443/x.png"},
        {"https://img:/x.png", "img", 0, "/x.png", "https://img:443/x.png"},
        // A one-letter host that also occurs inside "http".
        {"http://t/x.jpg", "t", 80, "/x.jpg", "http://t:80/x.jpg"},
        {"http://pics:8o/a", "pics", 8, "/a", "http://pics:8/a"},
        {"http://pics:99999/a", "pics", 99999, "/a", ""},
        {"http://pics/a b.jpg", "pics", 80, "/a b.jpg", "http://pics:80/a%20b.jpg"},
        {"http://pics/a\r\nX: y", "pics", 80, "/a\r\nX: y", ""},
        {"file:///etc/passwd", "file", 0, "///etc/passwd", ""},
        {"ftp://pics/a.jpg", "ftp", 0, "//pics/a.jpg", ""},
        {"gopher://pics:70/", "gopher", 0, "//pics:70/", ""},
        {"", "", 80, "/", ""},
        {"http:///a.jpg", "", 80, "/a.jpg", ""},
        {"http://user@pics/a", "user@pics", 80, "/a", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(url_host(c.url), c.host);
        EXPECT_EQ(url_port(c.url), c.port);
        EXPECT_EQ(url_object_path(c.url), c.path);
        EXPECT_EQ(effective_url(c.url), c.effective);
    }
}

} // namespace
} // namespace lumikko
