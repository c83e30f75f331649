#pragma once
// The reference a program's requests are measured beside: the same requests
// made one after another with plain libcurl.

#include <QElapsedTimer>

#include <curl/curl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumikko::bench {

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

inline size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// The requests, one after another: on one easy handle (it keeps its
// connection: the best a sequential order allows) or on a fresh handle each.
inline double replay_ms(const std::vector<std::string>& urls, bool one_connection) {
    QElapsedTimer clock;
    clock.start();
    CURL* kept = one_connection ? curl_easy_init() : nullptr;
    for (const std::string& url : urls) {
        CURL* easy = kept ? kept : curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_perform(easy);
        if (!kept)
            curl_easy_cleanup(easy);
    }
    if (kept)
        curl_easy_cleanup(kept);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

} // namespace lumikko::bench
