// The program's own page cutting against every kind of demo page: what the
// site lays out is what the program finds.

#include "browse/site_pages.h"
#include "tools/demo-site/catalogue.h"
#include "tools/demo-site/demo_site.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace lumikko;

// Pages are built in process by demo::answer, so no server runs, and the links inside them carry
// this origin.
const std::string origin = "http://127.0.0.1:8480";

std::string body(const std::string& target) {
    return demo::answer(origin, target, "1.3").body;
}

struct ListCase {
    demo::ListKind kind;
    const char* word;
    const char* path; // without the page number
};

TEST(ProgramParsersOnDemoPages, ListsAndTheirAlbums) {
    const std::vector<ListCase> cases = {
        {demo::ListKind::hot, "", "/qqtouxiang/hot30//"},
        {demo::ListKind::good, "", "/qqtouxiang/good//"},
        {demo::ListKind::tag, "小清新", "/qqtouxiang/t/%E5%B0%8F%E6%B8%85%E6%96%B0/"},
        {demo::ListKind::search, "热门", "/qqtouxiang/s/%E7%83%AD%E9%97%A8/"},
        {demo::ListKind::search, "", "/qqtouxiang/s//"},
    };
    for (const ListCase& c : cases) {
        const demo::ListRef list{c.kind, c.word};
        const std::string path = c.path;
        // The page loop runs one page past the last. There the parser must agree with whatever
        // list_album_ids gives.
        const int pages = demo::list_page_count(list);
        for (int page = 1; page <= pages + 1; ++page) {
            SCOPED_TRACE(path + std::to_string(page));
            const std::vector<int> ids = demo::list_album_ids(list, page);
            const ListPage parsed = parse_list_page(body(path + std::to_string(page)));
            ASSERT_EQ(parsed.links.size(), ids.size());
            ASSERT_EQ(parsed.thumbnails.size(), ids.size());
            // Only the pages before the last hold a full 20 albums. The last page and the one past
            // it hold fewer.
            EXPECT_EQ(ids.size() == 20, page < pages);
            for (std::size_t k = 0; k < ids.size(); ++k) {
                const std::string id = std::to_string(ids[k]);
                // Each link is absolute, ends in /<id>.html, has a thumbnail naming the same id,
                // and has the catalogue's title.
                EXPECT_TRUE(parsed.links[k].starts_with(origin));
                EXPECT_TRUE(parsed.links[k].ends_with("/" + id + ".html")) << parsed.links[k];
                EXPECT_NE(parsed.thumbnails[k].find(id), std::string::npos) << parsed.thumbnails[k];
                EXPECT_EQ(parsed.titles[k], demo::album(ids[k]).title);
            }
        }
    }
}

// The cases require the parser to strip tags, decode entities, drop CR and LF, accept an
// upper-case </A>, cut to max_chars characters (six characters cut to 4), keep a broken UTF-8 tail
// as it came, and give empty without a closing tag.
TEST(LinkText, TitlesAreCutPlainAndShort) {
    struct Case {
        std::string piece;
        int max_chars;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"x.html\" target=\"_blank\">夏天的风</a></p>", 40, "夏天的风"},
        {"x.html\">相册</A>", 40, "相册"},
        {"x.html\">&quot;A&amp;B&quot; &lt;3</a>", 40, "\"A&B\" <3"},
        {"x.html\"><b>粗</b>体\r\n</a>", 40, "粗体"},
        {"x.html\">一二三四五六</a>", 4, "一二三四"},
        {"x.html\">ab\xE4\xB8</a>", 40, "ab\xE4\xB8"}, // a cut character stays as it came
        {"x.html\">no end", 40, ""},
        {"", 40, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(link_text(c.piece, c.max_chars), c.title) << c.piece;
}

TEST(ProgramParsersOnDemoPages, AlbumPagesAndPagers) {
    const ListPage list = parse_list_page(body("/qqtouxiang/hot30//1"));
    ASSERT_EQ(list.links.size(), 20u);
    int paged_albums = 0;
    for (const std::string& link : list.links) {
        // Strips the origin and ".html" (5 characters). The album id is what follows the last '/'
        // of the stem.
        const std::string stem = link.substr(origin.size(), link.size() - origin.size() - 5);
        const demo::Album album = demo::album(std::stoi(stem.substr(stem.rfind('/') + 1)));
        for (int page = 1; page <= album.page_count(); ++page) {
            SCOPED_TRACE(stem + "_" + std::to_string(page));
            const AlbumPage parsed =
                parse_album_page(body(stem + "_" + std::to_string(page) + ".html"), page == 1);
            EXPECT_EQ(static_cast<int>(parsed.picture_urls.size()),
                      album.images_per_page[page - 1]);
            for (const std::string& url : parsed.picture_urls)
                EXPECT_TRUE(url.starts_with(origin + "/pic/")) << url;
            if (page == 1) {
                // Only page 1 is checked for a pager, and its page count must match the
                // catalogue's.
                EXPECT_EQ(parsed.paged, album.page_count() > 1);
                if (parsed.paged) {
                    EXPECT_EQ(parsed.page_count, album.page_count());
                    ++paged_albums;
                }
            }
        }
    }
    // At least one album on the first hot page is paged, so the pager branch really ran.
    EXPECT_GT(paged_albums, 0);
}

} // namespace
