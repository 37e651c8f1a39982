// The track read back through libsndfile, as a listener's program would read it.
#include "batch/track_sound.h"

#include <sndfile.h>
#include <vector>

#include "text/printable.h"

std::string read_track_sound(const std::filesystem::path& path, track_sound& sound)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return "cannot read " + quoted_path(path) + ": " + sf_strerror(nullptr);
    sound.frames = info.frames;
    sound.rate = info.samplerate;
    sound.silent = true;
    // Integers: a value too small for the file's own coding is not sound a listener hears.
    std::vector<int> block(std::size_t{4096} * static_cast<std::size_t>(std::max(info.channels, 1)));
    for (;;) {
        const sf_count_t n = sf_readf_int(file, block.data(), 4096);
        if (n <= 0) break;
        for (sf_count_t k = 0; k < n * info.channels; ++k)
            if (block[static_cast<std::size_t>(k)] != 0) {
                sound.silent = false;
                break;
            }
        if (!sound.silent) break;
    }
    const int error = sf_error(file);
    sf_close(file);
    if (error != SF_ERR_NO_ERROR) return "cannot read " + quoted_path(path) + ": " + sf_error_number(error);
    return {};
}
