// The cue and label chunks, laid out as the RIFF multimedia format defines them.
#include "wav/cue_chunks.h"

#include <cstring>

namespace {

void put_u32(std::vector<unsigned char>& out, std::uint32_t value)
{
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 16) & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 24));
}

void put_tag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// A label's bytes: its text, a NUL, and NULs up to a multiple of 4 with the identifier before it.
std::size_t padded_label_bytes(const std::string& label) { return (label.size() + 1 + 3) / 4 * 4; }

}  // namespace

std::vector<unsigned char> cue_chunk_bytes(const std::vector<cue_point>& points)
{
    std::vector<unsigned char> out;
    put_tag(out, "cue ");
    put_u32(out, static_cast<std::uint32_t>(4 + 24 * points.size()));
    put_u32(out, static_cast<std::uint32_t>(points.size()));
    for (std::size_t k = 0; k < points.size(); ++k) {
        put_u32(out, static_cast<std::uint32_t>(k + 1));  // identifier
        put_u32(out, points[k].frame);                    // position in play order
        put_tag(out, "data");                             // the chunk it lies in
        put_u32(out, 0);                                  // that chunk's start: the only one
        put_u32(out, 0);                                  // the block it lies in: uncompressed
        put_u32(out, points[k].frame);                    // frame within the data
    }
    return out;
}

std::vector<unsigned char> label_list_body(const std::vector<cue_point>& points)
{
    std::vector<unsigned char> out;
    put_tag(out, "adtl");
    for (std::size_t k = 0; k < points.size(); ++k) {
        const std::size_t text = padded_label_bytes(points[k].label);
        put_tag(out, "labl");
        put_u32(out, static_cast<std::uint32_t>(4 + text));
        put_u32(out, static_cast<std::uint32_t>(k + 1));
        out.insert(out.end(), points[k].label.begin(), points[k].label.end());
        out.insert(out.end(), text - points[k].label.size(), 0);
    }
    return out;
}

std::vector<unsigned char> cue_chunks_bytes(const std::vector<cue_point>& points)
{
    std::vector<unsigned char> out = cue_chunk_bytes(points);
    const std::vector<unsigned char> body = label_list_body(points);
    put_tag(out, "LIST");
    put_u32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
