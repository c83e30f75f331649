/*
 * Runs an HTTP server on a free loopback port in a background thread and answers each request from
 * a map of scripted answers, keyed by the exact request target. Every target asked for is also
 * recorded, and both the map and the record sit under one mutex. The constructor installs a
 * pre-routing handler that records the target, looks up its answer, waits out the delay and sends
 * one of three things: a 404 page, the full body, or a body cut short after its whole length was
 * promised. The constructor returns only once the server is running. The destructor releases idle
 * connections, sets the stopping flag so delay loops end early, then stops the server and joins
 * its thread. Free helpers build PNG bytes and pages in the site's markup, and serve_hot_list uses
 * them to script a list page.
 */
#include "scripted_site.h"

#include "net/http.h"
#include "text/encoding.h"

#include <QBuffer>
#include <QImage>

#include <chrono>

namespace lumikko::testing {

ScriptedSite::ScriptedSite() {
    // The pre-routing handler answers every request itself by returning Handled, so no route is
    // ever registered. It runs on the server's worker threads, which is why every touch of the
    // shared members is under the lock.
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        Answer answer;
        bool found = false;
        int delay = 0;
        {
            std::lock_guard lock(mutex_);
            // Recorded before the lookup, so targets nobody scripted still show in requests() and
            // count() even though they get a 404.
            requests_.push_back(req.target);
            auto it = answers_.find(req.target);
            if (it != answers_.end()) {
                answer = it->second;
                found = true;
            }
            // An answer's own delay wins only when it is non-zero; otherwise the default applies,
            // 404s included. With a default of 300, an answer with delay 0 waits 300 ms and one
            // with delay 50 waits 50 ms.
            delay = found && answer.delay_ms ? answer.delay_ms : default_delay_ms_;
        }
        // Sleep in small steps so that stopping the server never waits long.
        for (int slept = 0; slept < delay && !stopping_; slept += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!found) {
            res.status = 404;
            res.set_content("<html><body>not here</body></html>", "text/html");
        } else if (answer.cut_at > 0 && answer.cut_at < answer.body.size()) {
            // The whole length is promised, part of it sent, then the connection drops.
            res.status = answer.status;
            // The provider declares the whole body size but writes only up to cut, then returns
            // false, which ends the response early. Example: a 1000-byte body with cut_at 400
            // writes 400 bytes at offset 0, and the call at offset 400 returns false. A cut_at of
            // 0 or one at or past the size takes the full-body branch instead.
            res.set_content_provider(answer.body.size(), answer.content_type,
                                     [body = answer.body, cut = answer.cut_at](
                                         std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset < cut)
                                             sink.write(body.data() + offset, cut - offset);
                                         return offset < cut;
                                     });
        } else {
            res.status = answer.status;
            res.set_content(answer.body, answer.content_type);
        }
        return httplib::Server::HandlerResponse::Handled;
    });
    // port_ is set before the listening thread starts, so origin() is valid as soon as the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits until the listener is up, so a test can send a request right after construction
    // without racing the thread.
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ScriptedSite::~ScriptedSite() {
    // The program keeps idle connections open; closing them first spares the
    // server's workers their wait for another request on each.
    release_http();
    // Set before stop() so that handlers still in their delay loop leave within one 20 ms step
    // instead of sleeping out the whole delay.
    stopping_ = true;
    server_.stop();
    thread_.join();
}

void ScriptedSite::set(const std::string& target, Answer answer) {
    std::lock_guard lock(mutex_);
    // Replaces any earlier answer for the same target, which must match the request target exactly
    // as sent.
    answers_[target] = std::move(answer);
}

void ScriptedSite::set_default_delay(int ms) {
    std::lock_guard lock(mutex_);
    default_delay_ms_ = ms;
}

std::vector<std::string> ScriptedSite::requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so the caller can iterate while handlers keep
    // appending.
    return requests_;
}

int ScriptedSite::count(const std::string& target) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& r : requests_)
        n += r == target;
    return n;
}

void ScriptedSite::clear_requests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

std::string png_picture(int w, int h, unsigned rgb) {
    // RGB32 has no alpha, so the image is opaque whatever the top byte of rgb holds.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rgb));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The length is passed explicitly because PNG data contains zero bytes.
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

std::string list_page_html(const std::vector<std::string>& thumbnails,
                           const std::vector<std::string>& links) {
    std::string html =
        "<html><head><meta charset=\"utf-8\"><title>热门头像</title></head><body>\r\n"
        "<div class=\"c clearx\">\r\n<ul>\r\n";
    // Loops to the length of the longer list; rows past the end of the other list lack that part.
    // With 3 thumbnails and 1 link, row 1 has both and rows 2 and 3 have only an image. The alt
    // numbers start at 1.
    for (std::size_t k = 0; k < thumbnails.size() || k < links.size(); ++k) {
        html += "<li>";
        if (k < thumbnails.size())
            html += "<a class=\"img\"><img alt=\"头像" + std::to_string(k + 1) + "\" src=\"" +
                    thumbnails[k] + "\" /></a>";
        if (k < links.size())
            html += "<span>中文</span><a href=\"" + links[k] + "\">相册</a>";
        html += "</li>\r\n";
    }
    html += "</ul>\r\n</div>\r\n                <div class=\"r right\">\r\n<p>侧栏</p></div>"
            "</body></html>\r\n";
    return html;
}

std::string album_page_html(const std::vector<std::string>& sources, int pages) {
    std::string html = "<html><body><div class=\"avatarList List clearx avatarList1\" "
                       "id=\"J_avatarList\">\r\n<ul>";
    for (const auto& src : sources)
        html += "<li><img src=\"" + src + "\" alt=\"头像\" /></li>";
    html += "</ul>\r\n";
    // A single page gets no pager block. With pages 3 the pager links x_1.html, x_2.html and
    // x_3.html.
    if (pages > 1) {
        html += "<div class=\"page\">";
        for (int p = 1; p <= pages; ++p)
            html += "<a class=\"bg_white\" href=\"x_" + std::to_string(p) + ".html\">第" +
                    std::to_string(p) + "页</a>";
        html += "</div>\r\n";
    }
    html += "</div>\r\n<div class=\"fx\">分享</div></body></html>";
    return html;
}

std::string forum_post_html(const std::string& attachment) {
    return "<html><body><p>更新说明</p><a href=\"attachment.php?aid=" + attachment +
           "\" target=\"_blank\">update.txt</a></body></html>";
}

std::string notice_gbk(const std::string& version, const std::string& address) {
    // The whole text is built in UTF-8 with CRLF line ends, then converted in one go, so the
    // returned bytes are GBK.
    return utf8_to_gbk("更新公告\r\n版本[" + version + "]\r\n地址[" + address + "]\r\n");
}

void serve_hot_list(ScriptedSite& site, const std::vector<std::string>& album_stems) {
    std::vector<std::string> thumbs, links;
    for (const auto& stem : album_stems) {
        // Every album shares one thumbnail URL, so the requests for "/thumb.png" from all albums
        // add up in count(). Stems are appended straight after the origin, so each one should
        // begin with '/'.
        thumbs.push_back(site.origin() + "/thumb.png");
        links.push_back(site.origin() + stem + ".html");
    }
    // The braces fill Answer in field order: body, status 200, delay 0, then the image/png content
    // type.
    site.set("/thumb.png", {png_picture(120, 120, 0x336699), 200, 0, "image/png"});
    // Only the list page is scripted here; each album page at stem + ".html" answers 404 until a
    // test sets it.
    site.set("/qqtouxiang/hot30//1", {list_page_html(thumbs, links)});
}

} // namespace lumikko::testing
