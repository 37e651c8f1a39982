// Each voice alone, as a 32-bit float stereo WAV file, written from the same blocks as the mix.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/block_source.h"
#include "audio/mix.h"
#include "audio/mix_stream.h"
#include "files/file_replace.h"
#include "output/sound_file.h"
#include "output/sound_format.h"

// The stems of a run, one per input of the mix and in its order: NAME-kick.wav, NAME-tom1.wav,
// NAME-tom2.wav, NAME-floor.wav and NAME-snare.wav, then those of the cymbals played
// (NAME-hihat.wav, NAME-crash.wav, NAME-ride.wav). Each frame is the voice's track times its
// mix gains, as the mix forms the product before summing, rounded to float. A run that plays
// the pedal hi-hat adds NAME-hihat-pedal.wav after those.
class stem_files {
public:
    // One stem per voice, in the mix's input order; by default the five drums', as 32-bit
    // float WAV files at the mix's rate.
    explicit stem_files(const std::string& name, const std::vector<voice>& voices = run_voices(false, false),
                        const sound_layout& layout = {});
    ~stem_files();
    stem_files(const stem_files&) = delete;
    stem_files& operator=(const stem_files&) = delete;

    // The longest ending a stem of these voices adds to NAME, the first of those as long:
    // "-floor.wav" for the drums, with or without the hi-hat, crash and ride ("-floor.flac"
    // for FLAC stems).
    // The stems' file names for NAME, in the mix's input order.
    static std::vector<std::string> file_names(const std::string& name, const std::vector<voice>& voices,
                                               const sound_layout& layout = {});

    static std::string longest_suffix(const std::vector<voice>& voices, const sound_layout& layout = {});

    // Each returns the empty text, or what failed with the file's name.
    std::string create();
    // After create(), before any block: each stem carries a sampler chunk that loops all of
    // its frames endlessly, as the mix does.
    std::string loop_whole(std::int64_t frames);
    // After create(), before any block: each stem marks the points, as the mix does.
    std::string mark_cues(const std::vector<cue_point>& points);
    // The tracks' last block, as the mix just read them.
    std::string add_block(const mix_stream& mix, std::size_t n);
    // Completes the headers and flushes the files to disk.
    std::string finish();
    // The stems' files, in order, for a run that puts them in place one by one with its others.
    std::vector<replacement_file*> files();

private:
    struct stem;
    std::vector<std::unique_ptr<stem>> stems_;
};

// The mix, feeding the stems with every block it reads; the stems are finished before the
// WAV file made of the mix is put in place, so a stem that cannot be written stops that too.
class mix_with_stems : public block_source {
public:
    mix_with_stems(mix_stream& mix, stem_files& stems) : mix_(mix), stems_(stems) {}
    const std::string& header_text() const override { return mix_.header_text(); }
    bool read_block(std::int64_t from, std::size_t n, float* left, float* right) override;
    bool blocks_done() override;
    std::string failure() const override { return failure_; }

private:
    mix_stream& mix_;
    stem_files& stems_;
    std::string failure_;
};
