// Sound files through libsndfile, which writes the header and fixes its sizes when closed, into
// the replacement file through virtual I/O of ours.
#include "output/sound_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sndfile.h>
#include <unistd.h>

#include "text/printable.h"
#include "output/file_capacity.h"
#include "output/flac_loop_tags.h"
#include "wav/wav_file.h"

namespace {

sound_file& sound_of(void* user) { return *static_cast<sound_file*>(user); }

sf_count_t file_length(void* user) { return sound_of(user).length(); }
sf_count_t seek(sf_count_t offset, int whence, void* user) { return sound_of(user).seek(offset, whence); }
sf_count_t read(void* data, sf_count_t size, void* user) { return sound_of(user).read(data, size); }
sf_count_t write(const void* data, sf_count_t size, void* user) { return sound_of(user).write_bytes(data, size); }
sf_count_t tell(void* user) { return sound_of(user).tell(); }

SF_VIRTUAL_IO g_file_calls{&file_length, &seek, &read, &write, &tell};

// A value rounded to 24 bits, in the top 24 of an int as libsndfile takes them: clamped to
// [-1, 1], times 2^23 - 1 in double, to the nearest step. Not-a-number gives 0.
int pcm24_from_float(float value)
{
    value = value < -1.0f ? -1.0f : value;
    value = 1.0f < value ? 1.0f : value;
    const double step = std::nearbyint(static_cast<double>(value) * 8388607.0);
    return static_cast<int>(step == step ? step : 0.0) * 256;
}

}  // namespace

sound_file::~sound_file()
{
    if (sound_ != nullptr) sf_close(sound_);
}

std::string sound_file::failed(const char* step, const char* why)
{
    if (failure_.empty()) failure_ = std::string("cannot ") + step + " '" + printable(file_.target()) + "': " + why;
    return failure_;
}

std::int64_t sound_file::seek(std::int64_t offset, int whence)
{
    if (!failure_.empty()) return -1;
    const std::int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? position_ + offset : length_ + offset;
    if (to < 0) {
        failed("write", "the sound library moved before the file's start");
        return -1;
    }
    if (const std::string failure = file_.seek(to); !failure.empty()) {
        failure_ = failure;
        return -1;
    }
    position_ = to;
    return position_;
}

// Writing a WAV file the library reads nothing back; should it, it reads what was written.
std::int64_t sound_file::read(void* data, std::int64_t size)
{
    if (!failure_.empty() || file_.fd() < 0) return 0;
    const ssize_t n = ::pread(file_.fd(), data, static_cast<std::size_t>(size), static_cast<off_t>(position_));
    if (n <= 0) return 0;
    position_ += n;
    return n;
}

std::int64_t sound_file::write_bytes(const void* data, std::int64_t size)
{
    if (!failure_.empty()) return 0;
    // libsndfile would wrap the RIFF sizes past 4 GiB without a word, leaving a file whose
    // header claims a fraction of it: the run checks the length first, and this is the guard.
    if (layout_.format->riff_wave && static_cast<std::uint64_t>(position_ + size) > riff_byte_limit()) {
        failed("write", "it would pass the 4 GiB a WAV file can hold; make the track shorter, or use --format flac");
        return 0;
    }
    if (const std::string failure = file_.write(data, static_cast<std::size_t>(size)); !failure.empty()) {
        failure_ = failure;
        return 0;
    }
    position_ += size;
    if (position_ > length_) length_ = position_;
    return size;
}

std::string sound_file::open(bool at_file_rate)
{
    if (layout_.rate != kMixRate && !at_file_rate) {
        resampler_ = std::make_unique<stream_resampler>(kMixRate, layout_.rate);
        if (!resampler_->error().empty()) return failed("resample the audio for", resampler_->error().c_str());
    }
    SF_INFO info{};
    info.samplerate = layout_.rate;
    info.channels = 2;
    info.format = layout_.sndfile_format();
    SNDFILE* const file = sf_open_virtual(&g_file_calls, SFM_WRITE, &info, this);
    if (!failure_.empty()) {
        if (file != nullptr) sf_close(file);
        return failure_;
    }
    if (file == nullptr) return failed("write", sf_strerror(nullptr));
    sound_ = file;
    // The PEAK chunk libsndfile adds to a float file carries the time of writing; without
    // it, the same seed gives the same bytes. Players read the peaks from the data anyway.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    return {};
}

std::string sound_file::loop_whole(std::int64_t frames)
{
    if (!failure_.empty()) return failure_;
    if (layout_.format->loop == loop_mark::loop_comments) {
        // The comments go in once the file is closed, over a placeholder of their size written now.
        if (sf_set_string(sound_, SF_STR_COMMENT, flac_loop_placeholder(frames).c_str()) != 0)
            return failed("add the loop to", sf_strerror(sound_));
        flac_loop_frames_ = frames;
        return failure_;
    }
    SF_INSTRUMENT instrument{};
    instrument.gain = 1;
    instrument.basenote = 60;
    instrument.velocity_lo = 0;
    instrument.velocity_hi = 127;
    instrument.key_lo = 0;
    instrument.key_hi = 127;
    instrument.loop_count = 1;
    instrument.loops[0].mode = SF_LOOP_FORWARD;
    instrument.loops[0].start = 0;
    // The library counts the end one past the last frame and writes the last frame.
    instrument.loops[0].end = static_cast<unsigned int>(frames);
    instrument.loops[0].count = 0;
    if (sf_command(sound_, SFC_SET_INSTRUMENT, &instrument, sizeof instrument) != SF_TRUE)
        return failed("add the loop to", sf_strerror(sound_));
    return failure_;
}

