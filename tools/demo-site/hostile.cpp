/*
 * Builds the hostile site's answers by routing a request path to one of four families: list pages
 * (hot30 numbers or a tag's first page), hostile albums under /qqtouxiang/hostile/, pictures under
 * /pic/hostile/, and the update notice attachment. Each page is an ordinary list or album page
 * from pages.h filled with real catalogue albums and avatars, with chosen slots swapped for
 * hostile pictures and the markup then padded, cut, nested or garbled by page or album number.
 * Picture bytes are made once per name and kept for the process, while the largest pages are kept
 * per origin and target in a small cache that empties itself when full. The answer's kind tells
 * the server whether to send it whole, redirect, cut it short or trickle it.
 */
#include "tools/demo-site/hostile.h"

#include "tools/demo-site/catalogue.h"
#include "tools/demo-site/hostile_makers.h"
#include "tools/demo-site/pages.h"
#include "tools/demo-site/pictures.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <map>
#include <mutex>

namespace lumikko::demo {

namespace {

using Body = std::shared_ptr<const std::string>;

constexpr std::string_view html_type = "text/html; charset=utf-8";
constexpr std::string_view hostile_folder = "hostile";
constexpr std::string_view picture_root = "/pic/hostile/";
// Page 1 links its first albums to the hostile ones of mixed pictures.
constexpr int mixed_albums = 7;
constexpr int garbage_album = 8;
constexpr int heavy_jpeg_album = 9;

// The hostile pictures, taken in turn by every other slot of a mixed page.
constexpr std::array<std::string_view, 10> mixed_pictures{
    "bomb.jpg",    "bomb.png", "scans.jpg", "to-file.jpg", "loop.jpg",
    "garbage.jpg", "cut.jpg",  "html.jpg",  "empty.jpg",   "bomb.jpg"};

// Wraps bytes in the shared, immutable form HostileAnswer::body holds.
Body share(std::string bytes) {
    return std::make_shared<const std::string>(std::move(bytes));
}

// Inserts what before the first occurrence of marker, or at the end when the marker is absent, so
// the payload is never lost.
std::string insert_before(std::string page, std::string_view marker, const std::string& what) {
    const auto at = page.find(marker);
    page.insert(at == std::string::npos ? page.size() : at, what);
    return page;
}

// ---- the real albums the hostile pages mix in ---------------------------------

const std::vector<int>& real_ids(int page) {
    // The real album ids of the hot list's first two pages, computed once; page must be 1 or 2, as
    // every caller passes.
    static const std::array<std::vector<int>, 2> ids{list_album_ids({ListKind::hot, {}}, 1),
                                                     list_album_ids({ListKind::hot, {}}, 2)};
    return ids[static_cast<std::size_t>(page - 1)];
}

// An album of the catalogue with at least two full pages: its avatars fill the
// hostile albums' real slots.
const Album& donor() {
    // Scans ids upward from first_album_id for an album with more than two pages and at least 12
    // images on page one, since hostile albums take avatars 1 to 12 from its pages 1 and 2.
    static const Album a = [] {
        for (int id = first_album_id;; ++id)
            if (Album candidate = album(id);
                candidate.page_count() > 2 && candidate.images_per_page[0] >= 12)
                return candidate;
    }();
    return a;
}

// A list entry for a real album and thumbnail on this origin, with the album's title and image
// count.
ListEntry real_entry(std::string_view origin, int id) {
    const Album a = album(id);
    return {std::string(origin) + album_path(a), std::string(origin) + thumbnail_path(id), a.title,
            a.image_count(), thumbnail_spec(id).width};
}

// The donor's avatar at this page and index, titled with the donor's title and the index; hostile
// albums keep it in slots they do not replace.
AlbumEntry real_avatar(std::string_view origin, int page, int index) {
    const PictureSpec spec = avatar_spec(donor().id, page, index);
    return {std::string(origin) + avatar_path(donor().id, page, index),
            donor().title + " " + std::to_string(index), spec.width, spec.height};
}

std::string picture_url(std::string_view origin, std::string_view name) {
    return std::string(origin) + std::string(picture_root) + std::string(name);
}

std::string hostile_album_path(int album, int page) {
    return "/qqtouxiang/" + std::string(hostile_folder) + "/" + std::to_string(album) + "_" +
           std::to_string(page) + ".html";
}

// ---- list pages ------------------------------------------------------------------

// Twenty albums; thumbnail k (from 1) is `hostile(k)` where that is not empty,
// else a real one. The first seven link to the hostile albums.
template <class Pick>
std::vector<ListEntry> entries(std::string_view origin, int real_page, Pick hostile) {
    // Each entry keeps its real link and title and only its thumbnail is swapped when hostile(n)
    // names a picture; on real page 1 the first mixed_albums entries also link to hostile album n.
    std::vector<ListEntry> out;
    const auto& ids = real_ids(real_page);
    for (std::size_t k = 0; k < ids.size(); ++k) {
        ListEntry e = real_entry(origin, ids[k]);
        const int n = static_cast<int>(k) + 1;
        if (const std::string_view name = hostile(n); !name.empty())
            e.thumbnail_url = picture_url(origin, name);
        if (real_page == 1 && n <= mixed_albums) {
            e.album_url = std::string(origin) + "/qqtouxiang/" + std::string(hostile_folder) + "/" +
                          std::to_string(n) + ".html";
            e.title = "危险相册" + std::to_string(n);
        }
        out.push_back(std::move(e));
    }
    return out;
}

// Every album behind a page leads to the same hostile album.
std::vector<ListEntry> all_to_album(std::vector<ListEntry> list, std::string_view origin,
                                    int album) {
    // Only link and title change; the thumbnails chosen earlier stay, so every click on the page
    // lands in the same album.
    for (ListEntry& e : list) {
        e.album_url = std::string(origin) + "/qqtouxiang/" + std::string(hostile_folder) + "/" +
                      std::to_string(album) + ".html";
        e.title = "危险相册" + std::to_string(album);
    }
    return list;
}

// Odd slots stay real; even slot s takes picture (s / 2 - 1) mod 10: slot 2 bomb.jpg, slot 4
// bomb.png, slot 20 the second bomb.jpg, slot 22 wraps to the first.
std::string_view mixed_picture(int slot) {
    return slot % 2 ? std::string_view() : mixed_pictures[(slot / 2 - 1) % mixed_pictures.size()];
}

std::string hostile_list(std::string_view origin, int page, std::string_view heading) {
    // Picks no hostile picture for any slot.
    const auto real = [](int) { return std::string_view(); };
    // Pager links use the hot30 double-slash form hostile_answer routes; page 1 has no previous
    // link.
    const std::string previous = page > 1 ? "/qqtouxiang/hot30//" + std::to_string(page - 1) : "";
    const std::string next = "/qqtouxiang/hot30//" + std::to_string(page + 1);
    // Only list page 1 builds on the first real page; every other number builds on real page 2.
    switch (page) {
    case 1:
        return list_page_of(heading, page, entries(origin, 1, mixed_picture), previous, next);
    case 4:
        return list_page_of(heading, page,
                            entries(origin, 2,
                                    [](int slot) {
                                        return slot == 4 ? std::string_view("trickle.jpg")
                                                         : std::string_view();
                                    }),
                            previous, next);
    // Page 6 puts 100000 nested tags ahead of the image list, so a parser meets them before any
    // entry.
    case 6:
        return insert_before(list_page_of(heading, page, entries(origin, 2, real), previous, next),
                             "<ul class=\"g-gxlist-imgbox\">", nested_tags(100000));
    case 9:
        return list_page_of(
            heading, page,
            all_to_album(
                entries(origin, 2, [](int) { return std::string_view("heavy-garbage.jpg"); }),
                origin, garbage_album),
            previous, next);
    case 10:
        return list_page_of(
            heading, page,
            all_to_album(entries(origin, 2, [](int) { return std::string_view("heavy.jpg"); }),
                         origin, heavy_jpeg_album),
            previous, next);
    default:
        return list_page_of(heading, page, entries(origin, 2, real), previous, next);
    }
}

// ---- album pages ------------------------------------------------------------------

std::string album_pager(int album, int page, int pages, bool with_ye) {
    std::string pager = "<div class=\"pages\">";
    for (int k = 1; k <= pages; ++k)
        pager += "<a class=\"bg_white" + std::string(k == page ? " on" : "") + "\" href=\"" +
                 hostile_album_path(album, k) + "\">" + (with_ye ? "第" : "") + std::to_string(k) +
                 (with_ye ? "页" : "") + "</a>";
    if (page < pages)
        pager += "<a class=\"bg_white next\" href=\"" + hostile_album_path(album, page + 1) +
                 "\">&gt;</a>";
    return pager + "</div>\r\n";
}

// Albums 1 and 2 have two pages, the rest one; any other page number yields no answer.
std::optional<std::string> hostile_album(std::string_view origin, int album, int page) {
    const int pages = album <= 2 ? 2 : 1;
    if (page < 1 || page > pages)
        return std::nullopt;
    std::vector<AlbumEntry> avatars;
    // Twelve slots, each first a real donor avatar from the same page number, replaced by a 200 x
    // 200 hostile entry where a rule below names a picture; album 1 page 1 mixes like list page 1,
    // giving bomb.jpg, bomb.png, scans.jpg, to-file.jpg, loop.jpg and garbage.jpg in slots 2 to
    // 12.
    for (int k = 1; k <= 12; ++k) {
        AlbumEntry e = real_avatar(origin, page, k);
        std::string_view name;
        if (album == 1 && page == 1)
            name = mixed_picture(k);
        else if (album == 1 && page == 2 && k <= 2)
            name = k == 1 ? "frames.gif" : "liar.gif";
        else if (album == 6 && k == 3)
            name = "trickle.jpg";
        else if (album == garbage_album)
            name = "heavy-garbage.jpg";
        else if (album == heavy_jpeg_album)
            name = "heavy.jpg";
        if (!name.empty())
            e = {picture_url(origin, name), "危险头像", 200, 200};
        avatars.push_back(std::move(e));
    }
    const std::string title = "危险相册" + std::to_string(album);
    // Album 2's pager has the marker the program looks for, and no 页.
    const std::string pager = pages > 1 ? album_pager(album, page, pages, album != 2) : "";
    std::string html = album_page_of(title, title, "共12张", avatars, pager);
    // Album 4 nests the tags before its first list item.
    if (album == 4)
        html = insert_before(std::move(html), "<li>", nested_tags(100000));
    return html;
}

// ---- pictures ----------------------------------------------------------------------

Body cached(std::string_view name, std::string (*make)()) {
    // Made once per name for the life of the process; the lock is held while make runs, so two
    // requests for the same picture build it once and the second waits.
    static std::mutex mutex;
    static std::map<std::string, Body, std::less<>> made;
    std::lock_guard lock(mutex);
    if (auto it = made.find(name); it != made.end())
        return it->second;
    Body bytes = share(make());
    made.emplace(std::string(name), bytes);
    return bytes;
}

std::string real_jpeg() {
    PictureSpec spec = avatar_spec(donor().id, 1, 1);
    spec.format = PictureFormat::jpeg;
    spec.width = spec.height = 200;
    return picture(spec);
}

std::optional<HostileAnswer> hostile_picture(std::string_view origin, std::string_view name) {
    HostileAnswer a;
    // The content type follows the extension alone, so html.jpg and empty.jpg still claim
    // image/jpeg whatever they hold.
    a.content_type = name.ends_with(".png")   ? "image/png"
                     : name.ends_with(".gif") ? "image/gif"
                                              : "image/jpeg";
    if (name == "bomb.jpg") {
        a.body = cached(name, [] { return bomb_jpeg(8192, 3906); });
    } else if (name == "bomb.png") {
        a.body = cached(name, [] { return bomb_png(8192, 3906); });
    } else if (name == "scans.jpg") {
        a.body = cached(name, [] { return many_scan_jpeg(1024, 1024); });
    } else if (name == "frames.gif") {
        a.body = cached(name, [] { return many_frame_gif(2048, 200); });
    } else if (name == "liar.gif") {
        a.body = cached(name, [] { return lying_gif(65535, 65535); });
    } else if (name == "garbage.jpg") {
        a.body = cached(name, [] { return "\xFF\xD8\xFF\xE0" + garbage(7, 20000); });
    } else if (name == "html.jpg") {
        // Built again on every request rather than cached.
        a.body = share(not_found_page("/pic/hostile/html.jpg"));
    } else if (name == "empty.jpg") {
        a.body = share({});
    } else if (name == "to-file.jpg") {
        a.kind = HostileAnswer::Kind::redirect;
        a.location = "file:///etc/passwd";
    } else if (name == "loop.jpg" || name == "loop-back.jpg") {
        a.kind = HostileAnswer::Kind::redirect;
        // loop.jpg and loop-back.jpg redirect to each other.
        a.location = picture_url(origin, name == "loop.jpg" ? "loop-back.jpg" : "loop.jpg");
    } else if (name == "cut.jpg") {
        a.kind = HostileAnswer::Kind::cut;
        a.body = cached(name, real_jpeg);
        // Half the real JPEG goes out before the connection closes, so the declared length is
        // never reached.
        a.sent = a.body->size() / 2;
    } else if (name == "heavy-garbage.jpg") {
        a.body =
            cached(name, [] { return "\xFF\xD8\xFF\xE0" + garbage(11, heavy_picture_bytes - 4); });
    } else if (name == "heavy.jpg") {
        a.body = cached(name, [] { return heavy_jpeg(heavy_picture_bytes); });
    } else if (name == "trickle.jpg") {
        a.kind = HostileAnswer::Kind::trickle;
        a.body = cached(name, real_jpeg);
    } else {
        return std::nullopt;
    }
    // Redirects get status 302 and, having no body of their own, the empty body below.
    if (a.kind == HostileAnswer::Kind::redirect)
        a.status = 302;
    if (!a.body)
        a.body = share({});
    return a;
}

// ---- big pages, kept once per origin ------------------------------------------------

Body big_page(std::string_view key, const std::function<std::string()>& make) {
    // Keyed by origin and target; at four entries every entry is dropped before adding, and
    // answers already handed out keep their bytes through the shared pointer. make runs under the
    // lock.
    static std::mutex mutex;
    static std::map<std::string, Body, std::less<>> made;
    std::lock_guard lock(mutex);
    if (auto it = made.find(key); it != made.end())
        return it->second;
    if (made.size() >= 4)
        made.clear();
    Body bytes = share(make());
    made.emplace(std::string(key), bytes);
    return bytes;
}

// Filler size for list page 2 and album 7, 30 million bytes.
constexpr std::size_t huge_page_bytes = 30u * 1000 * 1000;

HostileAnswer html_answer(std::string html) {
    HostileAnswer a;
    a.content_type = std::string(html_type);
    a.body = share(std::move(html));
    return a;
}

// At most nine characters and no leading zero, so "0", "01" and the empty string fail and any
// accepted value fits an int; from_chars must consume the whole string.
bool parse_number(std::string_view s, int& value) {
    if (s.empty() || s.size() > 9 || s.front() == '0')
        return false;
    const auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), value);
    return err == std::errc{} && end == s.data() + s.size();
}

