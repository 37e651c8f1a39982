// Opening the files the kit tool reads: without blocking, and judged on what was opened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// What an input is, for its messages: a recording or a library's sample wants an audio
// file, a library file a drumkit.xml or .sfz file, a SoundFont an .sf2 or .sf3 file.
enum class input_kind { recording, sample, library_file, soundfont };

// An open input, read-only, closed when it goes. regular() is false only for a recording
// read from standard input's pipe, whose length nobody knows up front.
class input_file {
public:
    input_file(int fd, bool regular, std::int64_t size) : fd_(fd), regular_(regular), size_(size) {}
    ~input_file();
    input_file(input_file&& other) noexcept;
    input_file& operator=(input_file&&) = delete;
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;

    int fd() const { return fd_; }
    // Hands the descriptor over to whoever closes it from now on.
    int release();
    bool regular() const { return regular_; }
    std::int64_t size() const { return size_; }

private:
    int fd_;
    bool regular_;
    std::int64_t size_;
};

// Opens the file without waiting (a FIFO with no writer must not block the open) and decides
// on the opened descriptor, never on a look taken before: a path swapped for a FIFO, a device
// or a folder between a check and the open cannot get through. Symbolic links are followed.
// A recording may also be standard input when that is a pipe (cat hit.wav | ... /dev/stdin).
// Throws kit_error naming the file, what it is, and what to name instead.
input_file open_input(const std::filesystem::path& file, input_kind kind);

// A library file this large is no library: the largest SFZ and drumkit.xml files in use
// are a few megabytes.
inline constexpr std::int64_t kMaxLibraryFileBytes = 64 * 1024 * 1024;

// The whole of a library file (a drumkit.xml, an .sfz or a file it includes), opened as
// open_input does. Throws kit_error naming the file when it cannot be read or is larger than
// kMaxLibraryFileBytes, before reading that much.
std::string read_library_text(const std::filesystem::path& file);
