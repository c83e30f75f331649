// The hostile site's answers as they go over the wire: what the bombs (GIFs too) claim,
// how the cut page breaks off, where the redirects lead, and that what is not
// hostile stays the ordinary demo site.

#include "tests/demo_site/decode.h"
#include "tools/demo-site/demo_site.h"
#include "tools/demo-site/hostile.h"
#include "tools/demo-site/hostile_makers.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

namespace lumikko::demo {
namespace {

// Reads the two bytes at `at` as one big-endian number, e.g. bytes 0x20 0x00 give 8192. Each byte
// is cast to unsigned char first, so a byte above 0x7F is not sign-extended. Nothing checks
// bounds, so the caller must keep at + 1 inside the string.
unsigned be16(const std::string& b, std::size_t at) {
    return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}

// Joins two be16 reads, with the one at `at` as the high half. The PNG checks below use it to read
// the IHDR width and height at offsets 16 and 20.
unsigned be32(const std::string& b, std::size_t at) {
    return (be16(b, at) << 16) | be16(b, at + 2);
}

// Holds what jpeg_frame finds. A field stays zero when no frame header is met, and scans counts
// the start-of-scan markers passed.
struct JpegFrame {
    unsigned sof = 0; // 0xC0 baseline, 0xC2 progressive
    unsigned width = 0, height = 0;
    int scans = 0;
};

// Walks the markers: the frame header and every start of scan (entropy-coded
// data is skipped byte by byte, where FF is followed by 00 or a restart marker).
JpegFrame jpeg_frame(const std::string& b) {
    JpegFrame f;
    // Starts at offset 2, past the two-byte start-of-image marker, which is not checked.
    std::size_t at = 2;
    // Each marker needs four bytes: FF, the code and a two-byte length.
    while (at + 4 <= b.size()) {
        // A byte other than FF where a marker should stand ends the walk early, returning whatever
        // was found so far.
        if (static_cast<unsigned char>(b[at]) != 0xFF)
            return f;
        const unsigned code = static_cast<unsigned char>(b[at + 1]);
        if (code == 0xD9)
            break;
        // The length counts its own two bytes but not the marker, so the next marker sits at at +
        // 2 + length.
        const unsigned length = be16(b, at + 2);
        // For C0 to C2 a precision byte comes at at + 4, then height at at + 5 and width at at +
        // 7. The at + 9 bound keeps those reads inside the string, and a later frame header
        // overwrites an earlier one.
        if (code >= 0xC0 && code <= 0xC2 && at + 9 <= b.size()) {
            f.sof = code;
            f.height = be16(b, at + 5);
            f.width = be16(b, at + 7);
        }
        at += 2 + length;
        // After the scan header, the loop steps through entropy-coded bytes until it finds an FF
        // that is followed by neither 00 nor D0 to D7. If the data runs out first, `at` stops at
        // size - 1 and the outer condition ends the walk.
        if (code == 0xDA) {
            ++f.scans;
            while (at + 1 < b.size() && !(static_cast<unsigned char>(b[at]) == 0xFF &&
                                          static_cast<unsigned char>(b[at + 1]) != 0x00 &&
                                          (static_cast<unsigned char>(b[at + 1]) < 0xD0 ||
                                           static_cast<unsigned char>(b[at + 1]) > 0xD7)))
                ++at;
        }
    }
    return f;
}

// Everything the server sends for one request, up to the moment it closes.
std::string raw_get(int port, const std::string& target) {
    // A bare socket is used so that the caller gets the bytes exactly as sent, even a body shorter
    // than its own Content-Length.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A ten-second receive timeout bounds each recv, so a server that stops sending without
    // closing makes recv fail instead of hanging the test.
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string got;
    // A failed connect or a short send leaves `got` empty, and the descriptor is closed on every
    // path.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request =
            "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            char buffer[65536];
            // The loop ends at end of stream (0), on error, or when the timeout expires (-1).
            for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
                got.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    return got;
}

// Every test in the suite shares one hostile DemoSite, started once. start() returns the port, and
// a positive port means the site is listening.
class HostileSite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SiteOptions options;
        options.hostile = true;
        site = std::make_unique<DemoSite>(options);
        ASSERT_GT(site->start(), 0);
    }
    // Destroys the shared site after the last test of the suite.
    static void TearDownTestSuite() { site.reset(); }

