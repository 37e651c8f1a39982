// The RIFF "cue " chunk and the "LIST" "adtl" chunk of labels that mark places in a WAV file,
// as DAWs and sample editors show them: a song's sections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A marked place: its first frame and its label.
struct cue_point {
    std::uint32_t frame;
    std::string label;
};

// The "cue " chunk: tag, size, the count and a record of six fields per point (its identifier,
// counted from 1, its frame twice and the data chunk it lies in), written field by field in
// little-endian. 12 + 24 bytes a point.
std::vector<unsigned char> cue_chunk_bytes(const std::vector<cue_point>& points);

// The "adtl" list's body without the "LIST" tag and size: "adtl", then per point a "labl"
// subchunk (its identifier and its label, NUL-ended). Each label is padded with NULs, counted
// in its size, to a multiple of 4 bytes: libsndfile pads a chunk it is given to 4 and cannot
// open a file whose chunk is not a multiple of 4, so all our files agree.
std::vector<unsigned char> label_list_body(const std::vector<cue_point>& points);

// Both chunks as the 16-bit WAV file carries them after its data: "cue ", then "LIST".
std::vector<unsigned char> cue_chunks_bytes(const std::vector<cue_point>& points);
