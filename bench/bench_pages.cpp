// Cutting pages apart, decoding pictures, and a whole list page load (page,
// albums, eighteen thumbnails fetched and decoded) against the demo site on
// loopback.

#include "browse/site_pages.h"
#include "net/http.h"
#include "picture/decoder.h"
#include "tools/demo-site/demo_site.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace lumikko;

// Pages come straight from demo::answer in-process, so nothing need listen at this port; links in
// those pages begin with this origin, which is why later code strips origin.size() characters to
// get a target back.
const std::string origin = "http://127.0.0.1:8480";

std::string body(const std::string& target) {
    return demo::answer(origin, target, "1.3").body;
}

void parse_list(benchmark::State& state) {
    const std::string page = body("/qqtouxiang/hot30//1");
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_list_page(page));
    // Reported throughput is iterations times page length, so a 40,000-byte page run 1,000 times
    // counts 40 MB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(parse_list);

void parse_album(benchmark::State& state) {
    const ListPage list = parse_list_page(body("/qqtouxiang/hot30//1"));
    // The first album link is made relative, then its five-character ".html" ending is cut, so
    // that "_1.html" can be appended for the album's first page.
    std::string stem = list.links.at(0).substr(origin.size());
    stem.resize(stem.size() - 5); // ".html"
    const std::string page = body(stem + "_1.html");
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_album_page(page, true));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(parse_album);

void decode_thumbnail(benchmark::State& state) {
    const ListPage list = parse_list_page(body("/qqtouxiang/hot30//1"));
    const std::string picture = body(list.thumbnails.at(0).substr(origin.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(decode_picture(picture));
}
BENCHMARK(decode_thumbnail);

// What one list load costs end to end, minus the painting.
void load_list_over_loopback(benchmark::State& state) {
    demo::DemoSite site;
    const int port = site.start(0);
    // A negative port means the site failed to start; the run is skipped with an error instead of
    // timing nothing.
    if (port < 0) {
        state.SkipWithError("demo site did not start");
        return;
    }
    const std::string url = site.origin() + "/qqtouxiang/hot30//1";
    for (auto _ : state) {
        const ListPage list = parse_list_page(body_to_text(fetch_page(url).body));
        // At most 18 thumbnails are fetched and decoded, fewer if the page lists fewer.
        const std::size_t n = std::min<std::size_t>(18, list.thumbnails.size());
        for (std::size_t k = 0; k < n; ++k)
            benchmark::DoNotOptimize(decode_picture(fetch_picture(list.thumbnails[k]).body));
    }
}
BENCHMARK(load_list_over_loopback)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
