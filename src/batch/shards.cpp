// The split of rows into shards by a hash of their names.
#include "batch/shards.h"

#include <cstdint>

#include "batch/file_digest.h"
#include "text/decimal_digits.h"

// Splits a batch by hashing row names: parse_shard turns text such as "2/5" into a shard, and
// in_shard then tests names against it, needing the count of at least 1 that the parser enforces.
std::optional<shard> parse_shard(std::string_view text)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto number = [](std::string_view digits) -> std::optional<int> {
        if (digits.size() > 6) return std::nullopt;
        const std::optional<std::uint64_t> value = decimal_digits(digits, 999999);
        if (!value) return std::nullopt;
        return static_cast<int>(*value);
    };
    const std::optional<int> index = number(text.substr(0, slash));
    const std::optional<int> count = number(text.substr(slash + 1));
    // "0/1" is accepted and takes every row, while "3/3" is refused because indexes stop at 2.
    if (!index || !count || *count < 1 || *index >= *count) return std::nullopt;
    return shard{*index, *count};
}

bool in_shard(const std::string& name, const shard& which)
{
    const std::string hash = sha256_hex(name);
    // Sixteen hex digits fill exactly 64 bits, so the conversion cannot overflow.
    const std::uint64_t value = std::stoull(hash.substr(0, 16), nullptr, 16);
    return value % static_cast<std::uint64_t>(which.count) == static_cast<std::uint64_t>(which.index);
}
