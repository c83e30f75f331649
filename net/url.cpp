#include "net/url.h"

#include "text/text.h"

#include <algorithm>
#include <climits>

namespace lumikko {

namespace {

constexpr std::string_view http_prefix = "http://";
constexpr std::string_view https_prefix = "https://";

std::size_t prefix_length(Scheme scheme) {
    switch (scheme) {
    case Scheme::http:
        return http_prefix.size();
    case Scheme::https:
        return https_prefix.size();
    case Scheme::none:
        break;
    }
    return 0;
}

// "name://" at the front with a name other than ours: a URL we refuse.
bool has_foreign_scheme(std::string_view url) {
    const auto mark = url.find("://");
    if (mark == std::string_view::npos || mark == 0)
        return false;
    const std::string_view name = url.substr(0, mark);
    if (!std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// Where the host-and-port part begins and ends (end exclusive).
std::pair<std::size_t, std::size_t> host_port_span(std::string_view url) {
    const std::size_t begin = prefix_length(scheme_of(url));
    const std::size_t slash = url.find('/', begin);
    return {begin, slash == std::string_view::npos ? url.size() : slash};
}

std::string_view host_port_part(std::string_view url) {
    const auto [begin, end] = host_port_span(url);
    return url.substr(begin, end - begin);
}

bool valid_host(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    });
}

// The path as curl will accept it: bytes a URL may not carry raw are escaped.
std::string escaped_path(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' ||
            c == '^' || c == '`' || c == '{' || c == '|' || c == '}') {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

Scheme scheme_of(std::string_view url) {
    if (starts_with_nocase(url, http_prefix))
        return Scheme::http;
    if (starts_with_nocase(url, https_prefix))
        return Scheme::https;
    return Scheme::none;
}

std::string url_host(std::string_view url) {
    std::string_view part = host_port_part(url);
    part = part.substr(0, part.find(':'));
    std::string host(part);
    std::transform(host.begin(), host.end(), host.begin(), ascii_lower);
    return host;
}

int url_port(std::string_view url) {
    const std::string_view part = host_port_part(url);
    const auto colon = part.find(':');
    if (colon == std::string_view::npos)
        return scheme_of(url) == Scheme::https ? 443 : 80;
    // The leading digits of the port text; none at all reads as 0.
    long long port = 0;
    for (const char c : part.substr(colon + 1)) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        port = std::min<long long>(port * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(port);
}

std::string url_object_path(std::string_view url) {
    // The first "/" after the host-and-port part. (Searching for the host name
    // from the start of the URL would find a host such as "t" inside "http".)
    const auto end = host_port_span(url).second;
    if (end >= url.size())
        return "/";
    return std::string(url.substr(end));
}

std::string effective_url(std::string_view url) {
    const Scheme scheme = scheme_of(url);
    if (scheme == Scheme::none && has_foreign_scheme(url))
        return {};
    // Control bytes would end up in the request line or the Referer header.
    if (std::any_of(url.begin(), url.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7F;
        }))
        return {};
    const std::string host = url_host(url);
    if (!valid_host(host))
        return {};
    const int default_port = scheme == Scheme::https ? 443 : 80;
    int port = url_port(url);
    if (port == 0)
        port = default_port;
    if (port > 65535)
        return {};
    return std::string(scheme == Scheme::https ? https_prefix : http_prefix) + host + ":" +
           std::to_string(port) + escaped_path(url_object_path(url));
}

} // namespace lumikko
