/*
 * Builds every page of the demo site and the update notice as strings, with no state kept between
 * calls. Html collects text with CR LF line ends, and head, site_header and site_footer write the
 * frame that pages share. list_page and album_page read the catalogue, escape titles with
 * html_text and pass finished entries to list_page_of and album_page_of, which write the markup.
 * to_gbk converts through iconv, and notice_gbk uses it for the notice text.
 */
#include "tools/demo-site/pages.h"

#include "tools/demo-site/pictures.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace lumikko::demo {

namespace {

// The site writes its pages with CR LF line ends; the list page's block end
// marker depends on them.
class Html {
public:
    // Appends without escaping, so text from outside must first pass through html_text.
    Html& operator<<(std::string_view s) {
        text_ += s;
        return *this;
    }
    Html& operator<<(int n) {
        text_ += std::to_string(n);
        return *this;
    }
    // With no argument this only ends the line that the preceding << calls began.
    Html& line(std::string_view s = {}) {
        text_ += s;
        text_ += "\r\n";
        return *this;
    }
    // Moves the text out and leaves the builder empty or unspecified, so each page takes it once.
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

void head(Html& h, std::string_view title) {
    h.line("<!DOCTYPE html>")
        .line("<html lang=\"zh-CN\">")
        .line("<head>")
        .line("<meta charset=\"utf-8\">");
    // The title goes in raw, so callers escape anything in it that came from outside.
    h << "<title>" << title << "</title>";
    h.line();
    h.line("<style>body{font-family:sans-serif;margin:0;background:#faf7f5;color:#333}"
           "a{color:#c9184a;text-decoration:none}.header,.footer{padding:10px 24px;background:#fff}"
           "ul{list-style:none;padding:0}li{display:inline-block;margin:8px;vertical-align:top;"
           "width:160px}.r{padding:10px 24px}</style>")
        .line("</head>")
        .line("<body>");
}

void site_header(Html& h) {
    h.line("<div class=\"header\">")
        .line("<a class=\"logo\" href=\"/\">头像小站</a>")
        .line("<a href=\"/qqtouxiang/hot30//1\">热门头像</a>")
        .line("<a href=\"/qqtouxiang/good//1\">精选头像</a>");
    // Only the first six tag words appear here, so tag_words must hold at least six; the href gets
    // the percent-encoded word and the link text gets the word as it is.
    for (std::size_t k = 0; k < 6; ++k) {
        h << "<a href=\"/qqtouxiang/t/" << percent_encode(tag_words()[k]) << "/1\">"
          << tag_words()[k] << "</a>";
        h.line();
    }
    h.line("</div>");
}

void site_footer(Html& h) {
    h.line("<div class=\"footer\">头像小站 · 本站图片均为示例图片，仅供测试使用</div>")
        .line("</body>")
        .line("</html>");
}

// list_page_of writes the heading raw, so the tag and search words are escaped here. The final
// return is reached only for a kind outside the four listed.
std::string list_heading(const ListRef& list) {
    switch (list.kind) {
    case ListKind::hot:
        return "热门QQ头像";
    case ListKind::good:
        return "精选QQ头像";
    case ListKind::tag:
        return html_text(list.word) + "头像";
    case ListKind::search:
        return "搜索“" + html_text(list.word) + "”的头像";
    }
    return {};
}

// Lets unique_ptr close the iconv descriptor; the handle owns the pointee of iconv_t.
struct IconvDeleter {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvDeleter>;

} // namespace

std::string html_text(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    auto cont = [&](std::size_t k) {
        return k < bytes.size() && (static_cast<unsigned char>(bytes[k]) & 0xC0) == 0x80;
    };
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The length follows from the lead byte. A stray continuation byte, C0, C1 or F5 to FF
        // gives 0, which is treated as invalid.
        std::size_t n = c < 0x80                   ? 1
                        : (c >= 0xC2 && c <= 0xDF) ? 2
                        : (c >= 0xE0 && c <= 0xEF) ? 3
                        : (c >= 0xF0 && c <= 0xF4) ? 4
                                                   : 0;
        bool ok = n > 0;
        for (std::size_t k = 1; ok && k < n; ++k)
            ok = cont(i + k);
        // Overlong forms and surrogates.
        if (ok && n == 3) {
            const auto c1 = static_cast<unsigned char>(bytes[i + 1]);
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
        } else if (ok && n == 4) {
            const auto c1 = static_cast<unsigned char>(bytes[i + 1]);
            ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        // Only one byte is consumed, so the next byte can start a valid sequence. For example, a
        // trailing E4 BD gives one U+FFFD for E4 and a second for the lone BD.
        if (!ok) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        // NUL becomes U+FFFD as well, so the output never holds a zero byte.
        case '\0':
            out += "\xEF\xBF\xBD";
            break;
        default:
            out.append(bytes.substr(i, n));
        }
        i += n;
    }
    return out;
}

// The previous link appears from page 2 on, and the next link up to list_page_count; an empty path
// means no link. On page 1 of 3, previous is empty and next is list_path(list, 2).
std::string list_page(std::string_view origin, const ListRef& list, int page) {
    std::vector<ListEntry> entries;
    for (int id : list_album_ids(list, page)) {
        const Album a = album(id);
        entries.push_back({std::string(origin) + album_path(a),
                           std::string(origin) + thumbnail_path(id), html_text(a.title),
                           a.image_count(), thumbnail_spec(id).width});
    }
    return list_page_of(list_heading(list), page, entries,
                        page > 1 ? list_path(list, page - 1) : std::string(),
                        page < list_page_count(list) ? list_path(list, page + 1) : std::string());
}

std::string list_page_of(std::string_view heading, int page, const std::vector<ListEntry>& entries,
                         std::string_view previous_path, std::string_view next_path) {
    Html h;
    head(h, std::string(heading) + "_第" + std::to_string(page) + "页_头像小站");
    site_header(h);
    h.line("<div class=\"main clearx\">");
    h << "<h2 class=\"title\">" << heading << "</h2>";
    h.line();
    h.line("<div class=\"c clearx\">");
    h.line("<ul class=\"g-gxlist-imgbox\">");
    for (const ListEntry& e : entries) {
        h.line("<li>");
        h << "<a class=\"img\" href=\"" << e.album_url << "\" target=\"_blank\" title=\"" << e.title
          << "\"><img alt=\"" << e.title << "\" src=\"" << e.thumbnail_url << "\" width=\""
          << e.thumbnail_side << "\" height=\"" << e.thumbnail_side << "\"></a>";
        h.line();
        h << "<p><span class=\"num\">" << e.image_count << "张</span><a href=\"" << e.album_url
          << "\" target=\"_blank\">" << e.title << "</a></p>";
        h.line();
        h.line("</li>");
    }
    h.line("</ul>");
    if (entries.empty())
        h.line("<p class=\"empty\">没有更多头像了</p>");
    // The list's own pager uses neither of the album separators.
    h << "<div class=\"pager\">";
    if (!previous_path.empty())
        h << "<a href=\"" << previous_path << "\">上一页</a> ";
    h << "<b>" << page << "</b>";
    if (!next_path.empty())
        h << " <a href=\"" << next_path << "\">下一页</a>";
    h.line("</div>");
    // Written as one fixed run of bytes, CR LF and the spaces included, not built with line.
    h << "</div>\r\n                <div class=\"r right\">\r\n";
    h.line("<h3>热门标签</h3>");
    h.line("<p class=\"tags\">");
    for (const auto& word : tag_words()) {
        h << "<a href=\"/qqtouxiang/t/" << percent_encode(word) << "/1\">" << word << "</a> ";
    }
    h.line();
    h.line("</p>");
    h.line("</div>");
    h.line("</div>");
    site_footer(h);
    return h.take();
}

// Returns nullopt for ids outside first_album_id..last_album_id and for pages outside
// 1..page_count. images_per_page is indexed from 0, hence page - 1.
std::optional<std::string> album_page(std::string_view origin, int album_id, int page) {
    if (album_id < first_album_id || album_id > last_album_id)
        return std::nullopt;
    const Album a = album(album_id);
    if (page < 1 || page > a.page_count())
        return std::nullopt;
    const int count = a.images_per_page[page - 1];
    std::vector<AlbumEntry> avatars;
    for (int k = 1; k <= count; ++k) {
        const PictureSpec spec = avatar_spec(album_id, page, k);
        avatars.push_back({std::string(origin) + avatar_path(album_id, page, k),
                           html_text(a.title) + " " + std::to_string(k), spec.width, spec.height});
    }
    Html pager;
    if (a.page_count() > 1) {
        // Exactly one 页 per page of the album in this pager once it is
        // percent-decoded: some albums write it as text, others only in the
        // encoded query of the links.
        const bool encoded = album_id % 2 == 0;
        const std::string stem = "/qqtouxiang/" + a.folder + "/" + std::to_string(album_id) + "_";
        pager << "<div class=\"pages\">";
        for (int k = 1; k <= a.page_count(); ++k) {
            pager << "<a class=\"bg_white" << (k == page ? " on" : "") << "\" href=\"" << stem << k
                  << ".html";
            if (encoded)
                pager << "?t=%E7%AC%AC" << k << "%E9%A1%B5\">" << k << "</a>";
            else
                pager << "?from=%E7%9B%B8%E5%86%8C\">第" << k << "页</a>";
        }
        // The "&gt;" next link is left out on the last page.
        if (page < a.page_count())
            pager << "<a class=\"bg_white next\" href=\"" << stem << page + 1
                  << ".html?from=%E7%9B%B8%E5%86%8C\">&gt;</a>";
        pager.line("</div>");
    }
    const std::string title = html_text(a.title);
    // The title gets a page suffix only from page 2; page 1 uses the bare title.
    return album_page_of(title + (page > 1 ? "(第" + std::to_string(page) + "页)" : std::string()),
                         title,
                         "共" + std::to_string(a.image_count()) + "张 · 第" + std::to_string(page) +
                             "页，共" + std::to_string(a.page_count()) + "页",
                         avatars, pager.take());
}

// Each avatar's url is both the link target and the image source. alt and pager go in unchanged,
// so callers pass markup that is already safe.
std::string album_page_of(std::string_view title, std::string_view heading, std::string_view info,
                          const std::vector<AlbumEntry>& avatars, std::string_view pager) {
    Html h;
    head(h, std::string(title) + "_头像小站");
    site_header(h);
    h.line("<div class=\"tx_content\">");
    h << "<h1>" << heading << "</h1>";
    h.line();
    h << "<div class=\"info\">" << info << "</div>";
    h.line();
    h.line("<ul class=\"g-List clearx avatarList1\" id=\"J_avatarList\">");
    for (const AlbumEntry& e : avatars) {
        h << "<li><a href=\"" << e.url << "\" target=\"_blank\"><img src=\"" << e.url << "\" alt=\""
          << e.alt << "\" width=\"" << e.width << "\" height=\"" << e.height << "\"></a></li>";
        h.line();
    }
    h.line("</ul>");
    h << pager;
    h.line("<div class=\"fx\">分享到：<a href=\"#\">QQ空间</a> <a href=\"#\">微博</a></div>");
    h.line("</div>");
    site_footer(h);
    return h.take();
}

std::string forum_post() {
    Html h;
    head(h, "头像助手 更新公告 - 软件发布 - 小站论坛");
    h.line("<div id=\"postlist\">")
        .line("<div class=\"postauthor\">管理员</div>")
        .line("<div class=\"t_msgfont\" id=\"postmessage_6\">")
        .line("头像助手的更新通知放在本帖的附件里，程序每次启动都会读取它。<br />")
        .line("如果附件里的版本与你的不同，程序会打开下载地址。<br />")
        .line("</div>")
        .line("<div class=\"postattachlist\">");
    // The size and download count are fixed text; they are not measured from the notice.
    h << "<dl class=\"t_attachlist\"><dt><a href=\"attachment.php?aid=" << notice_attachment_id
      << "\" target=\"_blank\">update.txt</a> <em>(158 Bytes, 下载次数: 1024)</em></dt></dl>";
    h.line();
    h.line("</div>").line("</div>");
    h.line("<div class=\"footer\">Powered by Discuz!</div>").line("</body>").line("</html>");
    return h.take();
}

// If iconv_open fails, the input comes back unchanged, still UTF-8.
std::string to_gbk(std::string_view utf8) {
    IconvHandle cd(iconv_open("GBK", "UTF-8"));
    if (cd.get() == reinterpret_cast<iconv_t>(-1)) {
        // The failure value (iconv_t)-1 must not reach iconv_close through the deleter.
        static_cast<void>(cd.release()); // iconv's failure value is no handle to close
        return std::string(utf8);
    }
    std::string out;
    // A 256-byte buffer is enough for each pass. E2BIG only means it filled up; what was converted
    // is already appended, and the loop goes on.
    std::string buffer(256, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    while (in_left > 0) {
        char* dst = buffer.data();
        std::size_t dst_left = buffer.size();
        const std::size_t rc = iconv(cd.get(), &in, &in_left, &dst, &dst_left);
        out.append(buffer.data(), buffer.size() - dst_left);
        // For EILSEQ or EINVAL, the lead byte and its continuation bytes are skipped and one '?'
        // is written. For example, a three-byte character that GBK lacks becomes one '?' and
        // advances three bytes. A sequence cut off at the end is skipped the same way, which ends
        // the loop.
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // Unmappable or malformed: one "?" for the character, then go on.
            out += '?';
            ++in;
            --in_left;
            while (in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
                ++in;
                --in_left;
            }
        }
    }
    return out;
}

// version and address go between the brackets unchecked. Since the whole text is converted, any
// character in them that GBK lacks becomes '?'.
std::string notice_gbk(std::string_view version, std::string_view address) {
    std::string text = "头像助手 更新公告\r\n"
                       "版本[";
    text += version;
    text += "]\r\n地址[";
    text += address;
    text += "]\r\n"
            "更新内容：\r\n"
            "1. 相册翻页更稳定。\r\n"
            "2. 预览窗口可以复制头像。\r\n"
            "感谢大家的支持！\r\n";
    return to_gbk(text);
}

std::string home_page(std::string_view origin) {
    Html h;
    head(h, "头像小站 - 演示站点");
    site_header(h);
    h.line("<div class=\"r\">");
    // The origin is escaped before it is shown as text.
    h << "<p>这是 Lumikko 的本地演示站点：" << html_text(origin) << "</p>";
    h.line();
    h.line("<ul class=\"home\">");
    h.line("<li><a href=\"/qqtouxiang/hot30//1\">热门列表</a></li>");
    h.line("<li><a href=\"/qqtouxiang/good//1\">精选列表</a></li>");
    for (const auto& word : tag_words()) {
        h << "<li><a href=\"/qqtouxiang/t/" << percent_encode(word) << "/1\">标签：" << word
          << "</a></li>";
        h.line();
    }
    h.line("<li><a href=\"/qqtouxiang/s/%E7%83%AD%E9%97%A8/1\">搜索：热门</a></li>");
    // The & in the href is written as &amp;, as HTML requires inside an attribute.
    h.line("<li><a href=\"/viewthread.php?tid=6&amp;extra=page%3D1\">更新公告帖</a></li>");
    h.line("</ul>");
    h.line("</div>");
    site_footer(h);
    return h.take();
}

// The file name is escaped in both the title and the heading. This page has no site header or
// footer, so it closes body and html itself.
std::string download_page(std::string_view file) {
    Html h;
    head(h, "下载 " + html_text(file));
    h.line("<div class=\"r\">");
    h << "<h1>" << html_text(file) << "</h1>";
    h.line();
    h.line("<p>这是演示站点的下载页面：真正的安装包不在这里。</p>");
    h.line("</div>");
    h.line("</body>").line("</html>");
    return h.take();
}

// The target is escaped before it is shown. As with the download page, the frame is closed here
// without site_footer.
std::string not_found_page(std::string_view target) {
    Html h;
    head(h, "404 页面不存在");
    h.line("<div class=\"r\">");
    h.line("<h1>404</h1>");
    h << "<p>找不到 " << html_text(target) << "</p>";
    h.line();
    h.line("<p><a href=\"/\">返回首页</a></p>");
    h.line("</div>");
    h.line("</body>").line("</html>");
    return h.take();
}

} // namespace lumikko::demo
