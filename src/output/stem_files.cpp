// Stems: each voice's share of the mix, block by block, into a sound file of its own.
#include "output/stem_files.h"

namespace {

// What a voice's stem adds to NAME: "-kick.wav", "-kick.flac" and the like.
std::string stem_suffix(const voice_entry& v, const sound_layout& layout)
{
    return std::string("-") + v.stem_name + layout.extension();
}

}  // namespace

// One voice's output. sound keeps a reference to file, so file must be declared first and the stem
// must stay at one address, which the unique_ptr in stems_ gives it.
struct stem_files::stem {
    stem(const std::string& path, const voice_entry& v, const sound_layout& layout)
        : file(path), sound(file, layout), left_gain(v.left_gain), right_gain(v.right_gain)
    {
    }
    replacement_file file;
    sound_file sound;  // closed before the file goes
    double left_gain;
    double right_gain;
    // Interleaved left and right for one block, so add_block() must be given an n of at most
    // kBlockFrames.
    float frames[2 * kBlockFrames];
};

stem_files::stem_files(const std::string& name, const std::vector<voice>& voices, const sound_layout& layout)
{
    // Names, voices and stems_ share one index; add_block() relies on it to match stem k with
    // track k of the mix.
    const std::vector<std::string> names = file_names(name, voices, layout);
    for (std::size_t k = 0; k < voices.size(); ++k)
        stems_.push_back(std::make_unique<stem>(names[k], voice_of(voices[k]), layout));
}

std::vector<std::string> stem_files::file_names(const std::string& name, const std::vector<voice>& voices,
                                                const sound_layout& layout)
{
    std::vector<std::string> names;
    for (const voice which : voices) names.push_back(name + stem_suffix(voice_of(which), layout));
    return names;
}

std::string stem_files::longest_suffix(const std::vector<voice>& voices, const sound_layout& layout)
{
    std::string longest;
    for (const voice which : voices) {
        const std::string suffix = stem_suffix(voice_of(which), layout);
        // Only a strictly longer ending replaces the one held: "-floor.wav" (10 characters)
        // displaces "-kick.wav" (9), and "-snare.wav" (10) then leaves it. No voices give the
        // empty text.
        if (suffix.size() > longest.size()) longest = suffix;
    }
    return longest;
}

// Defined here because destroying the unique_ptrs needs the complete stem type, which the header
// only declares.
stem_files::~stem_files() = default;

std::string stem_files::create()
{
    for (auto& s : stems_) {
        // The file must exist before open() writes the header into it. The first failure ends the
        // loop, leaving earlier stems open and later ones not yet created.
        if (std::string failure = s->file.create(); !failure.empty()) return failure;
        if (std::string failure = s->sound.open(); !failure.empty()) return failure;
    }
    return {};
}

std::string stem_files::loop_whole(std::int64_t frames)
{
    for (auto& s : stems_)
        if (std::string failure = s->sound.loop_whole(frames); !failure.empty()) return failure;
    return {};
}

std::string stem_files::mark_cues(const std::vector<cue_point>& points)
{
    for (auto& s : stems_)
        if (std::string failure = s->sound.mark_cues(points); !failure.empty()) return failure;
    return {};
}

std::string stem_files::add_block(const mix_stream& mix, std::size_t n)
{
    for (std::size_t k = 0; k < stems_.size(); ++k) {
        stem& s = *stems_[k];
        const float* const left = mix.track_left(static_cast<int>(k));
        const float* const right = mix.track_right(static_cast<int>(k));
        for (std::size_t i = 0; i < n; ++i) {
            // Frame i takes places 2i and 2i + 1, so frame 3 lands at 6 and 7. The product is
            // formed in double and rounded to float once.
            s.frames[2 * i] = static_cast<float>(static_cast<double>(left[i]) * s.left_gain);
            s.frames[2 * i + 1] = static_cast<float>(static_cast<double>(right[i]) * s.right_gain);
        }
        if (std::string failure = s.sound.write(s.frames, static_cast<std::int64_t>(n)); !failure.empty())
            return failure;
    }
    return {};
}

std::string stem_files::finish()
{
    for (auto& s : stems_) {
        // close() still writes the resampler's last frames and the header's sizes, so it has to
        // come before the file itself is finished.
        if (std::string failure = s->sound.close(); !failure.empty()) return failure;
        if (std::string failure = s->file.finish(); !failure.empty()) return failure;
    }
    return {};
}

std::vector<replacement_file*> stem_files::files()
{
    std::vector<replacement_file*> all;
    // The pointers stay owned by the stems and are valid only while this object lives.
    for (auto& s : stems_) all.push_back(&s->file);
    return all;
}

bool mix_with_stems::read_block(std::int64_t from, std::size_t n, float* left, float* right)
{
    // The mix reads first, since add_block() takes the voices' tracks that this read leaves in it.
    // A failed read writes nothing to the stems.
    if (!mix_.read_block(from, n, left, right)) {
        failure_ = mix_.failure();
        return false;
    }
    failure_ = stems_.add_block(mix_, n);
    return failure_.empty();
}

bool mix_with_stems::blocks_done()
{
    failure_ = stems_.finish();
    return failure_.empty();
}