std::string sound_file::mark_cues(const std::vector<cue_point>& points)
{
    if (!failure_.empty() || points.empty()) return failure_;
    // FLAC has no cue chunk (the library says it set one and writes nothing): the MIDI file marks them.
    if (layout_.format->sndfile_major != SF_FORMAT_WAV) return {};
    // The cue points, as many as there are: the library's struct for them is a count and an array.
    std::vector<std::uint32_t> cues((sizeof(std::uint32_t) + points.size() * sizeof(SF_CUE_POINT) + 3) / 4, 0);
    cues[0] = static_cast<std::uint32_t>(points.size());
    auto* const point = reinterpret_cast<SF_CUE_POINT*>(cues.data() + 1);
    for (std::size_t k = 0; k < points.size(); ++k) {
        // The frame at the file's rate, to the nearest.
        const auto frame = static_cast<std::uint32_t>(
            (std::uint64_t{points[k].frame} * static_cast<std::uint64_t>(layout_.rate) + kMixRate / 2) / kMixRate);
        point[k] = SF_CUE_POINT{};
        point[k].indx = static_cast<std::int32_t>(k + 1);
        point[k].position = frame;
        std::memcpy(&point[k].fcc_chunk, "data", 4);
        point[k].sample_offset = frame;
        std::snprintf(point[k].name, sizeof point[k].name, "%s", points[k].label.c_str());
    }
    if (sf_command(sound_, SFC_SET_CUE, cues.data(), static_cast<int>(cues.size() * 4)) != SF_TRUE)
        return failed("add the sections' cue points to", sf_strerror(sound_));
    // It writes the points' labels nowhere: the list of them goes in as a chunk of our own.
    labels_ = label_list_body(points);
    SF_CHUNK_INFO chunk{};
    std::memcpy(chunk.id, "LIST", 4);
    chunk.id_size = 4;
    chunk.datalen = static_cast<unsigned>(labels_.size());
    chunk.data = labels_.data();
    if (const int error = sf_set_chunk(sound_, &chunk); error != SF_ERR_NO_ERROR)
        return failed("add the sections' labels to", sf_error_number(error));
    return failure_;
}

std::string sound_file::put(const float* frames, std::int64_t count)
{
    if (!failure_.empty()) return failure_;
    if (count == 0) return {};
    const auto values = static_cast<std::size_t>(2 * count);
    sf_count_t written = 0;
    switch (layout_.coding->values) {
    case sample_values::float32:
        written = sf_writef_float(sound_, frames, static_cast<sf_count_t>(count));
        break;
    case sample_values::pcm16:
        narrow_.resize(values);
        pcm16_values(frames, values, narrow_.data());
        written = sf_writef_short(sound_, narrow_.data(), static_cast<sf_count_t>(count));
        break;
    case sample_values::pcm24:
        wide_.resize(values);
        for (std::size_t i = 0; i < values; ++i) wide_[i] = pcm24_from_float(frames[i]);
        written = sf_writef_int(sound_, wide_.data(), static_cast<sf_count_t>(count));
        break;
    }
    if (!failure_.empty()) return failure_;
    if (written != static_cast<sf_count_t>(count)) return failed("write", sf_strerror(sound_));
    frames_ += count;
    return {};
}

std::string sound_file::write(const float* frames, std::int64_t count)
{
    if (!failure_.empty() || !resampler_) return put(frames, count);
    const std::vector<float>& made = resampler_->process(frames, static_cast<std::size_t>(count));
    if (!resampler_->error().empty()) return failed("resample the audio for", resampler_->error().c_str());
    return put(made.data(), static_cast<std::int64_t>(made.size() / 2));
}

std::string sound_file::close()
{
    if (sound_ == nullptr) return failure_.empty() ? failed("finish writing", "it was never opened") : failure_;
    if (resampler_ && failure_.empty()) {
        const std::vector<float>& made = resampler_->process(nullptr, 0);
        if (!resampler_->error().empty()) failed("resample the audio for", resampler_->error().c_str());
        else put(made.data(), static_cast<std::int64_t>(made.size() / 2));
    }
    const int closed = sf_close(sound_);
    sound_ = nullptr;
    if (!failure_.empty()) return failure_;
    if (closed != 0) return failed("finish writing", sf_error_number(closed));
    if (flac_loop_frames_ >= 0) {
        const std::string failure = write_flac_loop_comments(file_, flac_loop_frames_);
        if (!failure.empty()) return failure.rfind("cannot ", 0) == 0 ? failure : failed("add the loop to", failure.c_str());
    }
    return {};
}