HostileAnswer redirect(std::string location) {
    HostileAnswer a;
    a.kind = HostileAnswer::Kind::redirect;
    a.status = 302;
    a.content_type = std::string(html_type);
    a.body = share({});
    a.location = std::move(location);
    return a;
}

std::optional<HostileAnswer> list_answer(std::string_view origin, std::string_view target, int page,
                                         std::string_view heading) {
    constexpr std::string_view side_bar = "<h3>热门标签</h3>";
    switch (page) {
    case 2: {
        HostileAnswer a = html_answer({});
        // The key is the full target, query included, so the same page under another query is
        // built again.
        a.body = big_page(std::string(origin) + std::string(target), [&] {
            return insert_before(hostile_list(origin, page, heading), side_bar,
                                 filler(huge_page_bytes));
        });
        return a;
    }
    case 3: {
        // The length of the whole padded page is declared but only the bytes up to a point inside
        // the filler are sent.
        HostileAnswer a = html_answer(
            insert_before(hostile_list(origin, page, heading), side_bar, filler(200000)));
        a.kind = HostileAnswer::Kind::cut;
        a.sent = cut_inside_filler(*a.body);
        return a;
    }
    case 5:
        // Page 5 is not HTML at all: 64 KiB of garbage under an HTML type.
        return html_answer(garbage(5, 64 * 1024));
    case 11: {
        HostileAnswer a = html_answer(hostile_list(origin, page, heading));
        a.kind = HostileAnswer::Kind::trickle;
        return a;
    }
    case 7:
        // Redirects to the very address asked for, so following it loops.
        return redirect(std::string(origin) + std::string(target));
    case 8:
        return redirect("file:///etc/passwd");
    default:
        return html_answer(hostile_list(origin, page, heading));
    }
}

