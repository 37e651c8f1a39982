// Names typed in any case: ASCII letters lowered, every other byte as it is.
#pragma once

#include <string>
#include <string_view>

// "Rock" -> "rock"; bytes outside A-Z, UTF-8 included, stay as they are, whatever the locale.
std::string ascii_lower(std::string_view text);
