#include "browse/site_pages.h"

#include "text/encoding.h"

#include <utility>

namespace lumikko {

Text value_before_quote(std::string_view piece) {
    return Text(piece.substr(0, piece.find('"')));
}

Text link_text(std::string_view piece, int max_chars) {
    const Text inner = text_between(piece, ">", "</a>");
    // Tags inside the link are dropped, then the entities a title may carry.
    Text plain;
    bool in_tag = false;
    for (char c : inner) {
        if (c == '<')
            in_tag = true;
        else if (c == '>')
            in_tag = false;
        else if (!in_tag && c != '\r' && c != '\n')
            plain += c;
    }
    for (const auto& [entity, character] :
         {std::pair{"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        plain = text_replace_all(plain, entity, character);

    std::size_t end = 0;
    for (int chars = 0; end < plain.size() && chars < max_chars; ++chars) {
        bool valid = false;
        end += utf8_unit(plain, end, valid);
    }
    return plain.substr(0, end);
}

ListPage parse_list_page(std::string_view page) {
    const Text block = text_between(page, list_block_start, list_block_end);
    const TextArray thumbs = text_split(block, thumbnail_separator);
    const TextArray links = text_split(block, album_link_separator);

    // The piece before the first separator is never an album; albums pair up by
    // their order in the block, as long as both kinds of piece are there.
    ListPage result;
    for (std::size_t k = 1; k < thumbs.size() && k < links.size(); ++k) {
        result.thumbnails.push_back(value_before_quote(thumbs[k]));
        result.links.push_back(value_before_quote(links[k]));
        result.titles.push_back(link_text(links[k], album_title_chars));
    }
    return result;
}

AlbumPage parse_album_page(std::string_view page, bool first_page) {
    AlbumPage result;
    Text block = extract_text(page, album_block_start, album_block_end);
    if (first_page && text_find(block, album_pager_marker) != -1) {
        block = url_decode_utf8(block);
        result.paged = true;
        result.page_count = count_occurrences(block, "页");
    }
    const TextArray pieces = text_split(block, album_image_marker);
    for (std::size_t k = 1; k < pieces.size(); ++k)
        result.picture_urls.push_back(value_before_quote(pieces[k]));
    return result;
}

} // namespace lumikko
