// The index of a batch's finished rows, a JSON line each in index-I-of-N.jsonl: what a rerun skips.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "batch/file_digest.h"

struct indexed_file {
    std::string file;  // its name in the batch's folder
    file_digest digest;
};

// {"name":NAME,"fields":HASH,"seconds":S,"files":[{"file":F,"size":N,"sha256":H},...]}
struct index_entry {
    std::string name;
    std::string field_hash;
    double seconds = 0.0;  // the track's length as written
    std::vector<indexed_file> files;
};

// "index-I-of-N.jsonl".
std::string index_file_name(int shard, int shards);

std::string index_line(const index_entry& entry);
// The entry on a line, or false for a line that is not one (a line cut short by a crash, say).
bool parse_index_line(const std::string& line, index_entry& entry);

// Every entry of every index file in folder (whatever its shards), by row name; a later line
// of a file goes after an earlier one. Lines that are not entries are passed over.
std::map<std::string, std::vector<index_entry>> read_indexes(const std::filesystem::path& folder);

// Whether each of the entry's files in folder still has its size and SHA-256.
bool files_intact(const std::filesystem::path& folder, const index_entry& entry);

// One shard's index, opened for appending and locked for as long as it is open, so that two
// batches never run the same shard in one folder at once.
class index_writer {
public:
    index_writer() = default;
    ~index_writer();
    index_writer(const index_writer&) = delete;
    index_writer& operator=(const index_writer&) = delete;

    // The empty text, or why the index cannot be opened or is in use.
    std::string open(const std::filesystem::path& path);
    // Appends the entry's line and flushes it to disk; the empty text, or what failed.
    std::string append(const index_entry& entry);

private:
    std::filesystem::path path_;
    int fd_ = -1;
};
