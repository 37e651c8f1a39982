// The console dialogue that asks the eight questions and fills the track settings.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string_view>

#include "output/file_capacity.h"
#include "settings/console_input.h"
#include "score/meter.h"

// The input ended (or could not be read) before every question was answered.
class input_ended : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Prompts go to out; a one-line reason for a refused answer that is not merely out of its
// range goes to err. Returns with every setting in its accepted range, or throws input_ended.
// The name leaves room for the longest ending of the files the run writes (".wav", or
// "-floor.wav" with the stems). The measures are of the given meter, which the third prompt names.
// With cymbals a ninth question asks the hi-hat's density. The track's file is the name with
// extension (".wav", or ".flac"). The structure's answers are asked again where they make a
// track longer than the run's files can hold. With a song's form of form_measures measures (0:
// none) the three questions of the phrase structure are not asked: the track is one phrase of
// those measures, played once, and a tempo at which they do not fit is asked again.
void Init_Stuff(console_input& in, std::ostream& out, std::ostream& err, std::string_view longest_suffix = ".wav",
                const meter& measure = kFourFour, bool cymbals = false, std::string_view extension = ".wav",
                const track_capacity& capacity = {}, std::int64_t form_measures = 0);
