// The recording reader. Integer formats come in scaled to [-1, 1); float files keep their
// values as recorded.
#include "kit/recording_reader.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sndfile.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/kit_error.h"

namespace {

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

struct sndfile_closer {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// The library folds system errors into its own text; asking the system first gives the
// user its plain reason for a missing or unreadable file.
void check_readable(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw kit_error("cannot open the recording " + quoted(file) + ": " + std::strerror(errno) +
                        "; check the path and that you may read the file.");
    struct stat info {};
    const bool is_folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    if (is_folder) throw kit_error(quoted(file) + " is a folder, not a recording; name an audio file.");
}

}  // namespace

recording read_recording(const std::filesystem::path& file, double max_seconds)
{
    check_readable(file);
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, sndfile_closer> handle(sf_open(file.c_str(), SFM_READ, &info));
    if (!handle)
        throw kit_error("cannot read " + quoted(file) + " as audio (" + sf_strerror(nullptr) +
                        "); give a WAV, FLAC, AIFF or OGG recording.");
    if (info.channels < 1 || info.samplerate < 1)
        throw kit_error(quoted(file) + " declares no channels or no sample rate; export the recording again.");

    recording result;
    result.sample_rate = info.samplerate;
    const std::int64_t max_frames = static_cast<std::int64_t>(std::ceil(max_seconds * info.samplerate));
    const std::size_t channels = static_cast<std::size_t>(info.channels);
    constexpr sf_count_t kChunkFrames = 16384;
    std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) * channels);
    std::int64_t read_total = 0;
    for (;;) {
        const sf_count_t wanted = std::min<sf_count_t>(kChunkFrames, max_frames - read_total);
        if (wanted <= 0) break;
        const sf_count_t got = sf_readf_float(handle.get(), chunk.data(), wanted);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i) {
            const float* frame = chunk.data() + static_cast<std::size_t>(i) * channels;
            result.left.push_back(frame[0]);
            result.right.push_back(channels > 1 ? frame[1] : frame[0]);
        }
        read_total += got;
    }
    if (sf_error(handle.get()) != SF_ERR_NO_ERROR)
        throw kit_error("cannot read " + quoted(file) + " to its end (" + sf_strerror(handle.get()) +
                        "); the file may be damaged: export it again.");
    if (result.left.empty())
        throw kit_error(quoted(file) + " holds no audio frames; choose a recording of a drum hit.");

    // Some formats do not know their length up front; then what was read is all there is,
    // unless the reading stopped at max_frames.
    const bool length_known = info.frames > 0 && info.frames < SF_COUNT_MAX;
    result.file_frames = length_known ? static_cast<std::int64_t>(info.frames) : read_total;
    if (!length_known && read_total == max_frames) {
        sf_count_t got = 0;
        while ((got = sf_readf_float(handle.get(), chunk.data(), kChunkFrames)) > 0) result.file_frames += got;
    }
    return result;
}