    static inline std::unique_ptr<DemoSite> site;
};

// Checks the picture makers directly, with no server involved.
TEST(HostilePictures, BombsClaimMuchInLittle) {
    // 8192 × 3906 is 31,997,952 pixels, and all of that is claimed in under 1000 bytes.
    const std::string jpeg = bomb_jpeg(8192, 3906);
    EXPECT_LT(jpeg.size(), 1000u);
    const JpegFrame frame = jpeg_frame(jpeg);
    EXPECT_EQ(frame.width, 8192u);
    EXPECT_EQ(frame.height, 3906u);

    // The PNG really is that big: its header says so, and it is all there.
    const std::string png = bomb_png(8192, 3906);
    // The 8-byte signature plus the IHDR chunk (length 4, type 4, data 13, CRC 4) make 33 bytes.
    // The type is at 12, the width at 16 and the height at 20.
    ASSERT_GT(png.size(), 33u);
    EXPECT_LT(png.size(), 400u * 1024);
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(png, 16), 8192u);
    EXPECT_EQ(be32(png, 20), 3906u);
    // The last 12 bytes are the IEND chunk, which has no data: length, type, CRC. That puts the
    // type at size - 8.
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");

    const std::string scans = many_scan_jpeg(256, 256);
    const JpegFrame progressive = jpeg_frame(scans);
    // C2 marks a progressive frame, and jpeg_frame must count at least 500 start-of-scan markers
    // in it.
    EXPECT_EQ(progressive.sof, 0xC2u);
    EXPECT_EQ(progressive.width, 256u);
    EXPECT_GE(progressive.scans, 500);

    // Two hundred frames of 2048 a side, all there, in little.
    const std::string frames = many_frame_gif(2048, 200);
    // Each frame is 2048 × 2048, that is 4,194,304 pixels, and all 200 must fit in under 8 MiB.
    EXPECT_LT(frames.size(), 8u * 1024 * 1024);
    const auto many = test::outline_gif(frames);
    ASSERT_TRUE(many.has_value());
    EXPECT_EQ(many->width, 2048);
    EXPECT_EQ(many->height, 2048);
    EXPECT_EQ(many->frames, 200);
    EXPECT_EQ(many->largest_frame_width, 2048);

    // A screen that claims 65535 a side, over two small frames.
    const auto liar = test::outline_gif(lying_gif(65535, 65535));
    ASSERT_TRUE(liar.has_value());
    EXPECT_EQ(liar->width, 65535);
    EXPECT_EQ(liar->height, 65535);
    EXPECT_EQ(liar->frames, 2);
    // largest_frame_width separates the frames' own size from the screen size they claim.
    EXPECT_EQ(liar->largest_frame_width, 64);
}

TEST_F(HostileSite, CutPageClaimsMoreThanItSends) {
    // raw_get is used here because the body is meant to end before its declared length.
    const std::string reply = raw_get(site->port(), "/qqtouxiang/hot30//3");
    const auto head_end = reply.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos);
    const std::string head = reply.substr(0, head_end);
    const auto length_at = head.find("Content-Length: ");
    ASSERT_NE(length_at, std::string::npos);
    // 16 is the length of "Content-Length: ". stoul stops at the first non-digit, so the line
    // ending does no harm.
    const std::size_t declared = std::stoul(head.substr(length_at + 16));
    const std::string body = reply.substr(head_end + 4);
    EXPECT_LT(body.size(), declared);
    // More than a quarter of the body arrives, so the break falls inside the body and not at its
    // start.
    EXPECT_GT(body.size(), declared / 4);
    // The albums all arrive before the break.
    EXPECT_NE(body.find("</div>\r\n                <div class=\"r right\">\r"), std::string::npos);
}

