// A library opened for a kit: its instruments, and the sound of each variant the kit takes.
#pragma once

#include <ostream>
#include <string>

#include "audio/sample.h"
#include "kit_tool/library/sample_library.h"

class library_source {
public:
    virtual ~library_source() = default;

    virtual const sample_library& library() const = 0;
    // The part of the file the kit is made from where the file holds several (a SoundFont's
    // preset: "preset 128:0 'Standard'"); empty where the file is the library.
    virtual std::string selection() const { return {}; }
    // The variant's record: the sample s of instrument as the library plays it or, with a
    // velocity (1 to 127), the instrument's key played at it. Throws kit_error naming the file.
    virtual sample sound(const library_instrument& instrument, const library_sample& s, int velocity,
                         std::ostream& warnings) = 0;
};

// A library whose samples are files of their own (a drumkit folder, an SFZ file): each read
// as read_library_sample reads it.
class sample_file_source final : public library_source {
public:
    explicit sample_file_source(sample_library library);

    const sample_library& library() const override { return library_; }
    sample sound(const library_instrument& instrument, const library_sample& s, int velocity,
                 std::ostream& warnings) override;

private:
    sample_library library_;
};
