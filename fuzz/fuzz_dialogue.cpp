// Fuzzes the console dialogue: any bytes on standard input end with every setting in its accepted
// range or with input_ended, the prompts come in order and nothing else reaches standard output,
// and every prompt printed either takes at least one byte of input or is the last one.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "memory_file.h"
#include "settings/console_input.h"
#include "settings/init_stuff.h"
#include "settings/run_limits.h"
#include "settings/track_settings.h"

namespace {

constexpr std::array<std::string_view, 8> kPrompts = {
    "Name this file:",
    "Tempo (BPM):",
    "Number of measures (4/4) in drum phrase:",
    "Number of phrase repetitions before drum fill:",
    "Number of complete phrase repetitions in track:",
    "Bass drums--density (0-100%):",
    "Toms--------density (0-100%):",
    "Snares------density (0-100%):",
};

// Collects what is written and stops the run once it passes a bound, so that a prompt that
// repeats for ever shows up as a finding instead of a time-out.
class bounded_sink : public std::streambuf {
public:
    bounded_sink(std::size_t limit, const char* what) : limit_(limit), what_(what) {}
    const std::string& text() const { return text_; }

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            text_.push_back(traits_type::to_char_type(c));
            check();
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        text_.append(s, static_cast<std::size_t>(n));
        check();
        return n;
    }

private:
    void check() const
    {
        if (text_.size() > limit_) {
            std::fprintf(stderr, "the dialogue wrote more to %s than its input can account for\n", what_);
            std::abort();
        }
    }

    std::size_t limit_;
    const char* what_;
    std::string text_;
};

void reset_settings()
{
    BPM = Number_of_Measures = Number_of_phrase_reps = Number_of_complete_reps = 0;
    Density_Bass = Density_Toms = Density_Snare = track_length = 0;
    filename = " ";
    filename2 = " ";
}

// The name the dialogue must settle on: the first line that, without the CR of a Windows line
// end, is not empty, not too long for the output path once ".wav" is added, and holds no NUL
// (the path would end there and name another file). False when no line qualifies.
bool expected_name(std::string_view input, std::string& name)
{
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        std::size_t length = end - start;
        if (length > 0 && input[end - 1] == '\r') --length;
        const std::string_view line = input.substr(start, length);
        if (length > 0 && length + 4 <= kMaxOutputPathChars && line.find('\0') == std::string_view::npos) {
            name.assign(line);
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    reset_settings();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const memory_file file(data, size);
    console_input in(file.fd());

    // Every prompt but the last takes at least one byte, so at most size + 1 prompts; every
    // message on standard error answers one refused answer.
    bounded_sink out_sink((size + 1) * 64, "standard output");
    bounded_sink err_sink((size + 1) * 512, "standard error");
    std::ostream out(&out_sink);
    std::ostream err(&err_sink);

    bool ended = false;
    try {
        Init_Stuff(in, out, err);
    } catch (const input_ended& e) {
        ended = true;
        FUZZ_REQUIRE(in.ended());
        FUZZ_REQUIRE(in.buffered() == 0);
        FUZZ_REQUIRE(std::string_view(e.what()).size() > 0);
    }

    // Standard output holds the prompts and nothing else, each step after the one before.
    std::array<std::size_t, kPrompts.size()> times{};
    std::size_t step = 0;
    std::size_t total = 0;
    for (std::string_view rest = out_sink.text(); !rest.empty();) {
        while (step < kPrompts.size() && !rest.starts_with(kPrompts[step])) ++step;
        FUZZ_REQUIRE(step < kPrompts.size());
        rest.remove_prefix(kPrompts[step].size());
        ++times[step];
        ++total;
    }
    FUZZ_REQUIRE(total <= size + 1);
    for (std::size_t i = 0; i < kPrompts.size(); ++i) {
        FUZZ_REQUIRE(times[i] <= size + 1);
        if (i < step) FUZZ_REQUIRE(times[i] > 0);
    }
    FUZZ_REQUIRE(times[0] > 0);

    // Every line on standard error names the program.
    for (std::string_view rest = err_sink.text(); !rest.empty();) {
        FUZZ_REQUIRE(rest.starts_with("drumdice: "));
        const std::size_t line_feed = rest.find('\n');
        FUZZ_REQUIRE(line_feed != std::string_view::npos);
        rest.remove_prefix(line_feed + 1);
    }

    std::string name;
    const bool has_name = expected_name(input, name);
    if (has_name) {
        FUZZ_REQUIRE(filename == name);
        FUZZ_REQUIRE(filename2 == filename + ".wav");
    } else {
        FUZZ_REQUIRE(ended);
        FUZZ_REQUIRE(step == 0);
    }
    if (ended) return 0;

    FUZZ_REQUIRE(step == kPrompts.size() - 1);
    FUZZ_REQUIRE(!filename.empty());
    FUZZ_REQUIRE(filename2 == filename + ".wav");
    FUZZ_REQUIRE(filename2.size() <= kMaxOutputPathChars);
    FUZZ_REQUIRE(BPM >= 20 && BPM <= 500);
    FUZZ_REQUIRE(Number_of_Measures >= 1);
    FUZZ_REQUIRE(Number_of_phrase_reps >= 1);
    FUZZ_REQUIRE(Number_of_complete_reps >= 1);
    FUZZ_REQUIRE(Density_Bass >= 0 && Density_Bass <= 100);
    FUZZ_REQUIRE(Density_Toms >= 0 && Density_Toms <= 100);
    FUZZ_REQUIRE(Density_Snare >= 0 && Density_Snare <= 100);
    std::int64_t slots = std::int64_t{Number_of_phrase_reps} + 1;
    FUZZ_REQUIRE(!__builtin_mul_overflow(slots, std::int64_t{Number_of_Measures}, &slots));
    FUZZ_REQUIRE(!__builtin_mul_overflow(slots, std::int64_t{Number_of_complete_reps}, &slots));
    FUZZ_REQUIRE(!__builtin_mul_overflow(slots, std::int64_t{8}, &slots));
    FUZZ_REQUIRE(slots <= INT32_MAX);
    FUZZ_REQUIRE(track_length == slots);
    FUZZ_REQUIRE(track_size_problem(BPM, Number_of_Measures, Number_of_phrase_reps, Number_of_complete_reps).empty());
    return 0;
}
