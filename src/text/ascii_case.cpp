// ASCII letters lowered without the locale, which could map bytes of other scripts too.
#include "text/ascii_case.h"

std::string ascii_lower(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}
