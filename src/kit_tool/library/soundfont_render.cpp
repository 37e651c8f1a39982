// The SoundFont player. libfluidsynth opens the font by the descriptor drumdice-kit checked, so
// it reads the very file the reader read. Its log is process-wide: the player takes it over
// while it lives and gives the default back when it ends.
#include "kit_tool/library/soundfont_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fluidsynth.h>
#include <glib.h>
#include <numbers>
#include <sndfile.h>
#include <string>
#include <vector>

#include "audio/kit_problems.h"
#include "score/track_timing.h"
#include "kit_tool/kit_error.h"
#include "text/printable.h"

namespace {

constexpr double kSampleRateHz = kFramesPerSecond;
constexpr double kTailDecibels = 90.0;         // a note is kept until it falls this far below its peak
constexpr std::size_t kBlockFrames = 4410;     // rendered a tenth of a second at a time
constexpr double kCutFadeSeconds = 0.01;       // as import fades a recording cut at 5 s
constexpr int kChannel = 0;
// The levels whose handlers the destructor resets. They are the same five the constructor sets, so
// a level added there belongs here too.
constexpr int kLevels[] = {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG};

// Filled by keep_message while libfluidsynth runs and emptied by throw_on_errors, which turns the
// entries into warnings and a kit_error.
struct player_log {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

void keep_message(int level, const char* message, void* data)
{
    auto* log = static_cast<player_log*>(data);
    // A std::string must not be built from a null pointer, so a null message becomes an empty
    // text.
    const std::string text = message != nullptr ? message : "";
    if (level == FLUID_PANIC || level == FLUID_ERR)
        log->errors.push_back(text);
    else
        log->warnings.push_back(text);
}

// When libfluidsynth's own loader refuses a font it hands it to libinstpatch, which reports on
// the console through GLib what it makes of a file that is not its kind. Our message says it.
void drop_glib_message(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// A compressed sample as the sound-file library reads it, from memory.
struct memory_reader {
    // Borrowed, not owned: the vector has to outlive the reader and the SNDFILE opened on it.
    const std::vector<unsigned char>* bytes;
    sf_count_t at = 0;
};

sf_count_t memory_length(void* data) { return static_cast<sf_count_t>(static_cast<memory_reader*>(data)->bytes->size()); }
sf_count_t memory_tell(void* data) { return static_cast<memory_reader*>(data)->at; }
sf_count_t memory_seek(sf_count_t offset, int whence, void* data)
{
    auto* m = static_cast<memory_reader*>(data);
    const sf_count_t size = static_cast<sf_count_t>(m->bytes->size());
    const sf_count_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? size : 0;
    // The clamp keeps at within [0, size], which memory_read relies on for its subtraction and
    // pointer arithmetic. With 1000 bytes and at 200, a SEEK_CUR of -500 lands on 0.
    m->at = std::clamp<sf_count_t>(base + offset, 0, size);
    return m->at;
}
sf_count_t memory_read(void* out, sf_count_t count, void* data)
{
    auto* m = static_cast<memory_reader*>(data);
    // A read across the end is shortened to the bytes left: at 900 of 1000, a request for 4096
    // gets 100, and the next one gets 0, which means end of file.
    const sf_count_t n = std::min(count, static_cast<sf_count_t>(m->bytes->size()) - m->at);
    if (n <= 0) return 0;
    std::copy_n(m->bytes->data() + m->at, n, static_cast<unsigned char*>(out));
    m->at += n;
    return n;
}
// The stream is opened with SFM_READ, so this slot stores nothing and reports zero bytes written.
sf_count_t memory_write(const void*, sf_count_t, void*) { return 0; }

// No real sample is longer than ten minutes at 192 kHz; a claim beyond is damage.
constexpr sf_count_t kMaxSampleFrames = 10 * 60 * 192000;
constexpr std::uint64_t kMaxCompressedBytes = 64u << 20;

// Walks from the preset's zones to their instruments' zones to the samples, so damage in a sample
// that this preset does not use does not refuse the font.
void check_compressed_samples(const soundfont_file& font, const soundfont_hydra& hydra, const soundfont_preset& preset)
{
    // One flag per sample, since several zones may share one; each sample is read and opened at
    // most once.
    std::vector<bool> checked(hydra.sample_data.size());
    for (const soundfont_zone& pz : preset.zones)
        for (const soundfont_zone& iz : hydra.instruments[pz.target].zones) {
            const soundfont_sample_data& data = hydra.sample_data[iz.target];
            if (!data.compressed || checked[iz.target]) continue;
            checked[iz.target] = true;
            const std::string problem = quoted_path(font.path()) + " is a damaged SoundFont: its sample '" +
                                        printable(hydra.sample_names[iz.target]) + "' ";
            // Tested before the vector below is allocated, so a false length cannot claim more
            // than 64 MB of memory.
            if (data.bytes > kMaxCompressedBytes)
                throw kit_error(problem + "claims " + std::to_string(data.bytes >> 20) +
                                " MB of compressed sound; get the font again.");
            std::vector<unsigned char> bytes(static_cast<std::size_t>(data.bytes));
            font.read(data.offset, bytes);
            memory_reader reader{&bytes};
            // The callbacks are matched by position: length, seek, read, write, tell.
            SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, memory_write, memory_tell};
            SF_INFO info{};
            SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &reader);
            // Closed before the test, because the throw would otherwise leave the handle open. The
            // test then needs only the pointer's nullness and info, which is our own copy.
            if (sound != nullptr) sf_close(sound);
            if (sound == nullptr || info.frames <= 0 || info.frames > kMaxSampleFrames || info.channels < 1)
                throw kit_error(problem + "is not the Ogg Vorbis sound it claims to be; get the font again.");
        }
}

}  // namespace

