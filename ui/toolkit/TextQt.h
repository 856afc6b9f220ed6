#pragma once

#include <QString>

#include <string_view>

// A text of the store or the engine (UTF-8, std::string) as the windows show it.
inline QString textQt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