TEST_F(HostileSite, HugePageHasItsAlbumsFirst) {
    httplib::Client client("127.0.0.1", site->port());
    client.set_read_timeout(30);
    // The test expects at least 30 million bytes, so the read timeout is raised to 30 seconds.
    const auto res = client.Get("/qqtouxiang/hot30//2");
    ASSERT_TRUE(res);
    EXPECT_GE(res->body.size(), 30u * 1000 * 1000);
    const auto block_end = res->body.find("<div class=\"r right\">");
    ASSERT_NE(block_end, std::string::npos);
    // The first "r right" block must begin within the first 1 << 20 = 1,048,576 bytes, however
    // long the rest runs.
    EXPECT_LT(block_end, 1u << 20);
}

// Two targets point at a file URL, loop and loop-back point at each other, and page 7 points at
// itself. The client is not set to follow redirects, so each 302 and its Location header come back
// unchanged.
TEST_F(HostileSite, RedirectsLeadOutOrRoundAndRound) {
    httplib::Client client("127.0.0.1", site->port());
    struct Case {
        std::string target, location;
    };
    const std::vector<Case> cases = {
        {"/pic/hostile/to-file.jpg", "file:///etc/passwd"},
        {"/qqtouxiang/hot30//8", "file:///etc/passwd"},
        {"/pic/hostile/loop.jpg", site->origin() + "/pic/hostile/loop-back.jpg"},
        {"/pic/hostile/loop-back.jpg", site->origin() + "/pic/hostile/loop.jpg"},
        {"/qqtouxiang/hot30//7", site->origin() + "/qqtouxiang/hot30//7"},
    };
    for (const Case& c : cases) {
        const auto res = client.Get(c.target);
        ASSERT_TRUE(res) << c.target;
        EXPECT_EQ(res->status, 302) << c.target;
        EXPECT_EQ(res->get_header_value("Location"), c.location) << c.target;
    }
}

