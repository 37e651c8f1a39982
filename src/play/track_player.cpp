// The playing loop: a block at a time, converted to 16 bits as the WAV file holds it, until
// the end or Ctrl-C.
#include "play/track_player.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>

#include "play/pulse_stream.h"
#include "output/sound_format.h"
#include "wav/wav_file.h"

namespace {

// The state an interrupt reaches, lock-free atomics all, which a handler may touch.
std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_in_server_call{false};  // a call that waits on the server, however long
std::atomic<std::int64_t> g_heard{0};        // frames heard when last asked
// The stop line's parts that do not change while playing: its start and the track's length.
char g_line_start[2] = "";
char g_length[32] = "";
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

// m:ss, or h:mm:ss from an hour on, into out (32 characters are enough); its length. Only
// arithmetic, so that a signal handler may call it.
std::size_t clock_digits(std::int64_t frames, char* out)
{
    const std::int64_t seconds = frames / kMixRate;
    char reversed[32];
    std::size_t n = 0;
    const auto two = [&](std::int64_t v) {
        reversed[n++] = static_cast<char>('0' + v % 10);
        reversed[n++] = static_cast<char>('0' + v / 10 % 10);
    };
    two(seconds % 60);
    reversed[n++] = ':';
    std::int64_t rest = seconds / 60;
    if (seconds >= 3600) {
        two(rest % 60);
        reversed[n++] = ':';
        rest /= 60;
    }
    do {
        reversed[n++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    for (std::size_t k = 0; k < n; ++k) out[k] = reversed[n - 1 - k];
    out[n] = '\0';
    return n;
}

std::string clock_text(std::int64_t frames)
{
    char text[32];
    return std::string(text, clock_digits(frames, text));
}

void append(char* line, std::size_t& n, std::size_t size, const char* text)
{
    while (*text != '\0' && n + 1 < size) line[n++] = *text++;
}

// Writes the stop line straight to standard error and ends the process as the interrupt
// does: for a call into a stalled server that would never return to the loop.
void stop_now()
{
    char line[160];
    std::size_t n = 0;
    char heard[32];
    clock_digits(g_heard.load(), heard);
    const char* const parts[] = {g_line_start, "drumdice: stopped at ", heard, " of ", g_length,
                                 "; the files are written.\n"};
    for (const char* part : parts) append(line, n, sizeof line, part);
    for (std::size_t done = 0; done < n;) {
        const ssize_t w = ::write(STDERR_FILENO, line + done, n - done);
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
    }
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(SIGINT, &plain, nullptr);
    // Delivered, with its default action, as soon as the handler returns.
    raise(SIGINT);
}

extern "C" void note_interrupt(int)
{
    g_interrupted.store(true);
    if (g_in_server_call.load()) stop_now();
}

// Makes a call that waits on the sound server, unless Ctrl-C came first: then it returns
// false at once. Ctrl-C during the call ends the run from the handler, since a stalled server
// may never let the call return.
template <typename server_call>
bool unless_interrupted(server_call&& call)
{
    g_in_server_call.store(true);
    if (g_interrupted.load()) {
        g_in_server_call.store(false);
        return false;
    }
    call();
    g_in_server_call.store(false);
    return true;
}

// SIGINT stops the loop instead of the process while this lives; SIGPIPE from a server that
// went away fails a write instead.
class interrupt_stops_playing {
public:
    interrupt_stops_playing()
    {
        g_interrupted.store(false);
        g_heard.store(0);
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
    bool interrupted() const { return g_interrupted.load(); }

private:
    struct sigaction old_int_ {};
    struct sigaction old_pipe_ {};
};

}  // namespace

playback play_track(block_source& mix, std::int64_t frames, int times, std::ostream& err, bool err_is_terminal)
{
    const std::int64_t total = frames * times;
    const std::string length = clock_text(total);
    std::snprintf(g_line_start, sizeof g_line_start, "%s", err_is_terminal ? "\r" : "");
    std::snprintf(g_length, sizeof g_length, "%s", length.c_str());
    const interrupt_stops_playing interrupts;
    std::string why_not;
    std::unique_ptr<pulse_stream> stream;
    const bool opened = unless_interrupted([&] { stream = pulse_stream::open(kMixRate, why_not); });
    if (opened && !stream) {
        err << "drumdice: warning: cannot play the track: " << why_not
            << ". The files are written; to hear them here, run PipeWire or PulseAudio (Debian's pipewire-pulse "
               "or pulseaudio, with libpulse0), or open them in a player."
            << std::endl;
        return playback::unavailable;
    }

    float left[kBlockFrames];
    float right[kBlockFrames];
    unsigned char pcm[4 * kBlockFrames];
    std::int64_t written = 0;
    std::int64_t shown_second = -1;
    std::string failure;
    for (int pass = 0; opened && pass < times && failure.empty() && !interrupts.interrupted(); ++pass) {
        for (std::int64_t from = 0; from < frames && !interrupts.interrupted(); from += kBlockFrames) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kBlockFrames, frames - from));
            mix.read_block(from, n, left, right);
            pcm16_frames(left, right, n, pcm);
            if (!unless_interrupted([&] { failure = stream->write(pcm, 4 * n); })) break;
            if (!failure.empty()) break;
            written += static_cast<std::int64_t>(n);
            std::int64_t queued = 0;
            if (!unless_interrupted([&] { queued = stream->queued_frames(); })) break;
            const std::int64_t heard = std::max<std::int64_t>(0, written - queued);
            g_heard.store(heard);
            if (err_is_terminal && heard / kMixRate != shown_second) {
                shown_second = heard / kMixRate;
                err << "\rdrumdice: playing " << clock_text(heard) << " of " << length << std::flush;
            }
        }
    }
    const char* const start = err_is_terminal ? "\r" : "";
    // Drained unless Ctrl-C comes first; a stalled server is not asked anything more after it.
    if (!interrupts.interrupted() && failure.empty()) unless_interrupted([&] { stream->drain(); });
    if (interrupts.interrupted()) {
        // What is queued goes with the stream, which the server drops as the run ends.
        err << start << "drumdice: stopped at " << clock_text(g_heard.load()) << " of " << length
            << "; the files are written." << std::endl;
        return playback::stopped;
    }
    if (!failure.empty()) {
        err << start << "drumdice: warning: the sound server stopped taking the track (" << failure
            << ") at " << clock_text(written) << " of " << length << "; the files are written." << std::endl;
        return playback::unavailable;
    }
    err << start << "drumdice: played " << length << " of " << length << "." << std::endl;
    return playback::played;
}
