#pragma once
// Reading the parts of a URL the way the HTTP client addresses a server, and
// the one URL form that is really requested.

#include <string>
#include <string_view>

namespace lumikko {

enum class Scheme { none, http, https };

// "http://" or "https://" at the front, in any letter case.
Scheme scheme_of(std::string_view url);

// Host in lower case, without port. An "http://" or "https://" prefix is
// recognised in any letter case; without one the URL is read as host, optional
// port, path.
std::string url_host(std::string_view url);
// The port after ":" in the host part, else 80 (443 for https://). A port text
// that does not read as a number gives 0, which means the scheme's default.
int url_port(std::string_view url);
// From the first "/" after the host to the end, query included; "/" when none.
std::string url_object_path(std::string_view url);

// The URL that is really requested: scheme, host, port and object path as the
// helpers above read them. Empty when the URL names another scheme (file://,
// ftp://, ...) or no usable host.
std::string effective_url(std::string_view url);

} // namespace lumikko