// Lives on the heap behind state_, so the address of log handed to libfluidsynth stays valid until
// the destructor has given the default handlers back.
struct soundfont_player::state {
    std::filesystem::path file;
    std::string descriptor;
    std::ostream* warnings = nullptr;
    player_log log;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;

    // The player's words, with the descriptor's path put back to the font's own.
    std::string said(const std::string& message) const
    {
        std::string text = message;
        for (std::size_t at = text.find(descriptor); !descriptor.empty() && at != std::string::npos;
             at = text.find(descriptor, at))
            text.replace(at, descriptor.size(), file.string());
        while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return printable(text);
    }

    // Called after each stage of work with the library. Pending warnings are written out first,
    // even when an error follows; then the first error is thrown and the rest are dropped. Both
    // lists are left empty, so the next note does not report old messages. It returns normally
    // when no error was logged, which is why callers that saw a failure follow it with a throw of
    // their own.
    void throw_on_errors(const std::string& doing)
    {
        for (const std::string& w : log.warnings)
            *warnings << "drumdice-kit: warning: the SoundFont player, " << doing << " '" << printable_path(file)
                      << "': " << said(w) << std::endl;
        log.warnings.clear();
        if (log.errors.empty()) return;
        const std::string first = log.errors.front();
        log.errors.clear();
        throw kit_error("the SoundFont player failed " + doing + " '" + printable_path(file) + "': " + said(first) +
                        "; the font may be damaged: get it again or repair it in a SoundFont editor.");
    }

    ~state()
    {
        // The synth goes before the settings it was created from. The log handlers go back last,
        // so anything logged during deletion still lands in log, which outlives this body.
        if (synth != nullptr) delete_fluid_synth(synth);
        if (settings != nullptr) delete_fluid_settings(settings);
        for (const int level : kLevels) fluid_set_log_function(level, fluid_default_log_function, nullptr);
        if (glib_handler != nullptr) g_log_set_default_handler(glib_handler, nullptr);
    }

    // Null until the constructor has installed its own handler, which tells the destructor whether
    // there is one to give back.
    GLogFunc glib_handler = nullptr;  // GLib's own, given back at the end
};

soundfont_player::soundfont_player(const soundfont_file& font, const soundfont_hydra& hydra,
                                   const soundfont_preset& preset, std::ostream& warnings)
{
    // Runs before anything process-wide is changed, so a damaged sample leaves nothing to undo.
    check_compressed_samples(font, hydra, preset);
    const int bank = preset.bank;
    const int program = preset.program;
    // Once state_ owns the state, any later throw in this constructor still runs ~state, which
    // frees what was created and restores the handlers.
    state_ = std::make_unique<state>();
    state& s = *state_;
    s.glib_handler = g_log_set_default_handler(drop_glib_message, nullptr);
    s.file = font.path();
    s.descriptor = font.descriptor_path().string();
    s.warnings = &warnings;
    // Installed before the first library object is created, so that messages from the start-up are
    // caught as well. The handlers are shared by the whole process: a second player alive at the
    // same time would take over the first one's messages.
    fluid_set_log_function(FLUID_PANIC, keep_message, &s.log);
    fluid_set_log_function(FLUID_ERR, keep_message, &s.log);
    fluid_set_log_function(FLUID_WARN, keep_message, &s.log);
    // A null function discards the level.
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);

    s.settings = new_fluid_settings();
    if (s.settings == nullptr) throw std::bad_alloc();
    fluid_settings_setnum(s.settings, "synth.sample-rate", kSampleRateHz);
    fluid_settings_setint(s.settings, "synth.reverb.active", 0);
    fluid_settings_setint(s.settings, "synth.chorus.active", 0);
    // Only the chosen preset's samples are loaded (and, in SF3, decoded), not the whole font.
    fluid_settings_setint(s.settings, "synth.dynamic-sample-loading", 1);
    // Sample memory need not be locked into RAM: notes are rendered into buffers, not played in
    // real time.
    fluid_settings_setint(s.settings, "synth.lock-memory", 0);
    s.synth = new_fluid_synth(s.settings);
    if (s.synth == nullptr) {
        // Gives the library's own reason when it logged one; the general message below is for a
        // failure without words.
        s.throw_on_errors("starting for");
        throw kit_error("the SoundFont player could not start; check the memory free and run again.");
    }
    const int id = fluid_synth_sfload(s.synth, s.descriptor.c_str(), 0);
    if (id == FLUID_FAILED) {
        s.throw_on_errors("loading");
        throw kit_error("the SoundFont player could not load '" + printable_path(s.file) +
                        "'; the font may be damaged: get it again or repair it in a SoundFont editor.");
    }
    // Selects by font id, bank and program directly. With dynamic loading this is also the step
    // that loads the preset's samples.
    if (fluid_synth_program_select(s.synth, kChannel, id, bank, program) != FLUID_OK) {
        s.throw_on_errors("selecting the preset of");
        throw kit_error("the SoundFont player could not select preset " + std::to_string(bank) + ":" +
                        std::to_string(program) + " of '" + printable_path(s.file) + "'.");
    }
    // Catches errors that were logged although the calls above reported success, and passes on
    // warnings from loading.
    s.throw_on_errors("loading");
}

