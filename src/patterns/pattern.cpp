// The pattern generator. Every random draw is one run_rand() reduced by the remainder; the
// number and order of draws fix the patterns for a seed.
#include "patterns/pattern.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "patterns/random_generator.h"
#include "settings/track_settings.h"

namespace {

std::int64_t count_strikes(const pattern& p)
{
    return static_cast<std::int64_t>(p.size()) - std::count(p.begin(), p.end(), kRest);
}

}  // namespace

void clear_odds(pattern& p)
{
    for (std::size_t i = 1; i < p.size(); i += 2) p[i] = kRest;
}

void clear_off_beats(pattern& p, const meter& measure)
{
    const auto slots = static_cast<std::size_t>(measure.slots_per_measure());
    for (std::size_t i = 0; i < p.size(); ++i)
        if (!measure.is_beat(static_cast<int>(i % slots))) p[i] = kRest;
}

int not_blank(pattern p) { return static_cast<int>(count_strikes(p)); }

void thin_out(pattern& p, int density)
{
    const std::int64_t length = static_cast<std::int64_t>(p.size());
    const std::int64_t target = std::max<std::int64_t>(0, std::int64_t{density} * length / 100);
    // A running count gives the same draws as recounting before each one, in linear time.
    std::int64_t strikes = count_strikes(p);
    while (strikes > target) {
        const std::int64_t slot = run_rand() % length;
        if (p[slot] != kRest) {
            p[slot] = kRest;
            --strikes;
        }
    }
}

void printout_vector(pattern p, std::ostream& out)
{
    out.write(p.data(), static_cast<std::streamsize>(p.size()));
    out << '\n' << std::flush;
}

int number_of_drumstrikes(char a, char b, char c, char d)
{
    return (a != kRest) + (b != kRest) + (c != kRest) + (d != kRest);
}

void two_hand_rule(pattern& first, pattern& second, pattern& third, pattern& fourth)
{
    if (second.size() < first.size() || third.size() < first.size() || fourth.size() < first.size())
        throw std::invalid_argument("two_hand_rule: the second to fourth patterns must be as long as the first");
    pattern* const patterns[4] = {&first, &second, &third, &fourth};
    for (std::size_t i = 0; i < first.size(); ++i) {
        while (number_of_drumstrikes(first[i], second[i], third[i], fourth[i]) > 2)
            (*patterns[run_rand() % 4])[i] = kRest;
    }
}

void build_drum_line(pattern& line, const pattern& phrase, const pattern& fill, int slots_per_measure)
{
    const std::size_t slots = static_cast<std::size_t>(Number_of_Measures) * static_cast<std::size_t>(slots_per_measure);
    if (phrase.size() < slots || fill.size() < slots ||
        line.size() < slots * static_cast<std::size_t>(Number_of_phrase_reps + 1) *
                          static_cast<std::size_t>(Number_of_complete_reps))
        throw std::invalid_argument("build_drum_line: the patterns or the drum line are shorter than the settings say");
    auto w = line.begin();
    for (int block = 0; block < Number_of_complete_reps; ++block) {
        for (int rep = 0; rep < Number_of_phrase_reps; ++rep)
            w = std::copy_n(phrase.begin(), slots, w);
        w = std::copy_n(fill.begin(), slots, w);
    }
}
