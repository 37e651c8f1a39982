// A playback stream on the desktop's sound server through the PulseAudio simple API, which
// PipeWire serves too; the library is opened only when a run plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class pulse_stream {
public:
    // The library, fixed by its soname: never a path from the user or the environment.
    static constexpr const char* kLibrary = "libpulse-simple.so.0";

    // A stream of 16-bit little-endian stereo at rate, or none with why in why_not: the
    // library missing, or no server answering (saying which server was tried).
    static std::unique_ptr<pulse_stream> open(int rate, std::string& why_not);
    ~pulse_stream();
    pulse_stream(const pulse_stream&) = delete;
    pulse_stream& operator=(const pulse_stream&) = delete;

    // Blocks until the server has room for the bytes. The empty text, or why not.
    std::string write(const void* data, std::size_t bytes);
    // The frames written but not yet heard.
    std::int64_t queued_frames();
    // Waits until everything written has been played.
    void drain();
    // Drops what is written and not yet played.
    void flush();

private:
    struct library;
    pulse_stream(std::unique_ptr<library> calls, void* stream, int rate);

    std::unique_ptr<library> calls_;
    void* stream_;
    int rate_;
};
