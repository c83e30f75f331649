#pragma once
// The program's texts (UTF-8) as Qt's strings.

#include <QString>

#include <string_view>

namespace lumikko {

// A text written in the source, such as a control's form name.
inline QString name(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A text the program holds: from the site, or made from it.
inline QString from_text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace lumikko
