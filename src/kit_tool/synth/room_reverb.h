// A small room: a feedback delay network whose loop filters take the highs out faster than
// the lows, as air and walls do, one mono source in and a wide stereo tail out.
#pragma once

#include <vector>

class room_reverb {
public:
    // low_decay_seconds: the time the tail takes to fall 60 dB at the lowest frequencies;
    // high_decay_seconds: the same near the top of the band (shorter: the highs die first).
    room_reverb(int sample_rate, double low_decay_seconds, double high_decay_seconds);

    // The room's answer to input, as long as input: pad the input with silence for the tail.
    void process(const std::vector<double>& input, std::vector<double>& left, std::vector<double>& right) const;

private:
    int sample_rate_;
    double low_decay_seconds_;
    double high_decay_seconds_;
};
