// A Standard MIDI File streamed into a replacement file: its chunks, big-endian fields and
// variable-length numbers, each track's length filled in when the track ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "files/file_replace.h"

// The events go through a buffer of its own to the file, so memory stays the same however
// long a track is. A track that still lies whole in the buffer when it ends gets its length
// there; one that reached the file already gets it by a seek back to its length field and a
// seek on to the end. The first write or seek that fails ends the writing: nothing more goes
// to the file, and finish() returns that failure.
class smf_stream {
public:
    explicit smf_stream(replacement_file& file);
    smf_stream(const smf_stream&) = delete;
    smf_stream& operator=(const smf_stream&) = delete;

    // The header chunk: format, number of tracks, ticks per quarter note.
    void header(int format, int tracks, int division);
    void begin_track();
    // An event's delta time, the ticks since the track's event before.
    void delta(std::uint32_t ticks);
    void byte(unsigned char value);
    void bytes(const void* data, std::size_t size);
    // A meta event: its delta time, FF, its type, its length and its data.
    void meta(std::uint32_t ticks, unsigned char type, const void* data, std::size_t size);
    void end_track();
    // Writes what the buffer holds; the empty text, or the first failure.
    std::string finish();

    // Bytes in the buffer before they go to the file.
    static constexpr std::size_t kBufferBytes = std::size_t{64} << 10;

private:
    void flush();
    void variable_length(std::uint32_t value);

    replacement_file& file_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t used_ = 0;
    std::int64_t flushed_ = 0;       // bytes of the file before the buffer's first
    std::int64_t length_field_ = 0;  // where the current track's length goes
    std::string failure_;
};