// Defined here because unique_ptr needs the complete state type to delete it.
soundfont_player::~soundfont_player() = default;

sample soundfont_player::strike(int key, int velocity)
{
    state& s = *state_;
    std::vector<float> left;
    std::vector<float> right;
    // Ends whatever may still sound on the channel, so that it cannot mix into this note.
    fluid_synth_all_sounds_off(s.synth, kChannel);
    fluid_synth_noteon(s.synth, kChannel, key, velocity);
    // A note whose voices have all ended is silent from there on.
    while (left.size() < kMaxKitFrames && (left.empty() || fluid_synth_get_active_voice_count(s.synth) > 0)) {
        // The last block is shortened so the buffers never pass kMaxKitFrames. Voices are counted
        // only between blocks, so up to a tenth of a second of silence may follow the end; the
        // trim below removes it.
        const std::size_t frames = std::min(kBlockFrames, kMaxKitFrames - left.size());
        const std::size_t at = left.size();
        left.resize(at + frames);
        right.resize(at + frames);
        // Each channel is written from index at with a step of 1. The data pointers are taken anew
        // for each block, as resize may have moved the buffers. A failure joins the logged errors
        // and is thrown after the loop.
        if (fluid_synth_write_float(s.synth, static_cast<int>(frames), left.data(), static_cast<int>(at), 1,
                                    right.data(), static_cast<int>(at), 1) != FLUID_OK)
            s.log.errors.push_back("it could not render key " + std::to_string(key));
    }
    // Must be read before the sounds are stopped, which would end the voices. Voices left here
    // mean that the loop stopped at the frame limit.
    const bool still_sounding = fluid_synth_get_active_voice_count(s.synth) > 0;
    fluid_synth_noteoff(s.synth, kChannel, key);
    fluid_synth_all_sounds_off(s.synth, kChannel);
    // Comes after the channel is silenced, so a throw leaves no note sounding in the player.
    s.throw_on_errors("playing");

    float peak = 0.0f;
    // One peak for both channels, so a quiet side is judged against the louder one and both keep
    // the same length.
    for (std::size_t i = 0; i < left.size(); ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    // 90 dB is a factor of 10^-4.5, about 0.0000316: a peak of 0.5 gives a floor of about
    // 0.0000158.
    const float floor = static_cast<float>(peak * std::pow(10.0, -kTailDecibels / 20.0));
    std::size_t end = left.size();
    while (end > 0 && std::fabs(left[end - 1]) < floor && std::fabs(right[end - 1]) < floor) --end;
    // For a silent note the floor is 0 and no value lies below it, so the loop above trims
    // nothing; the record is emptied here.
    if (peak == 0.0f) end = 0;
    // A note whose voices still run but which has already dropped below the floor was trimmed, and
    // needs neither fade nor warning.
    const bool cut = still_sounding && end == left.size();
    left.resize(end);
    right.resize(end);
    if (cut) {
        // 0.01 s at 44100 Hz is 441 frames, or the whole note if it is shorter.
        const std::size_t fade = std::min(end, static_cast<std::size_t>(kCutFadeSeconds * kSampleRateHz));
        for (std::size_t i = 0; i < fade; ++i) {
            const double x = static_cast<double>(i + 1) / static_cast<double>(fade);
            // A half cosine: gain starts just under 1, passes 0.5 midway and is 0 on the last
            // frame, where x is 1, so the cut makes no click.
            const double gain = 0.5 * (1.0 + std::cos(std::numbers::pi * x));
            left[end - fade + i] = static_cast<float>(left[end - fade + i] * gain);
            right[end - fade + i] = static_cast<float>(right[end - fade + i] * gain);
        }
        *s.warnings << "drumdice-kit: warning: key " << key << " of '" << printable_path(s.file) << "' at velocity "
                    << velocity << " still sounds after 5 s; the kit keeps its first 5 s." << std::endl;
    }

    sample record;
    record.left.assign(left.begin(), left.end());
    record.right.assign(right.begin(), right.end());
    // Made from the trimmed length, so the channels must be assigned first.
    record.header = standard_header(static_cast<int>(record.left.size()));
    return record;
}
