// Items as a sentence lists them: "a", "a and b", "a, b and c".
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The items joined by ", ", the last two by last instead: " and ", " or ", ", or " (with the
// serial comma), " nor ". No item: the empty text.
std::string listed(const std::vector<std::string>& items, std::string_view last);
