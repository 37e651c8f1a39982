// drumdice-io-floor KITDIR N OUTFILE [--cymbals [--ride] [--style NAME] [--format F] [--rate R]]:
// the I/O any run that writes N frames must do, nothing else. (--format and --rate change only
// what a run writes, not what it reads: scripts/bench.sh gives them with the N whose WAV file
// is as long as the run's file.) It reads each of the 25 kit files in KITDIR to its end
// (and, for a run with cymbals, the cymbal files that run plays: under a style, every cymbal
// file the kit has) and throws the bytes away, then
// writes the 44 + 4N bytes of a WAV file of N frames (header and zero PCM) beside OUTFILE,
// fsyncs it, renames it into place and fsyncs the folder, as drumdice does. It is the
// yardstick for the end-to-end timings of scripts/bench.sh.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "audio/cymbal_kit.h"
#include "score/drum_kit.h"
#include "score/voices.h"

namespace {

// drumdice's writer hands the kernel 16 blocks of 4096 frames at a time; the same size here
// keeps the count of system calls alike.
constexpr std::size_t kWriteBytes = 16 * 4096 * 4;
// Reads go through one buffer of this size, large enough that system calls cost little.
constexpr std::size_t kReadBytes = std::size_t{1} << 20;

[[noreturn]] void fail(const char* step, const std::string& path)
{
    std::fprintf(stderr, "drumdice-io-floor: cannot %s '%s': %s\n", step, path.c_str(), std::strerror(errno));
    std::exit(1);
}

// The file must exist: a missing kit file would make the floor lower than a run's reading.
void read_to_end(const std::string& path, char* buffer)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open", path);
    for (;;) {
        const ssize_t n = ::read(fd, buffer, kReadBytes);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("read", path);
        if (n == 0) break;
    }
    ::close(fd);
}

void write_all(int fd, const unsigned char* data, std::size_t size, const std::string& path)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            fail("write", path);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void put_le16(unsigned char* out, std::uint32_t value)
{
    out[0] = static_cast<unsigned char>(value & 0xFF);
    out[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void put_le32(unsigned char* out, std::uint32_t value)
{
    put_le16(out, value & 0xFFFF);
    put_le16(out + 2, value >> 16);
}

// 16-bit stereo PCM at 44 100 Hz, the format drumdice writes.
void wav_header(unsigned char out[44], std::uint32_t frames)
{
    std::memcpy(out, "RIFF", 4);
    put_le32(out + 4, 36 + 4 * frames);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    put_le32(out + 16, 16);
    put_le16(out + 20, 1);
    put_le16(out + 22, 2);
    put_le32(out + 24, 44100);
    put_le32(out + 28, 44100 * 4);
    put_le16(out + 32, 4);
    put_le16(out + 34, 16);
    std::memcpy(out + 36, "data", 4);
    put_le32(out + 40, 4 * frames);
}

void write_wav(const std::string& target, std::uint32_t frames)
{
    const std::string temporary = target + ".part-floor";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) fail("create", temporary);
    unsigned char header[44];
    wav_header(header, frames);
    write_all(fd, header, sizeof header, temporary);
    const std::unique_ptr<unsigned char[]> zeros(new unsigned char[kWriteBytes]());
    for (std::uint64_t left = std::uint64_t{4} * frames; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kWriteBytes));
        write_all(fd, zeros.get(), n, temporary);
        left -= n;
    }
    if (::fsync(fd) != 0) fail("fsync", temporary);
    if (::close(fd) != 0) fail("close", temporary);
    if (::rename(temporary.c_str(), target.c_str()) != 0) fail("rename to", target);

    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        ::fsync(folder_fd);
        ::close(folder_fd);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The largest frame count whose RIFF sizes fit in 32 bits.
    constexpr long long kMaxFrames = (INT32_MAX - 36) / 4;
    bool cymbals = false, ride = false, styled = false, usage = argc < 4;
    for (int k = 4; k < argc && !usage; ++k) {
        if (std::strcmp(argv[k], "--cymbals") == 0)
            cymbals = true;
        else if (std::strcmp(argv[k], "--ride") == 0)
            ride = true;
        else if (std::strcmp(argv[k], "--style") == 0 && k + 1 < argc)
            styled = std::strcmp(argv[++k], "random") != 0;
        else if ((std::strcmp(argv[k], "--format") == 0 || std::strcmp(argv[k], "--rate") == 0) && k + 1 < argc)
            ++k;
        else
            usage = true;
    }
    if (usage || (ride && !cymbals)) {
        std::fprintf(stderr,
                     "usage: drumdice-io-floor KITDIR N OUTFILE [--cymbals [--ride] [--style NAME] [--format F] "
                     "[--rate R]] (N frames)\n");
        return 2;
    }
    char* end = nullptr;
    errno = 0;
    const long long frames = std::strtoll(argv[2], &end, 10);
    if (errno != 0 || end == argv[2] || *end != '\0' || frames < 0 || frames > kMaxFrames) {
        std::fprintf(stderr, "drumdice-io-floor: N must be 0 to %lld\n", kMaxFrames);
        return 2;
    }

    const std::unique_ptr<char[]> buffer(new char[kReadBytes]);
    const std::string folder = argv[1];
    for (const kit_entry& entry : kKitLoadOrder) read_to_end(kit_file_path(folder, entry.file_name).string(), buffer.get());
    if (cymbals && styled) {
        // A styled run plays the hi-hat, the crash, the ride and the pedal hi-hat where the kit has them.
        for (const kit_entry& entry : kCymbalLoadOrder) {
            const std::string path = kit_file_path(folder, entry.file_name).string();
            if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
                std::fclose(f);
                read_to_end(path, buffer.get());
            }
        }
    } else {
        for (const int k : cymbal_files_of(cymbals_needed(cymbals, ride)))
            read_to_end(kit_file_path(folder, kCymbalLoadOrder[k].file_name).string(), buffer.get());
    }
    write_wav(argv[3], static_cast<std::uint32_t>(frames));
    return 0;
}
