// Reading back the MIDI files a run wrote with libsmf.
#include "written_files.h"

namespace test_support {

std::unique_ptr<smf_t, smf_closer> load_midi(const std::filesystem::path& path)
{
    return std::unique_ptr<smf_t, smf_closer>(smf_load(path.c_str()));
}

}  // namespace test_support