std::optional<HostileAnswer> album_answer(std::string_view origin, std::string_view target,
                                          std::string_view name) {
    // name: "<album>.html" or "<album>_<page>.html"
    if (!name.ends_with(".html"))
        return std::nullopt;
    // "3_2" gives album 3 page 2; "7" gives album 7 page 1.
    name.remove_suffix(5);
    const auto underscore = name.find('_');
    int album = 0, page_number = 1;
    // Fails when the album part is refused by parse_number or exceeds hostile_albums, or when a
    // page part is present but refused.
    if (!parse_number(name.substr(0, underscore), album) || album > hostile_albums ||
        (underscore != std::string_view::npos &&
         !parse_number(name.substr(underscore + 1), page_number)))
        return std::nullopt;
    // Album 3 is garbage on every page number, checked before hostile_album so its page range does
    // not apply.
    if (album == 3)
        return html_answer(garbage(3, 64 * 1024));
    auto html = hostile_album(origin, album, page_number);
    if (!html)
        return std::nullopt;
    if (album == 5) {
        // The filler sits before </body> and the cut falls inside it.
        HostileAnswer a = html_answer(insert_before(std::move(*html), "</body>", filler(200000)));
        a.kind = HostileAnswer::Kind::cut;
        a.sent = cut_inside_filler(*a.body);
        return a;
    }
    if (album == 7) {
        HostileAnswer a = html_answer({});
        // The lambda runs only on a cache miss; on a hit the html built above goes unused.
        a.body = big_page(std::string(origin) + std::string(target), [&] {
            return insert_before(std::move(*html), "</body>", filler(huge_page_bytes));
        });
        return a;
    }
    return html_answer(std::move(*html));
}

} // namespace

