// The playing loop: a block at a time, converted to 16 bits as the WAV file holds it, until
// the end or Ctrl-C.
#include "play/track_player.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "play/pulse_stream.h"
#include "output/sound_format.h"
#include "wav/wav_file.h"

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void note_interrupt(int) { g_interrupted = 1; }

// SIGINT stops the loop instead of the process while this lives; SIGPIPE from a server that
// went away fails a write instead.
class interrupt_stops_playing {
public:
    interrupt_stops_playing()
    {
        g_interrupted = 0;
        // An interrupt that is ignored (a job started in the background by a script) stays so.
        sigaction(SIGINT, nullptr, &old_int_);
        if (old_int_.sa_handler != SIG_IGN) {
            struct sigaction action {};
            action.sa_handler = note_interrupt;
            sigemptyset(&action.sa_mask);
            sigaction(SIGINT, &action, nullptr);
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &old_pipe_);
    }
    ~interrupt_stops_playing()
    {
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGPIPE, &old_pipe_, nullptr);
    }
    interrupt_stops_playing(const interrupt_stops_playing&) = delete;
    interrupt_stops_playing& operator=(const interrupt_stops_playing&) = delete;
    bool interrupted() const { return g_interrupted != 0; }

private:
    struct sigaction old_int_ {};
    struct sigaction old_pipe_ {};
};

// m:ss, or h:mm:ss from an hour on.
std::string clock_text(std::int64_t frames)
{
    const std::int64_t seconds = frames / kMixRate;
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

}  // namespace

playback play_track(block_source& mix, std::int64_t frames, int times, std::ostream& err, bool err_is_terminal)
{
    const interrupt_stops_playing interrupts;
    std::string why_not;
    const std::unique_ptr<pulse_stream> stream = pulse_stream::open(kMixRate, why_not);
    if (!stream) {
        err << "drumdice: warning: cannot play the track: " << why_not
            << ". The files are written; to hear them here, run PipeWire or PulseAudio (Debian's pipewire-pulse "
               "or pulseaudio, with libpulse0), or open them in a player."
            << std::endl;
        return playback::unavailable;
    }

    const std::int64_t total = frames * times;
    const std::string length = clock_text(total);
    float left[kBlockFrames];
    float right[kBlockFrames];
    unsigned char pcm[4 * kBlockFrames];
    std::int64_t written = 0;
    std::int64_t shown_second = -1;
    std::string failure;
    for (int pass = 0; pass < times && failure.empty() && !interrupts.interrupted(); ++pass) {
        for (std::int64_t from = 0; from < frames && !interrupts.interrupted(); from += kBlockFrames) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kBlockFrames, frames - from));
            mix.read_block(from, n, left, right);
            pcm16_frames(left, right, n, pcm);
            failure = stream->write(pcm, 4 * n);
            if (!failure.empty()) break;
            written += static_cast<std::int64_t>(n);
            const std::int64_t heard = std::max<std::int64_t>(0, written - stream->queued_frames());
            if (err_is_terminal && heard / kMixRate != shown_second) {
                shown_second = heard / kMixRate;
                err << "\rdrumdice: playing " << clock_text(heard) << " of " << length << std::flush;
            }
        }
    }
    const char* const start = err_is_terminal ? "\r" : "";
    if (interrupts.interrupted()) {
        const std::int64_t heard = std::max<std::int64_t>(0, written - stream->queued_frames());
        stream->flush();
        err << start << "drumdice: stopped at " << clock_text(heard) << " of " << length
            << "; the files are written." << std::endl;
        return playback::stopped;
    }
    if (!failure.empty()) {
        err << start << "drumdice: warning: the sound server stopped taking the track (" << failure
            << ") at " << clock_text(written) << " of " << length << "; the files are written." << std::endl;
        return playback::unavailable;
    }
    stream->drain();
    err << start << "drumdice: played " << length << " of " << length << "." << std::endl;
    return playback::played;
}
