// Reading ASCII sample files: a header line, then one value per line, channels interleaved.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "audio/sample.h"

// What a load met, so that callers can tell the user; the record itself follows the file.
struct sample_file_report {
    bool opened = false;
    int open_error = 0;  // errno when the file could not be opened
    bool not_regular = false;  // a FIFO, a device or a socket: never read, since it may not end
    int read_error = 0;        // errno of a read that failed part-way; the values before it are kept
    bool changed_while_read = false;  // its size or time changed between opening and the end
    std::uint64_t too_large_bytes = 0;  // the size of a file past kMaxKitFileBytes, which is not read
    std::uint64_t value_lines = 0;
    std::uint64_t lines_without_number = 0;  // value lines read as 0.0
    std::uint64_t values_out_of_range = 0;   // beyond ±kMaxKitValue (or a float), kept at the bound
    std::uint64_t first_out_of_range_line = 0;  // counting the header as line 1
    std::uint64_t values_not_a_number = 0;      // "nan" and the like, read as 0.0
    std::uint64_t first_not_a_number_line = 0;
};

// No kit value goes beyond ±1000, 60 dB over full scale: no recording does, even a float one
// with headroom, and drumdice-kit import refuses more. A value past it (3.0e38, or one past a
// float) is kept at the bound with its sign, and a value that is not a number reads as 0.0,
// so that every sum the run makes of the kit stays finite and no file it writes holds an
// infinity or a NaN.
inline constexpr float kMaxKitValue = 1000.0f;

// The largest kit file that is read. A 5-second stereo hit is 441000 values, about 6 MB of
// text at the 13 bytes a value a kit file holds; 64 MiB leaves room for over 150 bytes a
// value, or a minute of hit. A larger file is no drum hit (a 4 GB file of NULs, say), and
// reading it would take a minute for nothing.
inline constexpr std::uint64_t kMaxKitFileBytes = std::uint64_t{64} << 20;

// Past this many bytes a line's text is ignored: no number is that long, and so the text kept
// of a line that never ends (a file of NULs) stays small. A value line counts them from its
// number on, after the white space atof skips, so a line reads the same wherever it lies in
// the file: as atof reads it, but for a number whose own text runs past the bound, which reads
// as its first kMaxLineBytes do.
inline constexpr std::size_t kMaxLineBytes = std::size_t{64} << 10;

// Thrown when the memory runs out while a kit file is read, naming the file; its record is
// emptied first, so that the memory it took is free again. The name is held in the object
// itself: with the memory gone, a string could not be made for it.
class kit_file_out_of_memory : public std::bad_alloc {
public:
    explicit kit_file_out_of_memory(const char* path) noexcept
    {
        std::strncpy(path_, path, sizeof path_ - 1);
        path_[sizeof path_ - 1] = '\0';
    }
    const char* what() const noexcept override { return "out of memory while reading a kit file"; }
    const char* path() const noexcept { return path_; }

private:
    char path_[PATH_MAX] = {};
};

// Feeds sample text in pieces of any size and appends its values to a record.
class sample_text_reader {
public:
    sample_text_reader(sample& record, sample_file_report& report);
    void feed(const char* data, std::size_t size);
    // Makes room for this many more values, so that a large file fills its channels without
    // regrowing them.
    void reserve_values(std::size_t count);
    // Has the kernel back the room for this many more value lines now, in one call a channel:
    // faulting the pages in one by one costs twice as much on a virtual machine.
    void prepare_for(std::size_t lines);
    // The last line needs no line break.
    void finish();

private:
    // The values of consecutive plain lines wait in a batch of this many, on the stack, and
    // go to the channels together.
    static constexpr std::size_t kBatchValues = 1024;

    void take_line(const char* begin, const char* end, bool ended_by_line_feed);
    const char* take_plain_value_lines(const char* p, const char* end);
    void append_found(float* values, std::size_t count);
    void append(double value, bool found);
    float out_of_range(float value, std::uint64_t value_line);
    void keep_of_line(const char* begin, const char* end);

    sample& record_;
    sample_file_report& report_;
    bool header_read_ = false;
    bool line_open_ = false;  // a piece ended inside a line, kept in partial_line_
    std::string partial_line_;
};

// Where a file's text is read into, a piece at a time: kept from file to file, so that a kit
// touches its memory once rather than once a file.
struct sample_file_buffer {
    std::unique_ptr<char[]> bytes;  // made at its first use
};

// Replaces the record's header with the file's first line and appends the file's values,
// odd-numbered value lines to left and even ones to right. A file that cannot be opened
// (a folder counts as one), that is not a regular file or that is larger than
// kMaxKitFileBytes leaves the record untouched. Throws kit_file_out_of_memory.
sample_file_report load_sample(sample& record, const char* path, sample_file_buffer& buffer);
sample_file_report load_sample(sample& record, const char* path);
