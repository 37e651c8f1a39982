// The formats and rates a run may write in, a row of a table each, and the layouts they give the files.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "score/track_timing.h"

// The mix is made at this rate; any other is reached by resampling.
inline constexpr int kMixRate = kFramesPerSecond;

// The values sound_file hands the sound library.
enum class sample_values { pcm16, pcm24, float32 };

// How a file marks a loop over all its frames for samplers and DAWs.
enum class loop_mark {
    sampler_chunk,  // a WAV file's "smpl" chunk
    loop_comments,  // the LOOPSTART and LOOPLENGTH comments of a FLAC file, which has no such chunk
};

// How one file's values are coded.
struct value_coding {
    sample_values values;
    const char* label;    // "16-bit", in the line that says what was written
    int sndfile_subtype;  // libsndfile's SF_FORMAT_PCM_16 and the like
    int bits;             // bits a value, in the Summary
    int wav_format_code;  // a WAV header's format: 1 for integers, 3 for floats
};

// A format --format names: a row of sound_formats().
struct format_row {
    std::string_view name;        // as --format takes it
    const char* extension;        // the files' ending: ".wav"
    const char* container_label;  // "WAV", in the line that says what was written
    int sndfile_major;            // libsndfile's SF_FORMAT_WAV and the like
    loop_mark loop;               // what --loop adds to its files
    // A RIFF WAVE file: the Summary gives its header's fields (else the container's name),
    // and its 32-bit sizes hold 4 GiB at most.
    bool riff_wave;
    value_coding mix;             // the track's file
    value_coding stems;           // each voice's file with --stems
    std::string_view help;        // in --help, between brackets after the name
};

// A rate --rate names: a row of sound_rates().
struct rate_row {
    int rate;               // frames a second
    std::string_view help;  // in --help, between brackets after the rate; may be empty

    // As --rate takes it: the rate in decimal digits.
    std::string name() const { return std::to_string(rate); }
};

// Every format, the default first; every rate, the default first.
std::span<const format_row> sound_formats();
std::span<const rate_row> sound_rates();
// The row of that name, exactly; none when no row has it.
const format_row* find_format(std::string_view name);
const rate_row* find_rate(std::string_view name);

// How one file is laid out: a format's coding of the mix or of a stem, and its rate.
struct sound_layout {
    // By default the default format's stem: a 32-bit float WAV file at the mix's rate.
    sound_layout();
    sound_layout(const format_row& format, const value_coding& coding, int rate)
        : format(&format), coding(&coding), rate(rate)
    {
    }

    const format_row* format;
    const value_coding* coding;
    int rate;

    // "FLAC, 16-bit stereo, 44100 Hz" and the like, for the line that says what was written.
    std::string label() const;
    // ".wav", or ".flac".
    const char* extension() const { return format->extension; }
    // libsndfile's major format and subtype together, as SF_INFO takes them.
    int sndfile_format() const { return format->sndfile_major | coding->sndfile_subtype; }
};

// What --format and --rate ask for, resolved once.
struct sound_format {
    const format_row* kind = &sound_formats().front();
    int rate = kMixRate;

    // The described file, the default format at the mix's rate: our own 16-bit WAV writer,
    // byte for byte.
    bool is_default() const { return kind == &sound_formats().front() && rate == kMixRate; }
    // The mix's file name ending: ".wav", or ".flac".
    const char* extension() const { return kind->extension; }
    sound_layout mix_layout() const { return {*kind, kind->mix, rate}; }
    sound_layout stem_layout() const { return {*kind, kind->stems, rate}; }
};
