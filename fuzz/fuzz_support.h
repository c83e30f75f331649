#pragma once
// What the fuzz targets share: a property check that stops the run with a
// message, and cutting one input into fields.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace lumikko::fuzz {

[[noreturn]] inline void property_broken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

// The input as `count` fields separated by zero bytes; missing fields are empty.
// Zero bytes never occur in the program's texts, so they are free to separate.
inline std::vector<std::string> fields(std::string_view data, std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t k = 0; k + 1 < count; ++k) {
        const std::size_t cut = data.find('\0');
        out.emplace_back(data.substr(0, cut));
        data = cut == std::string_view::npos ? std::string_view() : data.substr(cut + 1);
    }
    out.emplace_back(data);
    return out;
}

} // namespace lumikko::fuzz

#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? static_cast<void>(0)                                                            \
                 : ::lumikko::fuzz::property_broken(#condition, __FILE__, __LINE__))