const std::vector<std::string>& hostile_pictures() {
    static const std::vector<std::string> names{
        "bomb.jpg",    "bomb.png",    "scans.jpg", "garbage.jpg",       "html.jpg",
        "empty.jpg",   "to-file.jpg", "loop.jpg",  "loop-back.jpg",     "cut.jpg",
        "trickle.jpg", "frames.gif",  "liar.gif",  "heavy-garbage.jpg", "heavy.jpg"};
    return names;
}

std::optional<HostileAnswer> hostile_answer(std::string_view origin, std::string_view target,
                                            std::string_view announce) {
    // Routing looks only at the path; the query matters only for the notice, and the full target
    // is kept for redirects and cache keys.
    const auto question = target.find('?');
    const std::string_view path = target.substr(0, question);
    if (path.starts_with(picture_root))
        return hostile_picture(origin, path.substr(picture_root.size()));

    constexpr std::string_view qq = "/qqtouxiang/";
    if (path.starts_with(qq)) {
        std::string_view rest = path.substr(qq.size());
        int page_number = 0;
        // "hot30//4" gives list page 4; numbers above hostile_list_pages fall through and return
        // nothing here.
        if (rest.starts_with("hot30//") && parse_number(rest.substr(7), page_number) &&
            page_number <= hostile_list_pages)
            return list_answer(origin, target, page_number, "热门QQ头像");
        if (rest.starts_with("t/")) {
            rest.remove_prefix(2);
            const auto slash = rest.find('/');
            // The tag word is percent-decoded and found in tag_words; the tag at position i,
            // counted from 0, maps to list page i + 1, and only its first page "/1" is hostile.
            const std::string word = percent_decode(rest.substr(0, slash));
            const auto& words = tag_words();
            const auto index = std::find(words.begin(), words.end(), word) - words.begin();
            if (slash != std::string_view::npos && rest.substr(slash + 1) == "1" &&
                index < hostile_list_pages)
                return list_answer(origin, target, static_cast<int>(index) + 1,
                                   html_text(word) + "头像");
        }
        // Only paths under hostile/ reach album parsing; anything else under /qqtouxiang/ returns
        // nothing, leaving it to the ordinary site.
        if (rest.starts_with(hostile_folder) && rest.substr(hostile_folder.size()).starts_with('/'))
            return album_answer(origin, target, rest.substr(hostile_folder.size() + 1));
        return std::nullopt;
    }

    // The query must be exactly "aid=" and notice_attachment_id, with no other parameters.
    if (path == "/attachment.php" && question != std::string_view::npos &&
        target.substr(question + 1) == "aid=" + std::to_string(notice_attachment_id)) {
        HostileAnswer a = html_answer(broken_gbk_notice(announce, origin));
        // The body is relabelled as GBK plain text.
        a.content_type = "text/plain; charset=GBK";
        return a;
    }
    return std::nullopt;
}

} // namespace lumikko::demo
