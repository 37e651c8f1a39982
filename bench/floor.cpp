// drumdice-floor N FILE: the least work any run that writes N frames must do, the yardstick
// for the end-to-end timings. Five stereo float tracks, a stereo float mix and the 16-bit
// image are allocated and touched, the tracks are mixed with the same gains and double sums
// as drumdice, the mix is converted to 16 bits, and 44 + 4N bytes are written.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

struct stereo {
    std::vector<float> left, right;
};

constexpr double kLeftGains[5] = {0.6, 0.4, 0.4, 0.4, 0.2};
constexpr double kRightGains[5] = {0.6, 0.4, 0.4, 0.4, 0.3};

void mix(std::vector<float>& out, const std::vector<float>* const in[5], const double gains[5])
{
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(static_cast<double>((*in[0])[i]) * gains[0] +
                                    static_cast<double>((*in[1])[i]) * gains[1] +
                                    static_cast<double>((*in[2])[i]) * gains[2] +
                                    static_cast<double>((*in[3])[i]) * gains[3] +
                                    static_cast<double>((*in[4])[i]) * gains[4]);
}

std::int16_t pcm16(float value)
{
    if (value > 1.0f) value = 1.0f;
    if (value < -1.0f) value = -1.0f;
    return static_cast<std::int16_t>(static_cast<double>(value) * 32767.0);
}

void put16(unsigned char* out, std::uint32_t value)
{
    out[0] = static_cast<unsigned char>(value & 0xFF);
    out[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void put32(unsigned char* out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out + 2, value >> 16);
}

void riff_header(unsigned char* out, std::uint32_t frames)
{
    std::memcpy(out, "RIFF", 4);
    put32(out + 4, 36 + 4 * frames);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    put32(out + 16, 16);
    put16(out + 20, 1);
    put16(out + 22, 2);
    put32(out + 24, 44100);
    put32(out + 28, 44100 * 4);
    put16(out + 32, 4);
    put16(out + 34, 16);
    std::memcpy(out + 36, "data", 4);
    put32(out + 40, 4 * frames);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: drumdice-floor FRAMES FILE\n");
        return 2;
    }
    const long long requested = std::atoll(argv[1]);
    if (requested < 0 || requested > (INT32_MAX - 36) / 4) {
        std::fprintf(stderr, "drumdice-floor: FRAMES must be 0 to %d\n", (INT32_MAX - 36) / 4);
        return 2;
    }
    const std::size_t frames = static_cast<std::size_t>(requested);

    stereo tracks[5];
    for (stereo& t : tracks) {
        t.left.resize(frames);
        t.right.resize(frames);
    }
    stereo out;
    out.left.resize(frames);
    out.right.resize(frames);
    const std::unique_ptr<unsigned char[]> image(new unsigned char[44 + 4 * frames]);

    const std::vector<float>* const lefts[5] = {&tracks[0].left, &tracks[1].left, &tracks[2].left,
                                                &tracks[3].left, &tracks[4].left};
    const std::vector<float>* const rights[5] = {&tracks[0].right, &tracks[1].right, &tracks[2].right,
                                                 &tracks[3].right, &tracks[4].right};
    mix(out.left, lefts, kLeftGains);
    mix(out.right, rights, kRightGains);

    riff_header(image.get(), static_cast<std::uint32_t>(frames));
    unsigned char* pcm = image.get() + 44;
    for (std::size_t i = 0; i < frames; ++i) {
        put16(pcm + 4 * i, static_cast<std::uint16_t>(pcm16(out.left[i])));
        put16(pcm + 4 * i + 2, static_cast<std::uint16_t>(pcm16(out.right[i])));
    }

    const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::fprintf(stderr, "drumdice-floor: cannot create '%s': %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    const unsigned char* p = image.get();
    std::size_t left_to_write = 44 + 4 * frames;
    while (left_to_write > 0) {
        const ssize_t n = ::write(fd, p, left_to_write);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::fprintf(stderr, "drumdice-floor: cannot write '%s': %s\n", argv[2], std::strerror(errno));
            ::close(fd);
            return 1;
        }
        p += n;
        left_to_write -= static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 ? 0 : 1;
}
