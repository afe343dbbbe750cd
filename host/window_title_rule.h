#pragma once

#include <string_view>

namespace kestrel::host {

// The window title follows the executable's file name, so one build serves both modes' shortcuts.
// Free of Qt: the Win32 part reads the module path itself and applies the same rule.
template <typename Char>
const char *windowTitleForPath(std::basic_string_view<Char> path)
{
    if (path.empty())
        return "Kestrel Desktop";
    constexpr Char separators[] = {Char('\\'), Char('/'), Char(0)};
    const auto separator = path.find_last_of(separators);
    const auto fileName = separator == path.npos ? path : path.substr(separator + 1);
    constexpr std::string_view word = "companion";
    for (std::size_t start = 0; start + word.size() <= fileName.size(); ++start) {
        std::size_t matched = 0;
        while (matched < word.size()) {
            Char c = fileName[start + matched];
            if (c >= Char('A') && c <= Char('Z'))
                c = Char(c - Char('A') + Char('a'));
            if (c != Char(word[matched]))
                break;
            ++matched;
        }
        if (matched == word.size())
            return "Kestrel Companion";
    }
    return "Kestrel SA";
}

} // namespace kestrel::host
