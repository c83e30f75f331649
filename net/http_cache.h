#pragma once
// The HTTP cache on disk under http_request: a private cache (RFC 9111) of the
// answers to GET requests, one file per URL, least recently used going first
// once the folder passes its cap. Every entry is written to a temporary file and
// renamed, and checked when read; a bad one is a miss. Several processes may
// share the folder. A disk that refuses writes turns the cache off for the rest
// of the run, with one line in the log. All of it runs on the calling thread:
// workers only, never the UI thread.

#include "net/cache_rules.h"
#include "text/text.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumikko {

inline constexpr std::uint64_t default_http_cache_cap = 200u * 1024 * 1024;
// Larger answers are never kept.
inline constexpr std::size_t max_cached_body = 16u * 1024 * 1024;

// Turns the cache on in the user's cache folder (QStandardPaths::CacheLocation,
// so after the application's name is set), "http" within it.
void init_http_cache();
// Turns it on in `folder` (made when missing) with a cap in bytes. Nothing
// touches the disk until the first request.
void init_http_cache(const std::filesystem::path& folder,
                     std::uint64_t cap = default_http_cache_cap);
// Turns it off (requests already running finish with it).
void close_http_cache();
// Removes every entry; on a worker. Harmless when the cache is off.
void clear_http_cache();
// The folder in use; empty when the cache is off.
std::filesystem::path http_cache_folder();

// One stored answer.
struct CacheEntry {
    std::string url;
    std::string head; // the answer's header block, status line first
    std::string vary; // the request's lines for the fields the answer's Vary names
    Bytes body;
    Exchange exchange;
};

class HttpCache {
public:
    HttpCache(std::filesystem::path folder, std::uint64_t cap);
    HttpCache(const HttpCache&) = delete;
    HttpCache& operator=(const HttpCache&) = delete;

    // The entry for the URL; none when there is none, or it is unreadable or not
    // the URL's (then it is removed). Marks it as just used.
    std::optional<CacheEntry> read(const std::string& url);
    // Replaces the URL's entry, then evicts the least recently used entries
    // while the folder is over its cap.
    void write(const CacheEntry& entry);
    void remove(const std::string& url);
    void clear();
    // True once the disk has refused us: everything then comes from the network.
    bool quiet();

    const std::filesystem::path& folder() const { return folder_; }

private:
    // An entry file as the folder was last counted.
    struct Candidate {
        std::int64_t used_ns = 0; // its modification time: when it was last used
        std::uint64_t size = 0;
        std::array<char, 64> name{};
    };

    bool ready();
    std::filesystem::path entry_path(const std::string& url) const;
    void go_quiet(const std::string& why);
    void count_folder();
    void evict();

    const std::filesystem::path folder_;
    const std::uint64_t cap_;
    std::once_flag set_up_;
    std::atomic<bool> quiet_{false};
    // The folder's bytes as last counted, plus what this process wrote since.
    std::atomic<std::uint64_t> stored_bytes_{0};
    std::atomic<std::uint64_t> written_since_count_{0};
    std::mutex eviction_; // guards what follows
    // The entries used longest ago at the last count, oldest first: what eviction
    // removes, without counting the folder again for every answer stored.
    std::vector<Candidate> candidates_;
    std::size_t next_candidate_ = 0;
};

// The cache in use; none when it is off.
std::shared_ptr<HttpCache> current_http_cache();

} // namespace lumikko
