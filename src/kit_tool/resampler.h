// Changing a stereo recording's sample rate at high quality.
#pragma once

#include <vector>

// Resamples both channels (equally long) from from_rate to to_rate; the result lasts as
// long as the input. Equal rates return the input unchanged. Throws kit_error if the
// resampler refuses.
void resample_stereo(std::vector<float>& left, std::vector<float>& right, int from_rate, int to_rate);
