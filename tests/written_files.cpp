// Reading back what a run wrote: libsndfile for the WAV files, libsmf for the MIDI files.
#include "written_files.h"

namespace test_support {

std::vector<float> read_float_wav(const std::filesystem::path& path, SF_INFO& info)
{
    info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return {};
    std::vector<float> values(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, values.data(), info.frames);
    sf_close(file);
    return values;
}

std::vector<float> read_float_wav(const std::filesystem::path& path)
{
    SF_INFO info;
    return read_float_wav(path, info);
}

std::unique_ptr<smf_t, smf_closer> load_midi(const std::filesystem::path& path)
{
    return std::unique_ptr<smf_t, smf_closer>(smf_load(path.c_str()));
}

}  // namespace test_support
