// The pattern generator. Every random draw is one run_rand() reduced by the remainder; the
// number and order of draws fix the patterns for a seed.
#include "patterns/pattern.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "score/random_generator.h"
#include "settings/track_settings.h"

namespace {

std::int64_t count_strikes(const pattern& p)
{
    return static_cast<std::int64_t>(p.size()) - std::count(p.begin(), p.end(), kRest);
}

__extension__ using uint128 = unsigned __int128;

// a % d for a below 2^32 and any d from 1 up, the same as the division gives. For d from 2
// to 2^32 - 1 the remainder comes from two multiplications (Lemire, Kaser and Kurz, "Faster
// remainder by direct computation", 2019): m = ceil(2^64 / d), then a % d is the high 64
// bits of (m * a mod 2^64) * d. For d = 1, m wraps to 0 and so does the product; from 2^32
// up, a % d is a. No branch and no division: the choice is a select.
class remainder_by {
public:
    explicit remainder_by(std::uint64_t d) : d_(d), m_(d < kLargeDivisor ? ~std::uint64_t{0} / d + 1 : 0) {}
    std::uint64_t operator()(std::uint32_t a) const
    {
        const uint128 low_bits = m_ * a;
        const auto by_product = static_cast<std::uint64_t>((low_bits * d_) >> 64);
        return d_ < kLargeDivisor ? by_product : a;
    }

private:
    static constexpr std::uint64_t kLargeDivisor = std::uint64_t{1} << 32;
    std::uint64_t d_;
    std::uint64_t m_;
};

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
    if (strikes <= target) return;
    // Density 0 on a long pattern draws about length x ln(length) times: the remainder by the
    // length is the cost of a draw, so it is taken by multiplying rather than dividing.
    const remainder_by remainder(static_cast<std::uint64_t>(length));
    char* const slots = p.data();
    run_generator.draw_while([&](int draw) {
        char& slot = slots[remainder(static_cast<std::uint32_t>(draw))];
        // Without a branch: late in a thinning most draws land on a rest, early most on a strike.
        strikes -= slot != kRest;
        slot = kRest;
        return strikes > target;
    });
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
