/*
 * Derives the demo site's catalogue from numbers alone, so nothing is stored and every call with
 * the same input gives the same result. An album's theme, title and page sizes come from a
 * generator seeded with a hash of a fixed string mixed with the album number. A list's page count
 * and album numbers come from a hash of the list kind's name chained with its word. The paths
 * built here are what the site's router in demo_site.cpp parses back, so their shapes must match
 * it; percent_encode and percent_decode form the pair used for list words in those paths.
 */
#include "tools/demo-site/catalogue.h"

#include "tools/demo-site/seed.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace lumikko::demo {

using detail::fnv1a;
using detail::mix;
using detail::Rng;

namespace {

// Ties a Style to the folder that appears in album paths and to the subject words its titles draw
// from; every album takes its folder from one of these.
struct Theme {
    Style style;
    const char* folder;
    std::vector<const char*> subjects;
};

// Built once, on first use; album indexes this by a draw below its size, so reordering entries
// changes which albums get which theme.
const std::array<Theme, 6>& themes() {
    static const std::array<Theme, 6> all{{
        {Style::face, "nvsheng", {"女生头像", "闺蜜头像", "插画头像", "少女头像"}},
        {Style::animal, "katong", {"猫咪头像", "萌宠头像", "卡通头像", "小熊头像"}},
        {Style::landscape, "fengjing", {"风景头像", "山水头像", "远山头像"}},
        {Style::flower, "yijing", {"花朵头像", "植物头像", "花卉头像"}},
        {Style::tiles, "gexing", {"几何头像", "个性头像", "简约头像"}},
        {Style::night, "xingkong", {"夜空头像", "星空头像", "月亮头像"}},
    }};
    return all;
}

constexpr std::array prefixes{"小清新", "唯美", "治愈系", "温柔", "简约", "文艺",
                              "可爱",   "森系", "复古",   "梦幻", "安静", "甜甜的"};
// The three empty strings give a title with no suffix three chances in eight.
constexpr std::array suffixes{"", "", "", "合集", "精选", "第二弹", "高清", "（持续更新）"};
// Characters no file name may hold, as real titles have them.
constexpr std::array unsafe_endings{" 男/女",   ": 精选",    " *高清*",
                                    " 好看吗?", " \"限定\"", " <3 | 情侣"};

// Chaining the kind's name before the word gives a tag and a search for the same word different
// seeds; hot and good have empty words and differ only by name. names must follow ListKind's
// order, since the kind's number indexes it.
std::uint64_t list_seed(const ListRef& list) {
    constexpr std::array names{"hot", "good", "tag", "search"};
    return fnv1a(list.word, fnv1a(names[static_cast<int>(list.kind)]));
}

// The -1 for a non-hex character is what lets percent_decode leave a bad "%" untouched.
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int Album::image_count() const {
    return std::accumulate(images_per_page.begin(), images_per_page.end(), 0);
}

Album album(int id) {
    // The draws below must keep their order: each one advances rng, so moving or adding one would
    // change every later trait of every album.
    Rng rng(mix(fnv1a("album"), static_cast<std::uint64_t>(id)));
    const Theme& theme = themes()[rng.below(static_cast<int>(themes().size()))];
    Album a;
    a.id = id;
    a.style = theme.style;
    a.folder = theme.folder;
    a.title = std::string(prefixes[rng.below(prefixes.size())]) +
              theme.subjects[rng.below(static_cast<int>(theme.subjects.size()))] +
              suffixes[rng.below(suffixes.size())];
    // Drawn apart, so the albums' other traits stay as they were.
    Rng marks(mix(fnv1a("unsafe title"), static_cast<std::uint64_t>(id)));
    // A draw of 0 out of below(4) adds one of the endings; this stream is separate from rng.
    if (marks.below(4) == 0)
        a.title += unsafe_endings[marks.below(unsafe_endings.size())];
    const int roll = rng.below(100);
    // Roll 0 to 29 gives 1 page, 30 to 59 gives 2, 60 to 84 gives 3, 85 and up gives 4; a roll of
    // 72 gives 3 pages.
    const int pages = roll < 30 ? 1 : roll < 60 ? 2 : roll < 85 ? 3 : 4;
    if (pages == 1) {
        a.images_per_page = {rng.between(5, 15)};
    } else {
        const int per_roll = rng.below(100);
        // Every page but the last holds the same full count; with 3 pages of 15 and a last draw of
        // 9, the album holds 15 + 15 + 9 = 39 images.
        const int full = per_roll < 60 ? 12 : per_roll < 85 ? 15 : 16;
        a.images_per_page.assign(pages - 1, full);
        a.images_per_page.push_back(rng.between(3, full));
    }
    return a;
}

int list_page_count(const ListRef& list) {
    // The remainder 0, 1 or 2 gives 3, 4 or 5 pages.
    return 3 + static_cast<int>(list_seed(list) % 3);
}

std::vector<int> list_album_ids(const ListRef& list, int page) {
    const int pages = list_page_count(list);
    if (page < 1 || page > pages)
        return {};
    const std::uint64_t seed = list_seed(list);
    // A last page holds 3 + (0 to 14), so 3 to 17 albums, always fewer than the 20 of a full page.
    const int count = page < pages ? albums_per_full_page : 3 + static_cast<int>(mix(seed, 7) % 15);
    std::vector<int> ids;
    ids.reserve(count);
    // slot keeps counting until count distinct ids are found, skipping repeats on this page; ids
    // are not checked across pages, so one album can appear on two pages of a list.
    for (int slot = 0; ids.size() < static_cast<std::size_t>(count); ++slot) {
        const auto h =
            mix(mix(seed, static_cast<std::uint64_t>(page)), static_cast<std::uint64_t>(slot));
        // The modulus is 90000, mapping each hash onto 10000 to 99999.
        const int id = first_album_id + static_cast<int>(h % (last_album_id - first_album_id + 1));
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    return ids;
}

const std::vector<std::string>& tag_words() {
    static const std::vector<std::string> words{
        "小清新", "伤感",   "唯美", "霸气", "卡西欧", "姐妹", "黑白", "森系",
        "长发",   "非主流", "女神", "男生", "女生",   "情侣", "动漫", "欧美"};
    return words;
}

std::string album_path(const Album& a) {
    return "/qqtouxiang/" + a.folder + "/" + std::to_string(a.id) + ".html";
}

std::string album_page_path(const Album& a, int page) {
    return "/qqtouxiang/" + a.folder + "/" + std::to_string(a.id) + "_" + std::to_string(page) +
           ".html";
}

std::string list_path(const ListRef& list, int page) {
    switch (list.kind) {
    case ListKind::hot:
        // The double slash with no word is the exact prefix answer matches for the hot and good
        // lists.
        return "/qqtouxiang/hot30//" + std::to_string(page);
    case ListKind::good:
        return "/qqtouxiang/good//" + std::to_string(page);
    case ListKind::tag:
        return "/qqtouxiang/t/" + percent_encode(list.word) + "/" + std::to_string(page);
    case ListKind::search:
        return "/qqtouxiang/s/" + percent_encode(list.word) + "/" + std::to_string(page);
    }
    // Reached only for a kind value outside the enum, giving an empty path.
    return {};
}

std::string percent_encode(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // Every byte becomes three characters, ASCII letters included: "a" becomes "%61".
    out.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        out += '%';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // i + 2 < size needs both digits present, so a trailing "%4" or a "%zz" is copied as it
        // stands.
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace lumikko::demo
