// Stems: each voice's share of the mix, block by block, into a sound file of its own.
#include "wav/stem_files.h"

namespace {

// What a voice's stem adds to NAME: "-kick.wav" and the like.
std::string stem_suffix(const voice_entry& v) { return std::string("-") + v.stem_name + ".wav"; }

}  // namespace

struct stem_files::stem {
    stem(const std::string& path, const voice_entry& v) : file(path), left_gain(v.left_gain), right_gain(v.right_gain)
    {
    }
    replacement_file file;
    double left_gain;
    double right_gain;
    stem_sound* sound = nullptr;
    float frames[2 * kBlockFrames];

    std::string failed(const stem_module& module, const char* step)
    {
        return std::string("cannot ") + step + " '" + file.target() + "': " + module.error(sound);
    }
};

stem_files::stem_files(const stem_module& sound, const std::string& name, const std::vector<voice>& voices)
    : sound_(sound)
{
    for (const voice which : voices) {
        const voice_entry& v = voice_of(which);
        stems_.push_back(std::make_unique<stem>(name + stem_suffix(v), v));
    }
}

std::string stem_files::longest_suffix(const std::vector<voice>& voices)
{
    std::string longest;
    for (const voice which : voices) {
        const std::string suffix = stem_suffix(voice_of(which));
        if (suffix.size() > longest.size()) longest = suffix;
    }
    return longest;
}

stem_files::~stem_files()
{
    for (auto& s : stems_)
        if (s->sound != nullptr) sound_.close(s->sound);
}

std::string stem_files::create()
{
    for (auto& s : stems_) {
        if (std::string failure = s->file.create(); !failure.empty()) return failure;
        // The descriptor stays the replacement file's own, for it to flush and close.
        s->sound = sound_.open(s->file.fd());
        if (s->sound == nullptr) return s->failed(sound_, "write");
    }
    return {};
}

std::string stem_files::loop_whole(std::int64_t frames)
{
    for (auto& s : stems_)
        if (!sound_.loop_whole(s->sound, frames)) return s->failed(sound_, "add the loop to");
    return {};
}

std::string stem_files::add_block(const mix_stream& mix, std::size_t n)
{
    for (std::size_t k = 0; k < stems_.size(); ++k) {
        stem& s = *stems_[k];
        const float* const left = mix.track_left(static_cast<int>(k));
        const float* const right = mix.track_right(static_cast<int>(k));
        for (std::size_t i = 0; i < n; ++i) {
            s.frames[2 * i] = static_cast<float>(static_cast<double>(left[i]) * s.left_gain);
            s.frames[2 * i + 1] = static_cast<float>(static_cast<double>(right[i]) * s.right_gain);
        }
        if (!sound_.write(s.sound, s.frames, static_cast<std::int64_t>(n))) return s.failed(sound_, "write");
    }
    return {};
}

std::string stem_files::finish()
{
    for (auto& s : stems_) {
        const int closed = sound_.close(s->sound);
        s->sound = nullptr;
        if (closed != 0) return s->failed(sound_, "finish writing");
        if (std::string failure = s->file.finish(); !failure.empty()) return failure;
    }
    return {};
}

std::string stem_files::place()
{
    for (auto& s : stems_)
        if (std::string failure = s->file.place(); !failure.empty()) return failure;
    return {};
}

bool mix_with_stems::read_block(std::int64_t from, std::size_t n, float* left, float* right)
{
    mix_.read_block(from, n, left, right);
    failure_ = stems_.add_block(mix_, n);
    return failure_.empty();
}

bool mix_with_stems::blocks_done()
{
    failure_ = stems_.finish();
    return failure_.empty();
}
