// Reading ASCII sample files: a header line, then one value per line, channels interleaved.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/sample.h"

// What a load met, so that callers can tell the user; the record itself follows the file.
struct sample_file_report {
    bool opened = false;
    int open_error = 0;  // errno when the file could not be opened
    bool not_regular = false;  // a FIFO, a device or a socket: never read, since it may not end
    int read_error = 0;        // errno of a read that failed part-way; the values before it are kept
    bool changed_while_read = false;  // its size or time changed between opening and the end
    std::uint64_t value_lines = 0;
    std::uint64_t lines_without_number = 0;  // value lines read as 0.0
    std::uint64_t non_finite_values = 0;     // values that overflow a float or are not a number
};

// Feeds sample text in pieces of any size and appends its values to a record.
class sample_text_reader {
public:
    sample_text_reader(sample& record, sample_file_report& report);
    void feed(const char* data, std::size_t size);
    // Makes room for this many more values, so that a large file fills its channels without
    // regrowing them.
    void reserve_values(std::size_t count);
    // The last line needs no line break.
    void finish();

private:
    void take_line(const char* begin, const char* end, bool ended_by_line_feed);
    const char* take_plain_value_line(const char* p, const char* end);
    void append(double value, bool found);

    sample& record_;
    sample_file_report& report_;
    bool header_read_ = false;
    std::string partial_line_;
};

// Where a file's text is read into, a piece at a time: kept from file to file, so that a kit
// touches its memory once rather than once a file.
struct sample_file_buffer {
    std::unique_ptr<char[]> bytes;  // made at its first use
};

// Replaces the record's header with the file's first line and appends the file's values,
// odd-numbered value lines to left and even ones to right. A file that cannot be opened
// (a folder counts as one) or that is not a regular file leaves the record untouched.
sample_file_report load_sample(sample& record, const char* path, sample_file_buffer& buffer);
sample_file_report load_sample(sample& record, const char* path);
