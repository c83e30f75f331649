#include "net/http_cache.h"
#include "net/origins.h"
#include "tests/net/raw_server.h"
#include "update/update_check.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace lumikko {
namespace {

using test::http_response;
using test::RawConnection;
using test::RawServer;

// A forum whose post and notice both say they stay fresh for an hour: the
// notice names version 2.0 until it is changed.
TEST(UpdateNotice, IsAskedAboutAtEveryStartWhateverTheCacheHolds) {
    std::atomic<int> version{2};
    RawServer forum([&](RawConnection& c) {
        const std::string tag = "\"v" + std::to_string(version.load()) + "\"";
        const std::string fields = "Cache-Control: max-age=3600\r\nETag: " + tag + "\r\n";
        if (c.request().find("\r\nIf-None-Match: " + tag + "\r\n") != std::string::npos) {
            c.send("HTTP/1.1 304 Not Modified\r\nConnection: close\r\n" + fields + "\r\n");
        } else if (c.path().starts_with("/viewthread.php")) {
            c.send(http_response("200 OK", "<a href=\"attachment.php?aid=17\" target=\"_blank\">",
                                 fields));
        } else {
            c.send(http_response("200 OK",
                                 "版本[" + std::to_string(version.load()) +
                                     ".0]地址[http://example.com/get]",
                                 fields));
        }
    });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    init_http_cache(dir.path().toStdString());
    const std::string saved_origin = forum_origin;
    forum_origin = "http://127.0.0.1:" + std::to_string(forum.port());

    EXPECT_EQ(read_update_notice().version, "2.0");
    EXPECT_EQ(forum.requests().size(), 2u);
    // Still fresh by the forum's word, yet asked about: 304s, the stored notice.
    EXPECT_EQ(read_update_notice().version, "2.0");
    const auto requests = forum.requests();
    ASSERT_EQ(requests.size(), 4u);
    for (std::size_t k = 2; k < 4; ++k)
        EXPECT_NE(requests[k].find("\r\nIf-None-Match: \"v2\"\r\n"), std::string::npos)
            << requests[k];
    // A new version is seen at once.
    version = 3;
    EXPECT_EQ(read_update_notice().version, "3.0");

    forum_origin = saved_origin;
    close_http_cache();
}

} // namespace
} // namespace lumikko