TEST_F(HostileSite, TrickleSendsOneByteAtATimeAndEndsWithTheSite) {
    // hostile_answer builds the full trickle body without the network. Its size, `whole`, shows at
    // the end that the bytes received are a tiny share of it.
    const auto answer = hostile_answer(site->origin(), "/pic/hostile/trickle.jpg", "1.3");
    ASSERT_TRUE(answer);
    const std::size_t whole = answer->body->size();
    // The test uses its own site, because it stops the site and the shared one must stay up.
    DemoSite own({.hostile = true});
    const int port = own.start();
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30);
    std::size_t received = 0;
    // Get blocks while the trickle runs, so it runs on a thread. The callback adds up the bytes as
    // they arrive, and `received` is read only after join.
    std::thread reader([&] {
        client.Get("/pic/hostile/trickle.jpg", [&](const char*, std::size_t n) {
            received += n;
            return true;
        });
    });
    // The wait starts only once the site has seen the request, so the 1.5 seconds measure the
    // trickle itself.
    ASSERT_TRUE(own.wait_for_requests(1, std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The site stops at once, whatever the trickle had left to send.
    const auto before = std::chrono::steady_clock::now();
    own.stop();
    // stop() must return within two seconds even though the trickle still has bytes left to send.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    reader.join();
    EXPECT_GE(received, 1u);
    // One to four bytes in about 1.5 seconds bounds how fast the trickle sends.
    EXPECT_LE(received, 4u);
    EXPECT_GT(whole, 1000u);
}

// Whatever asks for the most the body cap lets through: pages whose every
// thumbnail, and albums whose every avatar, is 16 MiB of garbage or a 16 MiB JPEG.
TEST_F(HostileSite, HeavyPagesAreHeavyThroughout) {
    struct Case {
        std::string list, picture, album;
    };
    const std::vector<Case> cases = {
        {"/qqtouxiang/hot30//9", "heavy-garbage.jpg", "/qqtouxiang/hostile/8.html"},
        {"/qqtouxiang/hot30//10", "heavy.jpg", "/qqtouxiang/hostile/9.html"},
    };
    // Counts the occurrences of `what`. The search restarts at at + 1, so overlapping matches
    // count too.
    const auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    httplib::Client client("127.0.0.1", site->port());
    client.set_read_timeout(30);
    for (const Case& c : cases) {
        const std::string picture = site->origin() + "/pic/hostile/" + c.picture;
        const auto list = client.Get(c.list);
        ASSERT_TRUE(list) << c.list;
        // Every picture and album the page names is the heavy one.
        EXPECT_GE(count(list->body, picture), 20) << c.list;
        // Every /pic/ link on the page is the heavy picture, and there are at least 20 of them.
        EXPECT_EQ(count(list->body, picture), count(list->body, "/pic/")) << c.list;
        EXPECT_GE(count(list->body, site->origin() + c.album), 20) << c.list;
        // Likewise every hostile album link on the page is the one album.
        EXPECT_EQ(count(list->body, site->origin() + c.album),
                  count(list->body, "/qqtouxiang/hostile/"))
            << c.list;
        // The album's page 1 under its own name.
        std::string album_page = c.album;
        // Inserts "_1" before ".html" (5 characters), so "/qqtouxiang/hostile/8.html" becomes
        // "/qqtouxiang/hostile/8_1.html".
        album_page.insert(album_page.size() - 5, "_1");
        const auto album = client.Get(album_page);
        ASSERT_TRUE(album) << album_page;
        EXPECT_GE(count(album->body, picture), 12) << album_page;
        EXPECT_EQ(count(album->body, picture), count(album->body, "/pic/")) << album_page;

        const auto bytes = client.Get("/pic/hostile/" + c.picture);
        ASSERT_TRUE(bytes) << c.picture;
        // The picture's bytes must be exactly heavy_picture_bytes long.
        EXPECT_EQ(bytes->body.size(), heavy_picture_bytes) << c.picture;
    }
}

TEST(HostilePictures, TheHeavyJpegIsMostlyPicture) {
    constexpr std::size_t size = 2u * 1024 * 1024;
    const std::string jpeg = heavy_jpeg(size);
    ASSERT_EQ(jpeg.size(), size);
    const JpegFrame frame = jpeg_frame(jpeg);
    EXPECT_EQ(frame.sof, 0xC0u);
    EXPECT_EQ(frame.scans, 1);
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
    // A picture that large is no handful of blocks made up with comments.
    EXPECT_GT(static_cast<std::size_t>(frame.width) * frame.height, size / 16);
}

TEST_F(HostileSite, TheTricklingPageClaimsAWholePage) {
    const auto answer = hostile_answer(site->origin(), "/qqtouxiang/hot30//11", "1.3");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, HostileAnswer::Kind::trickle);
    // The trickled body is a full list page, down to its link to page 10.
    EXPECT_NE(answer->body->find("/qqtouxiang/hot30//10"), std::string::npos);
}

TEST_F(HostileSite, WhatIsNotHostileStaysTheDemoSite) {
    for (const std::string& target :
         {thumbnail_path(10000), avatar_path(10001, 1, 1), std::string("/qqtouxiang/good//1"),
          std::string("/viewthread.php?tid=6")}) {
        // For ordinary targets hostile_answer gives nothing, and the server's reply must match
        // answer() byte for byte.
        EXPECT_FALSE(hostile_answer(site->origin(), target, "1.3")) << target;
        const Answer plain = answer(site->origin(), target, "1.3");
        httplib::Client client("127.0.0.1", site->port());
        const auto res = client.Get(target);
        ASSERT_EQ(plain.status, 200) << target;
        ASSERT_TRUE(res) << target;
        EXPECT_EQ(res->body, plain.body) << target;
    }
}

} // namespace
} // namespace lumikko::demo
