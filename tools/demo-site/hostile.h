#pragma once
// The hostile site: under the addresses the program asks for, answers that try
// to hurt it (decompression bombs, endless scans, huge, cut, trickling and
// redirected answers, garbage), mixed with real pictures so that the ones that
// are sound can still be seen.
//
//   /qqtouxiang/hot30//N   N = 1 a page of every kind of picture, 2 a 30 MB page,
//                          3 a page cut mid-body, 4 a thumbnail that trickles,
//                          5 garbage, 6 deeply nested markup, 7 a redirect loop,
//                          8 a redirect to file:///etc/passwd, 9 every thumbnail
//                          16 MiB of garbage, 10 every thumbnail a 16 MiB JPEG,
//                          11 a page that trickles; the tag lists' first pages in
//                          the order of the tag buttons likewise
//   /qqtouxiang/hostile/K_P.html   the albums those pages link to (hostile_albums); the
//                          second page of the first opens with the two hostile GIFs
//   /pic/hostile/NAME               the hostile pictures (hostile_pictures)
//   /attachment.php?aid=17          the update notice in broken GBK
//
// Everything else is the ordinary demo site. The bytes themselves come from
// hostile_makers.h.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumikko::demo {

inline constexpr int hostile_list_pages = 11;
// Album 8 is all heavy garbage, album 9 all heavy JPEGs; list pages 9 and 10 link to them.
inline constexpr int hostile_albums = 9;
// How long the trickle waits between two bytes.
inline constexpr int trickle_interval_ms = 1000;

struct HostileAnswer {
    enum class Kind {
        whole,    // the body as it is
        redirect, // 302 to location
        cut,     // Content-Length of the whole body, `sent` bytes of it, then the connection closes
        trickle, // the body one byte every trickle_interval_ms
    };
    Kind kind = Kind::whole;
    int status = 200;
    std::string content_type;
    std::shared_ptr<const std::string> body;
    std::string location;
    std::size_t sent = 0;
};

// The hostile answer for a request target; nothing where the ordinary demo
// site answers. announce is the version the notice names.
std::optional<HostileAnswer> hostile_answer(std::string_view origin, std::string_view target,
                                            std::string_view announce);

// The names of the hostile pictures under /pic/hostile/.
const std::vector<std::string>& hostile_pictures();

} // namespace lumikko::demo
