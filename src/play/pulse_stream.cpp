// The simple API's calls, looked up with dlsym: linking libpulse-simple would load it, libpulse,
// D-Bus and 14 more libraries into every start, 1.8 ms more on a 2.8 ms `drumdice --version`
// (hyperfine medians, docs/performance.md).
#include "play/pulse_stream.h"

#include <cstdlib>
#include <type_traits>
#include <utility>
#include <dlfcn.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include "text/printable.h"

struct pulse_stream::library {
    void* handle = nullptr;
    decltype(&pa_simple_new) simple_new = nullptr;
    decltype(&pa_simple_write) simple_write = nullptr;
    decltype(&pa_simple_drain) simple_drain = nullptr;
    decltype(&pa_simple_flush) simple_flush = nullptr;
    decltype(&pa_simple_get_latency) simple_get_latency = nullptr;
    decltype(&pa_simple_free) simple_free = nullptr;
    decltype(&pa_strerror) strerror = nullptr;

    ~library()
    {
        if (handle != nullptr) dlclose(handle);
    }

    // The empty text once every call is found, or what is missing.
    std::string load()
    {
        handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            return std::string(kLibrary) + " could not be loaded (" + printable(why != nullptr ? why : "not found") + ")";
        }
        const auto find = [&](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(handle, name));
            return call != nullptr;
        };
        // pa_strerror is libpulse's, which the simple API's library brings in.
        if (!find(simple_new, "pa_simple_new") || !find(simple_write, "pa_simple_write") ||
            !find(simple_drain, "pa_simple_drain") || !find(simple_flush, "pa_simple_flush") ||
            !find(simple_get_latency, "pa_simple_get_latency") || !find(simple_free, "pa_simple_free") ||
            !find(strerror, "pa_strerror"))
            return std::string(kLibrary) + " lacks the calls of the PulseAudio simple API";
        return {};
    }
};

std::unique_ptr<pulse_stream> pulse_stream::open(int rate, std::string& why_not)
{
    auto calls = std::make_unique<library>();
    why_not = calls->load();
    if (!why_not.empty()) return nullptr;

    const pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(rate), 2};
    // A fifth of a second queued at most: Ctrl-C stops the sound that soon, and the time
    // shown is that close to what is heard.
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(4 * (rate / 5));  // four bytes a frame
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    pa_simple* const stream =
        calls->simple_new(nullptr, "drumdice", PA_STREAM_PLAYBACK, nullptr, "drum track", &format, nullptr, &buffer, &error);
    if (stream == nullptr) {
        const char* server = std::getenv("PULSE_SERVER");
        why_not = "no sound server answered at " +
                  (server != nullptr && *server != '\0' ? "PULSE_SERVER '" + printable(server) + "'"
                                                        : std::string("the desktop's PulseAudio socket")) +
                  " (" + calls->strerror(error) + ")";
        return nullptr;
    }
    return std::unique_ptr<pulse_stream>(new pulse_stream(std::move(calls), stream, rate));
}

pulse_stream::pulse_stream(std::unique_ptr<library> calls, void* stream, int rate)
    : calls_(std::move(calls)), stream_(stream), rate_(rate)
{
}

pulse_stream::~pulse_stream() { calls_->simple_free(static_cast<pa_simple*>(stream_)); }

std::string pulse_stream::write(const void* data, std::size_t bytes)
{
    int error = 0;
    if (calls_->simple_write(static_cast<pa_simple*>(stream_), data, bytes, &error) < 0) return calls_->strerror(error);
    return {};
}

std::int64_t pulse_stream::queued_frames()
{
    int error = 0;
    const pa_usec_t latency = calls_->simple_get_latency(static_cast<pa_simple*>(stream_), &error);
    if (latency == static_cast<pa_usec_t>(-1)) return 0;
    return static_cast<std::int64_t>(latency * static_cast<pa_usec_t>(rate_) / 1000000u);
}

void pulse_stream::drain()
{
    int error = 0;
    calls_->simple_drain(static_cast<pa_simple*>(stream_), &error);
}

void pulse_stream::flush()
{
    int error = 0;
    calls_->simple_flush(static_cast<pa_simple*>(stream_), &error);
}
