// A small room: parallel damped feedback combs into series allpasses, one set per channel,
// so that a mono source comes back as a wide stereo tail.
#pragma once

#include <vector>

class room_reverb {
public:
    // decay_seconds is the time the tail takes to fall by 60 dB at low frequencies; damping
    // (0 to 1) is how much faster the highs die, as soft walls absorb them.
    room_reverb(int sample_rate, double decay_seconds, double damping);

    // The room's answer to input, as long as input: pad the input with silence for the tail.
    void process(const std::vector<double>& input, std::vector<double>& left, std::vector<double>& right) const;

private:
    int sample_rate_;
    double decay_seconds_;
    double damping_;
};
