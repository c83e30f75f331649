// Text primitives over a list page about the size of the avatar site's (~150 KB).
#include "text/text.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace lumikko;

// A list page: a long head, many album entries with Chinese titles and the
// block the loaders cut out near the end, so searches walk most of the page.
const std::string& list_page() {
    // The page is built once, on the first call, through a static initialised by a lambda, so each
    // benchmark reuses the same string and building it is never timed.
    static const std::string page = [] {
        std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                           "<title>\xE5\xA4\xB4\xE5\x83\x8F</title></head><body>\n";
        int i = 0;
        // Entries are appended until the page passes 140 KiB, so the last entry can overshoot that
        // bound by one entry's length; the closing block then brings it near the size the file's
        // header names.
        while (html.size() < 140 * 1024) {
            const std::string n = std::to_string(i++);
            html.append("<div class=\"item\"><a href=\"/qqtouxiang/")
                .append(n)
                .append(
                    ".html\" title=\"\xE5\x8F\xAF\xE7\x88\xB1\xE5\xA5\xB3\xE7\x94\x9F\xE5\xA4\xB4"
                    "\xE5\x83\x8F")
                .append(n)
                .append("\"><img src=\"http://127.0.0.1:8480/pic/")
                .append(n)
                .append(".jpg\" alt=\"\xE4\xB8\xAD\xE6\x96\x87\"></a><span>\xE7\x83\xAD\xE9\x97\xA8"
                        "</span></div>\r\n");
        }
        // The block the searches look for comes after every entry, so finding its opening tag
        // means walking almost the whole page first.
        html += "<ul class=\"g-gxlist-imgbox\">\r\n";
        // Each of these 18 items ends in the three bytes that BM_count_occurrences counts, and
        // none of the entries, the head or the footer holds them, so the count there is 18.
        for (int k = 0; k < 18; ++k) {
            const std::string n = std::to_string(k);
            html.append("<li><a href=\"/qqtouxiang/album")
                .append(n)
                .append(".html\"><img src=\"/thumb/")
                .append(n)
                .append(".jpg\"></a>\xE9\xA1\xB5</li>\r\n");
        }
        html += "</ul>\r\n<div class=\"footer\">\xE7\x89\x88\xE6\x9D\x83</div></body></html>\n";
        return html;
    }();
    return page;
}

// Every benchmark reports the whole page's size per iteration, whatever the call reads, so the
// printed rates compare calls on one scale.
void BM_text_between(benchmark::State& state) {
    const std::string& page = list_page();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            text_between(page, "<UL class=#引号g-gxlist-imgbox#引号>", "</ul>"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_text_between);

// Passes true as the last argument and spells the tag exactly as it appears on the page, beside
// BM_text_between, which leaves the later arguments at their defaults.
void BM_text_between_case_sensitive(benchmark::State& state) {
    const std::string& page = list_page();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            text_between(page, "<ul class=\"g-gxlist-imgbox\">", "</ul>", 1, true));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_text_between_case_sensitive);

void BM_text_split(benchmark::State& state) {
    const std::string& page = list_page();
    for (auto _ : state)
        benchmark::DoNotOptimize(text_split(page, "\r\n"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_text_split);

void BM_extract_text_between(benchmark::State& state) {
    const std::string& page = list_page();
    for (auto _ : state)
        benchmark::DoNotOptimize(extract_text(page, "<ul class=\"g-gxlist-imgbox\">", "</ul>"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_extract_text_between);

// The pieces array is declared once, outside the timed loop, so constructing it is not part of the
// measured work.
void BM_extract_text_every(benchmark::State& state) {
    const std::string& page = list_page();
    TextArray pieces;
    for (auto _ : state)
        benchmark::DoNotOptimize(extract_text(page, "<img src=\"", "\"", 1, &pieces));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_extract_text_every);

void BM_count_occurrences(benchmark::State& state) {
    const std::string& page = list_page();
    for (auto _ : state)
        benchmark::DoNotOptimize(count_occurrences(page, "\xE9\xA1\xB5"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_count_occurrences);

// A needle that begins with a continuation byte takes the character walk.
void BM_text_find_walk(benchmark::State& state) {
    // No entry contains this byte pair, so the first match lies in the first list item, after all
    // the entries.
    const std::string& page = list_page();
    for (auto _ : state)
        benchmark::DoNotOptimize(text_find(page, "\xA1\xB5"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_text_find_walk);

} // namespace

// Supplies main, which parses Google Benchmark's flags and runs every registered benchmark.
BENCHMARK_MAIN();
