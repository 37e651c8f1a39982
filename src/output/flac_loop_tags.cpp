// The loop comments, laid out as the FLAC format defines its metadata blocks (a header byte of
// the last-block flag and the type, a 24-bit big-endian length) and the Vorbis comment block
// (a little-endian length before the vendor text, the count and each "NAME=value" entry).
#include "output/flac_loop_tags.h"

#include <unistd.h>
#include <vector>

namespace {

constexpr int kVorbisCommentBlock = 4;
constexpr std::size_t kNameAndEquals = 8;  // "COMMENT=", as libsndfile names the comment it writes
// Bounds the walk: a file of ours has a handful of blocks.
constexpr int kMostBlocks = 64;

std::string loop_length_entry(std::int64_t frames) { return "LOOPLENGTH=" + std::to_string(frames); }
const std::string kLoopStartEntry = "LOOPSTART=0";

// The two entries take 4 + 11 and 4 + 11 + digits bytes; the placeholder's one takes
// 4 + 8 + its value's length, so the value is as long as both less 12.
std::size_t placeholder_length(std::int64_t frames)
{
    return 4 + kLoopStartEntry.size() + 4 + loop_length_entry(frames).size() - 4 - kNameAndEquals;
}

std::uint32_t le32(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void put_le32(std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
}

void put_entry(std::vector<unsigned char>& out, const std::string& entry)
{
    put_le32(out, static_cast<std::uint32_t>(entry.size()));
    out.insert(out.end(), entry.begin(), entry.end());
}

bool read_at(int fd, std::int64_t offset, void* data, std::size_t size)
{
    return ::pread(fd, data, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// The block's body with the placeholder entry replaced by the loop's two, as long as before;
// empty when the body holds no placeholder.
std::vector<unsigned char> with_loop_entries(const std::vector<unsigned char>& body, std::int64_t frames)
{
    const std::string placeholder = flac_loop_placeholder(frames);
    if (body.size() < 8) return {};
    const std::size_t vendor = le32(body.data());
    if (vendor > body.size() - 8) return {};
    std::size_t at = 4 + vendor;
    const std::uint32_t count = le32(body.data() + at);
    at += 4;
    std::vector<unsigned char> out(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(at - 4));
    put_le32(out, count + 1);
    bool replaced = false;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (body.size() - at < 4) return {};
        const std::size_t length = le32(body.data() + at);
        if (length > body.size() - at - 4) return {};
        const std::string entry(reinterpret_cast<const char*>(body.data() + at + 4), length);
        at += 4 + length;
        if (!replaced && entry.size() == kNameAndEquals + placeholder.size() && entry[kNameAndEquals - 1] == '=' &&
            entry.compare(kNameAndEquals, std::string::npos, placeholder) == 0) {
            put_entry(out, kLoopStartEntry);
            put_entry(out, loop_length_entry(frames));
            replaced = true;
        } else {
            put_entry(out, entry);
        }
    }
    out.insert(out.end(), body.begin() + static_cast<std::ptrdiff_t>(at), body.end());
    if (!replaced || out.size() != body.size()) return {};
    return out;
}

}  // namespace

std::string flac_loop_placeholder(std::int64_t frames) { return std::string(placeholder_length(frames), '-'); }

std::string write_flac_loop_comments(replacement_file& file, std::int64_t frames)
{
    unsigned char magic[4];
    if (!read_at(file.fd(), 0, magic, 4) || std::string(reinterpret_cast<char*>(magic), 4) != "fLaC")
        return "the file does not start as FLAC";
    std::int64_t offset = 4;
    for (int block = 0; block < kMostBlocks; ++block) {
        unsigned char header[4];
        if (!read_at(file.fd(), offset, header, 4)) break;
        const std::size_t length = static_cast<std::size_t>(header[1]) << 16 |
                                   static_cast<std::size_t>(header[2]) << 8 | header[3];
        if ((header[0] & 0x7F) == kVorbisCommentBlock) {
            std::vector<unsigned char> body(length);
            if (!read_at(file.fd(), offset + 4, body.data(), length)) break;
            const std::vector<unsigned char> rewritten = with_loop_entries(body, frames);
            if (rewritten.empty()) break;
            if (std::string failure = file.seek(offset + 4); !failure.empty()) return failure;
            return file.write(rewritten.data(), rewritten.size());
        }
        if ((header[0] & 0x80) != 0) break;
        offset += 4 + static_cast<std::int64_t>(length);
    }
    return "the sound library wrote no comment to hold the loop";
}
