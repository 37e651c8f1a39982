// The input opener. O_NONBLOCK only keeps the open itself from waiting; it is cleared once the
// descriptor is known to be one the tool reads, so that the reads that follow simply wait for
// their data.
#include "kit_tool/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "kit_tool/kit_error.h"
#include "text/printable.h"

namespace {

std::string_view noun(input_kind kind)
{
    switch (kind) {
    case input_kind::recording: return "the recording";
    case input_kind::sample: return "the sample";
    case input_kind::library_file: return "the library file";
    case input_kind::soundfont: return "the SoundFont";
    }
    return "the file";
}

std::string_view wanted(input_kind kind)
{
    switch (kind) {
    case input_kind::library_file: return "a drumkit.xml or .sfz file";
    case input_kind::soundfont: return "a SoundFont file (.sf2 or .sf3)";
    case input_kind::recording:
    case input_kind::sample: break;
    }
    return "an audio file (WAV, FLAC, AIFF or OGG)";
}

std::string_view what_it_is(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Standard input's own pipe, opened again as /dev/stdin or /proc/self/fd/0: the same pipe.
bool is_standard_input(const struct stat& info)
{
    struct stat in {};
    return ::fstat(STDIN_FILENO, &in) == 0 && S_ISFIFO(in.st_mode) && in.st_dev == info.st_dev &&
           in.st_ino == info.st_ino;
}

std::string size_text(std::int64_t bytes)
{
    char text[32];
    if (bytes >= (std::int64_t{1} << 30))
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / (1u << 30));
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1u << 20));
    return text;
}

}  // namespace

input_file::~input_file()
{
    if (fd_ >= 0) ::close(fd_);
}

input_file::input_file(input_file&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), regular_(other.regular_), size_(other.size_)
{
}

int input_file::release() { return std::exchange(fd_, -1); }

input_file open_input(const std::filesystem::path& file, input_kind kind)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw kit_error("cannot open " + std::string(noun(kind)) + " " + quoted_path(file) + ": " + std::strerror(errno) +
                        "; check the path and that you may read the file.");
    input_file opened(fd, true, 0);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw kit_error("cannot read " + std::string(noun(kind)) + " " + quoted_path(file) + ": " + std::strerror(errno) +
                        ".");
    const bool piped_in = kind == input_kind::recording && S_ISFIFO(info.st_mode) && is_standard_input(info);
    if (!S_ISREG(info.st_mode) && !piped_in)
        throw kit_error(quoted_path(file) + " is " + std::string(what_it_is(info.st_mode)) +
                        ", not a file to read; name " + std::string(wanted(kind)) + ".");
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw kit_error("cannot read " + std::string(noun(kind)) + " " + quoted_path(file) + ": " + std::strerror(errno) +
                        ".");
    return input_file(opened.release(), !piped_in, piped_in ? 0 : static_cast<std::int64_t>(info.st_size));
}

std::string read_library_text(const std::filesystem::path& file)
{
    const input_file in = open_input(file, input_kind::library_file);
    const auto too_large = [&](std::int64_t bytes) {
        return kit_error(quoted_path(file) + " is " + size_text(bytes) + " long; a library file is at most " +
                         size_text(kMaxLibraryFileBytes) +
                         ", so this is not one: name the library's drumkit.xml or .sfz file.");
    };
    if (in.size() > kMaxLibraryFileBytes) throw too_large(in.size());
    std::string text;
    // A byte more than the file holds, so that the read that finds its end needs no more room.
    text.resize(static_cast<std::size_t>(in.size()) + 1);
    std::size_t have = 0;
    // The file may grow while it is read: read on to its real end, within the bound.
    for (;;) {
        if (have == text.size()) {
            if (text.size() > static_cast<std::size_t>(kMaxLibraryFileBytes)) throw too_large(static_cast<std::int64_t>(have));
            text.resize(std::max<std::size_t>(4096, text.size() + text.size() / 2 + 1));
        }
        const ssize_t got = ::read(in.fd(), text.data() + have, text.size() - have);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw kit_error("cannot read the library file " + quoted_path(file) + " to its end: " + std::strerror(errno) +
                            "; the file may be damaged.");
        }
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    text.resize(have);
    return text;
}
