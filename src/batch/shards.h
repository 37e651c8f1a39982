// Which rows a shard of a batch renders: a split fixed by the rows' names alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct shard {
    int index = 0;  // from 0, as Slurm arrays and Kubernetes indexed jobs count
    int count = 1;
};

// "I/N" with 0 <= I < N, decimal digits.
std::optional<shard> parse_shard(std::string_view text);

// Whether the row of that name is the shard's. By the name, not the row's place, so that a row
// stays in its shard when rows are added to or taken from the manifest, and its index entry
// with it; the first eight bytes of the name's SHA-256 spread the names evenly.
bool in_shard(const std::string& name, const shard& which);
