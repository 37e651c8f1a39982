// Writes stereo audio as a 16-bit PCM RIFF/WAVE file and describes its format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/block_source.h"
#include "files/file_replace.h"
#include "wav/cue_chunks.h"

class WavFileForIO {
public:
    static constexpr std::size_t kPathChars = 200;  // terminator included

    WavFileForIO();

    // Copies the path; a path of more than kPathChars - 1 characters is refused by save().
    void setPath(const char* new_path);

    // With a loop, save() follows the data with a sampler chunk that loops the whole file
    // endlessly, and the RIFF size counts it. Set before importSample.
    void setLoop(bool endless_loop) { loop_ = endless_loop; }

    // With cue points (a song's sections), save() follows the data with a "cue " chunk and a
    // "LIST" chunk of their labels, and the RIFF size counts them. Set before importSample.
    void setCues(const std::vector<cue_point>& points)
    {
        cues_ = points.empty() ? std::vector<unsigned char>() : cue_chunks_bytes(points);
    }

    // Takes the path from filename2 and reads rate, channels and frame count out of the
    // record's header. The record is read later, by save(), and must outlive it. Returns 1,
    // or 0 when the header describes something this writer cannot write (see error()).
    int importSample(block_source& record);

    // Converts the record's frames to 16 bits a block at a time and writes them beside the
    // final name, renaming the file into place once complete and on disk, so a failure never
    // leaves a partial file nor harms an earlier one. Returns 1, or 0 on failure.
    int save();

    // save() in two steps, so that a run can put several files in place together: the file
    // complete and on disk beside its final name, then renamed into place. Each returns 1, or
    // 0 on failure (see error()).
    int saveUnplaced();
    int place();

    // The seven format lines; the caller owns the text.
    std::unique_ptr<char[]> getSummary() const;

    // Why importSample or save failed.
    const std::string& error() const { return error_; }

    // The 44 header bytes, field by field, little-endian.
    void headerBytes(unsigned char out[44]) const;

private:
    std::unique_ptr<char[]> path;
    bool path_too_long = false;
    std::int32_t chunkSize = 0;
    std::int32_t fmtChunkSize = 0;
    std::int16_t format = 0;
    std::int16_t channels = 0;
    std::int32_t sampleRate = 0;
    std::int32_t byteRate = 0;
    std::int16_t blockAlign = 0;
    std::int16_t bitsPerSample = 0;
    std::int32_t dataSize = 0;  // frames, not bytes
    block_source* source = nullptr;
    std::unique_ptr<replacement_file> unplaced_;  // between saveUnplaced() and place()
    std::string error_;
    bool loop_ = false;
    std::vector<unsigned char> cues_;  // the cue and label chunks' bytes; none without cue points
};

// The 16-bit value of one channel value: clamped to [-1, 1], times 32767 exactly (in double),
// truncated toward zero. Not-a-number gives 0.
std::int16_t pcm16_from_float(float value);

// n frames of left and right as 16-bit little-endian values, left then right: 4 x n bytes.
void pcm16_frames(const float* left, const float* right, std::size_t n, unsigned char* out);

// count values, each as pcm16_from_float makes it, in the machine's own layout.
void pcm16_values(const float* values, std::size_t count, std::int16_t* out);
