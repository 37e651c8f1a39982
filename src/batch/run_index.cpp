// The index's lines, read and written with nlohmann's JSON; each append is flushed to disk.
#include "batch/run_index.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sys/file.h>
#include <unistd.h>

#include "text/printable.h"

// Keeps a lasting record of finished rows as JSON lines and checks it against the files on disk.
// index_line writes the keys that parse_index_line looks up, so the two must change together. A
// writer's open must succeed before append is called, and its lock lasts until the writer is
// destroyed. Reading takes no lock.
std::string index_file_name(int shard, int shards)
{
    return "index-" + std::to_string(shard) + "-of-" + std::to_string(shards) + ".jsonl";
}

std::string index_line(const index_entry& entry)
{
    nlohmann::json files = nlohmann::json::array();
    for (const indexed_file& f : entry.files)
        files.push_back({{"file", f.file}, {"size", f.digest.size}, {"sha256", f.digest.sha256}});
    // Dumped without indentation, and with a newline inside a name escaped, an entry stays on one
    // physical line, which the getline loop in read_indexes relies on.
    const nlohmann::json line = {
        {"name", entry.name}, {"fields", entry.field_hash}, {"seconds", entry.seconds}, {"files", files}};
    // Names from a manifest may hold any bytes; those that are not UTF-8 are kept as \ufffd
    // rather than failing the line.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool parse_index_line(const std::string& line, index_entry& entry)
{
    // The false turns off exceptions for malformed text, which comes back as a discarded value
    // instead.
    const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return false;
    // A missing key or a value of the wrong type throws here and becomes false, by which time
    // entry may be partly overwritten. Only "seconds" may be absent, read then as 0.
    try {
        entry.name = json.at("name").get<std::string>();
        entry.field_hash = json.at("fields").get<std::string>();
        entry.seconds = json.value("seconds", 0.0);
        // read_indexes reuses one entry for all lines, so files of the line before must go first.
        entry.files.clear();
        for (const nlohmann::json& f : json.at("files"))
            entry.files.push_back({f.at("file").get<std::string>(),
                                   {f.at("size").get<std::uint64_t>(), f.at("sha256").get<std::string>()}});
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    return true;
}

std::map<std::string, std::vector<index_entry>> read_indexes(const std::filesystem::path& folder)
{
    std::map<std::string, std::vector<index_entry>> entries;
    // Must keep matching the names index_file_name makes, for any shard numbers.
    static const std::regex kIndexName("index-[0-9]+-of-[0-9]+\\.jsonl");
    std::error_code error;
    std::vector<std::filesystem::path> indexes;
    for (const auto& item : std::filesystem::directory_iterator(folder, error))
        if (std::regex_match(item.path().filename().string(), kIndexName)) indexes.push_back(item.path());
    // Directory order is unspecified; sorting makes the order of a name's entries repeatable. It
    // goes by text, so index-10-of-12 comes before index-2-of-12.
    std::sort(indexes.begin(), indexes.end());
    for (const std::filesystem::path& path : indexes) {
        std::ifstream file(path);
        std::string line;
        index_entry entry;
        while (std::getline(file, line))
            if (parse_index_line(line, entry)) entries[entry.name].push_back(entry);
    }
    return entries;
}

bool files_intact(const std::filesystem::path& folder, const index_entry& entry)
{
    for (const indexed_file& f : entry.files) {
        std::error_code error;
        // The size is compared first because it is cheap, sparing a changed or missing file the
        // hashing.
        if (std::filesystem::file_size(folder / f.file, error) != f.digest.size || error) return false;
        file_digest now;
        if (!digest_file(folder / f.file, now).empty() || now.sha256 != f.digest.sha256) return false;
    }
    return true;
}

index_writer::~index_writer()
{
    if (fd_ >= 0) ::close(fd_);
}

std::string index_writer::open(const std::filesystem::path& path)
{
    path_ = path;
    // An flock is shared with forked children through the inherited descriptor; O_CLOEXEC drops it
    // at exec, so a run that outlives its batch does not keep the shard locked.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return "cannot open " + quoted_path(path) + ": " + std::strerror(errno);
    // Taken without waiting, and before the file's end is looked at, so that no other batch is
    // halfway through an append then.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? "another batch is running this shard in this folder (it holds " +
                                          quoted_path(path) + "); let it finish, or give another --out"
                                    : "cannot lock " + quoted_path(path) + ": " + std::strerror(errno);
    // A line a crash cut short is ended, so that the next line stands on its own.
    const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Starting as a newline makes an empty or unreadable file count as properly ended.
    char last = '\n';
    if (reader >= 0) {
        const off_t size = ::lseek(reader, 0, SEEK_END);
        if (size > 0 && ::pread(reader, &last, 1, size - 1) != 1) last = '\n';
        ::close(reader);
    }
    if (last != '\n' && ::write(fd_, "\n", 1) != 1)
        return "cannot write " + quoted_path(path) + ": " + std::strerror(errno);
    return {};
}

std::string index_writer::append(const index_entry& entry)
{
    const std::string line = index_line(entry);
    std::size_t done = 0;
    // A write may take only part of the line: if 120 of 300 bytes go out, the next pass sends the
    // 180 from offset 120.
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "cannot write " + quoted_path(path_) + ": " + std::strerror(errno);
        done += static_cast<std::size_t>(n);
    }
    // Success is reported only after the flush, so a row reported as recorded is not lost with the
    // page cache.
    if (::fsync(fd_) != 0) return "cannot flush " + quoted_path(path_) + " to disk: " + std::strerror(errno);
    return {};
}
