// The library whose samples are files.
#include "kit_tool/library/library_source.h"

#include <utility>

// Takes the parsed library over by move and reads a sample's file on request, ignoring instrument
// and velocity.
sample_file_source::sample_file_source(sample_library library) : library_(std::move(library)) {}

sample sample_file_source::sound(const library_instrument&, const library_sample& s, int, std::ostream& warnings)
{
    return read_library_sample(library_, s, warnings);
}
