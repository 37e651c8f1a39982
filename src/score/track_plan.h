// A run's plan: what it plays and how, resolved once from its options, its kit and its answers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "score/drum_kit.h"
#include "score/meter.h"
#include "score/song_form.h"
#include "score/track_timing.h"
#include "score/voices.h"

struct style_table;

// The answers to the questions, as the dialogue took them; the hi-hat's density is 0 where it
// was not asked.
struct track_answers {
    std::string name;        // the first answer
    std::string track_path;  // the track's file: the name and its ending
    int bpm = 0;
    int measures = 0;
    int phrase_reps = 0;
    int complete_reps = 0;
    int kick_density = 0;
    int toms_density = 0;
    int snare_density = 0;
    int hats_density = 0;
    int track_length = 0;  // the slots of a drum line

    // The answers the dialogue left in the track settings.
    static track_answers from_settings();
};

struct track_plan {
    // From the options and the kit, before any question.
    std::vector<voice> voices;       // what the run plays, in the voice table's order
    std::vector<drum> cymbal_files;  // the cymbals whose kit files sound: the pedal's own, or the closed hat's
    meter measure = kFourFour;       // in sixteenths for a learned style
    double swing = 50.0;             // percent of a beat its first eighth takes
    bool loop = false;               // the files loop seamlessly; no closing hit
    bool cymbals = false;            // the ninth question is asked; the crash marks each block
    const style_table* style = nullptr;  // a learned style's tables; none: random thinning
    double humanize = 1.0;               // a style's strikes stray from their places: 1 as drawn, 0 not at all
    int sample_rate = kFramesPerSecond;
    // A song's form: its sections in order; none: the answers' phrases, fills and blocks.
    std::vector<song_section> form;

    // From the answers.
    track_answers answers;
    track_timing timing{};
    std::int64_t loop_frames = 0;  // the slot grid's own period: a looped track's length

    bool styled() const { return style != nullptr; }
    bool song() const { return !form.empty(); }
    bool plays(voice which) const { return std::find(voices.begin(), voices.end(), which) != voices.end(); }
    // The random composer's time-keeper: the ride where it plays, else the hi-hat.
    voice time_keeper() const { return plays(voice::ride) ? voice::ride : voice::hihat; }
    // The slots of a quarter note: 2 eighths, or 4 sixteenths.
    int slots_per_quarter() const { return measure.slots_per_quarter(); }

    // Takes the answers from the track settings and works out the timing they give.
    void take_answers(const track_answers& given);
};
