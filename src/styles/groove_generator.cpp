// The groove generator: a style's families of measures, steered by density, and a drummer's drift.
#include "styles/groove_generator.h"

#include <algorithm>
#include <bit>
#include <cmath>

density_voice voice_of_part(groove_part part)
{
    switch (part) {
    case groove_part::kick: return density_voice::kick;
    case groove_part::snare:
    case groove_part::ghost: return density_voice::snare;
    case groove_part::hat: return density_voice::hat;
    case groove_part::ride: return density_voice::ride;
    case groove_part::pedal: return density_voice::pedal;
    default: return density_voice::toms;
    }
}

namespace {

std::size_t at(auto e) { return static_cast<std::size_t>(e); }

// The beat of the tables a beat of the measure plays: the last beat plays the tables' fourth (the
// snare's backbone), the others the tables' beats in turn, a fourth beat that is not the last
// the second.
int table_beat(int beat, int beats)
{
    if (beat == beats - 1 && beats > 1) return 3;
    const int b = beat % 4;
    return b == 3 ? 1 : b;
}

// The sixteenth of the tables for each slot. N/4: four sixteenths a beat. N/8: a group of two or
// three eighths plays a beat, its first eighth the beat, the others its off-beat eighth.
std::vector<int> table_steps(meter measure)
{
    measure.sixteenths = true;
    std::vector<int> steps(static_cast<std::size_t>(measure.slots_per_measure()));
    if (measure.unit == 4) {
        for (std::size_t s = 0; s < steps.size(); ++s)
            steps[s] = table_beat(static_cast<int>(s / 4), measure.beats) * 4 + static_cast<int>(s % 4);
        return steps;
    }
    meter eighths = measure;
    eighths.sixteenths = false;
    int groups = 0;
    for (int e = 0; e < measure.beats; ++e) groups += eighths.is_beat(e);
    int group = -1, in_group = 0;
    for (int e = 0; e < measure.beats; ++e) {
        if (eighths.is_beat(e)) {
            ++group;
            in_group = 0;
        } else {
            ++in_group;
        }
        const int beat = table_beat(group, groups) * 4 + (in_group == 0 ? 0 : 2);
        steps[at(2 * e)] = beat;
        steps[at(2 * e + 1)] = beat + 1;
    }
    return steps;
}

// The strikes at a percentile of the style's measures, between the tabled percentiles.
// The bounds of the density's exponent: a chance of 1 % lifted no higher than 56 %, a chance of
// 99 % lowered no lower than 72 %.
constexpr double kLeastExponent = 1.0 / 8, kMostExponent = 32.0;
constexpr int kExponentSteps = 40;
// A track's own groove measure is drawn again while its strikes miss the density's by more than this
// (or a fifth of them), at most so many times.
constexpr double kHomeSlack = 1.0;
constexpr int kHomeTries = 8;

}  // namespace

double at_percentile(const std::array<float, kCountPercentiles>& counts, double percentile)
{
    const double x = std::clamp(percentile, 0.0, 100.0) / 5.0;
    const auto lo = static_cast<std::size_t>(std::floor(x));
    if (lo + 1 >= counts.size()) return counts.back();
    return counts[lo] + (counts[lo + 1] - counts[lo]) * (x - static_cast<double>(lo));
}

double percentile_of_density(int density) { return density <= 50 ? density : 50.0 + 0.9 * (density - 50); }

double bounded_normal(const groove_draw& draw)
{
    const double a = uniform_of(draw()), b = uniform_of(draw()), c = uniform_of(draw());
    // The sum of three uniforms has mean 1.5 and variance 1/4.
    return (a + b + c - 1.5) * 2.0;
}

groove_generator::groove_generator(const style_table& table, const meter& measure, const groove_densities& densities)
    : table_(table), steps_(table_steps(measure))
{
    density_ = {densities.kick, densities.snare, densities.hats, densities.hats, densities.hats, densities.toms};
    for (int s = 0; s < slots(); ++s) {
        if (step_of(s) % 4 == 0) beats_ |= std::uint64_t{1} << s;
        if (step_of(s) % 2 == 0) eighths_ |= std::uint64_t{1} << s;
    }
    busy_exponents_.resize(2 * kMostBusyness + 1);
    busy_fitted_.assign(busy_exponents_.size(), false);
    exponent_ = fit_exponents(0);
}

std::array<double, kDensityVoices> groove_generator::fit_exponents(int points) const
{
    const groove_family& family = table_.families[family_];
    std::array<double, kDensityVoices> exponents{};
    for (int v = 0; v < kDensityVoices; ++v) {
        exponents[at(v)] = 1.0;
        const int d = density_[at(v)];
        if (d <= 1) continue;
        // The strikes the density asks for, in a measure of this meter's length, and never fewer
        // than the backbone's.
        const double backbone = std::popcount(family.backbone[at(v)]);
        const double target = std::max(backbone, at_percentile(family.count_percentiles[at(v)],
                                                                       percentile_of_density(d) + points)) *
                              static_cast<double>(slots()) / kGrooveSteps;
        // The expected strikes fall as the exponent grows: bisect on its logarithm.
        double lo = std::log(kLeastExponent), hi = std::log(kMostExponent);
        for (int k = 0; k < kExponentSteps; ++k) {
            const double mid = (lo + hi) / 2;
            if (expected_strikes(static_cast<density_voice>(v), std::exp(mid)) > target)
                lo = mid;
            else
                hi = mid;
        }
        exponents[at(v)] = std::exp((lo + hi) / 2);
    }
    return exponents;
}

void groove_generator::choose_family(const groove_draw& draw)
{
    const int fitted = family_;
    family_ = family_at(uniform_of(draw()), std::span(table_.families, static_cast<std::size_t>(table_.family_count)));
    // The constructor fitted the first family's exponents.
    if (family_ != fitted) {
        busy_fitted_.assign(busy_exponents_.size(), false);
        exponent_ = fit_exponents(0);
    }
}

void groove_generator::set_busyness(double points)
{
    const int p = static_cast<int>(std::lround(std::clamp(points, -1.0 * kMostBusyness, 1.0 * kMostBusyness)));
    const auto k = static_cast<std::size_t>(p + kMostBusyness);
    if (!busy_fitted_[k]) {
        busy_exponents_[k] = fit_exponents(p);
        busy_fitted_[k] = true;
    }
    exponent_ = busy_exponents_[k];
}

void groove_generator::use_family(int family)
{
    const int fitted = family_;
    family_ = family;
    if (family_ != fitted) {
        busy_fitted_.assign(busy_exponents_.size(), false);
        exponent_ = fit_exponents(0);
    }
}

double groove_generator::chance(groove_part part, int slot) const
{
    return chance_at(part, slot, exponent_[at(voice_of_part(part))]);
}

double groove_generator::chance_at(groove_part part, int slot, double exponent) const
{
    const density_voice voice = voice_of_part(part);
    const int d = density_[at(voice)];
    const int step = step_of(slot);
    const groove_family& family = table_.families[family_];
    // The backbone is the snare's accents', the toms' the first tom's, and it always strikes: so a
    // voice never plays fewer strikes as its density rises. Density 1 plays the style's, the
    // backbone its drummers share; above, the family's own.
    const std::uint16_t bones = d == 1 ? backbone_at_one(voice) : family.backbone[at(voice)];
    const bool backbone = part != groove_part::ghost && part != groove_part::tom2 && part != groove_part::floor_tom &&
                          ((bones >> step) & 1u) != 0;
    if (d == 0) return 0.0;
    if (backbone) return 1.0;
    if (d == 1) return 0.0;
    return std::pow(family.chance[at(part)][at(step)] / 255.0, exponent);
}

std::uint16_t groove_generator::backbone_at_one(density_voice voice) const
{
    // The quarter notes, a bit per sixteenth of the tables.
    constexpr std::uint16_t kQuarters = 0x1111;
    const groove_family& family = table_.families[family_];
    // A family that keeps no time plays none of the hands on the quarters.
    const auto keeper = family.time_keeper < 0 ? groove_part::kick : static_cast<groove_part>(family.time_keeper);
    switch (voice) {
    case density_voice::hat: return keeper == groove_part::hat ? kQuarters : 0;
    case density_voice::ride: return keeper == groove_part::ride ? kQuarters : 0;
    case density_voice::pedal: return keeper == groove_part::pedal ? kQuarters : family.backbone[at(voice)];
    default: return table_.backbone[at(voice)];
    }
}

double groove_generator::expected_strikes(density_voice voice) const
{
    return expected_strikes(voice, exponent_[at(voice)]);
}

double groove_generator::expected_strikes(density_voice voice, double exponent) const
{
    // The voice strikes a slot where any of its parts does, each at this exponent.
    double strikes = 0.0;
    for (int s = 0; s < slots(); ++s) {
        double silent = 1.0;
        for (int p = 0; p < kGrooveParts; ++p)
            if (voice_of_part(static_cast<groove_part>(p)) == voice)
                silent *= 1.0 - chance_at(static_cast<groove_part>(p), s, exponent);
        strikes += 1.0 - silent;
    }
    return strikes;
}

std::uint64_t groove_generator::draw_leaning(groove_part part, const groove_draw& draw, std::uint64_t toward,
                                             const step_bytes* lean, bool root) const
{
    std::uint64_t strikes = 0;
    for (int s = 0; s < slots(); ++s) {
        double c = chance(part, s);
        if (c <= 0.0) continue;
        if (lean != nullptr && c < 1.0) {
            // A two-state chain whose correlation with toward is k and whose long-run chance is c; two
            // draws about one toward, each correlating with it by k, correlate with each other by k^2.
            const double byte = (*lean)[at(step_of(s))] / 255.0;
            const double k = root ? std::sqrt(byte) : byte;
            c = ((toward >> s) & 1u) != 0 ? c + k * (1.0 - c) : c * (1.0 - k);
        }
        if (c >= 1.0 || uniform_of(draw()) < c) strikes |= std::uint64_t{1} << s;
    }
    return strikes;
}

std::uint64_t groove_generator::draw_part(groove_part part, const groove_draw& draw,
                                          std::optional<std::uint64_t> before) const
{
    return before ? draw_leaning(part, draw, *before, &table_.persistence[at(part)], false)
                  : draw_leaning(part, draw, 0, nullptr, false);
}

std::uint64_t groove_generator::vary_part(groove_part part, const groove_draw& draw, std::uint64_t home) const
{
    return draw_leaning(part, draw, home, &table_.recurrence[at(part)], true);
}

groove_measure groove_generator::next_home(const groove_measure* previous, const groove_draw& drums,
                                           const groove_draw* cymbals) const
{
    groove_measure m{};
    for (int p = 0; p < kGrooveParts; ++p) {
        const auto part = static_cast<groove_part>(p);
        const bool cymbal = is_cymbal_part(part);
        if (cymbal && cymbals == nullptr) continue;
        const groove_draw& draw = cymbal ? *cymbals : drums;
        // Every measure played varies this one, so it strikes as often as the density asks: drawn
        // again, up to kHomeTries times, until its strikes lie within kHomeSlack of the part's
        // expected strikes (or a fifth of them), else the nearest.
        double expected = 0.0;
        for (int s = 0; s < slots(); ++s) expected += chance(part, s);
        const double slack = std::max(kHomeSlack, 0.2 * expected);
        double best_miss = 1e9;
        for (int t = 0; t < kHomeTries; ++t) {
            const std::uint64_t drawn =
                previous != nullptr ? draw_part(part, draw, (*previous)[at(p)]) : draw_part(part, draw);
            const double miss = std::abs(std::popcount(drawn) - expected);
            if (miss < best_miss) {
                best_miss = miss;
                m[at(p)] = drawn;
            }
            if (miss <= slack) break;
        }
    }
    return m;
}

groove_measure groove_generator::next_measure(const groove_measure* home, const groove_measure* previous,
                                              const groove_draw& drums, const groove_draw* cymbals) const
{
    groove_measure m{};
    // The whole measure again (one draw from the run's generator), or part by part.
    if (previous != nullptr && uniform_of(drums()) < table_.keep_whole) {
        m = *previous;
        if (cymbals == nullptr) {
            for (int p = 0; p < kGrooveParts; ++p)
                if (is_cymbal_part(static_cast<groove_part>(p))) m[at(p)] = 0;
        } else {
            keep_time(m);
        }
        return m;
    }
    for (int p = 0; p < kGrooveParts; ++p) {
        const auto part = static_cast<groove_part>(p);
        const bool cymbal = is_cymbal_part(part);
        if (cymbal && cymbals == nullptr) continue;
        const groove_draw& draw = cymbal ? *cymbals : drums;
        if (previous != nullptr && uniform_of(draw()) < table_.keep[at(p)]) {
            m[at(p)] = (*previous)[at(p)];
            continue;
        }
        m[at(p)] = home != nullptr ? vary_part(part, draw, (*home)[at(p)]) : draw_part(part, draw);
    }
    if (cymbals != nullptr) keep_time(m);
    return m;
}

void groove_generator::keep_time(groove_measure& m) const
{
    std::uint64_t& hat = m[at(groove_part::hat)];
    std::uint64_t& ride = m[at(groove_part::ride)];
    if (table_.swing_percent > 50.0f) {
        for (std::uint64_t* hand : {&hat, &ride}) {
            for (int s = 1; s < slots(); ++s) {
                const std::uint64_t bit = std::uint64_t{1} << s;
                if ((*hand & bit) == 0 || step_of(s) % 4 != 3 || step_of(s - 1) % 4 != 2) continue;
                *hand = (*hand & ~bit) | (bit >> 1);
            }
        }
    }
    const int hats = density_[at(density_voice::hat)];
    const groove_family& family = table_.families[family_];
    if (hats <= 1 || family.time_keeper < 0) return;
    const int need = time_strikes();
    const auto keeps = [need](std::uint64_t bits) { return std::popcount(bits) >= need; };
    const auto keeper = static_cast<groove_part>(family.time_keeper);
    std::uint64_t& time = m[at(keeper)];
    if (!keeps(time)) time |= beats_;
    if (!keeps(time)) time |= eighths_;
    if (!family.keeps_both && keeps(hat) && keeps(ride)) {
        // The hand that keeps time is the time-keeper's; where the foot keeps it, the busier one.
        const bool rest_hat = keeper == groove_part::ride ||
                              (keeper == groove_part::pedal && std::popcount(ride) > std::popcount(hat));
        (rest_hat ? hat : ride) = 0;
    }
}

groove_feel::groove_feel(const style_table& table, int family) : table_(table), family_(table.families[family]) {}

void groove_feel::draw_levels(const groove_draw& drums, const groove_draw* cymbals)
{
    for (int p = 0; p < kGrooveParts; ++p) {
        const bool cymbal = is_cymbal_part(static_cast<groove_part>(p));
        if (cymbal && cymbals == nullptr) continue;
        level_[at(p)] = bounded_normal(cymbal ? *cymbals : drums);
    }
}

void groove_feel::next_slot(const groove_draw& draw)
{
    const double rho = table_.kit_drift;
    kit_ = rho * kit_ + std::sqrt(1.0 - rho * rho) * bounded_normal(draw);
}

int groove_feel::velocity(groove_part part, int step, const groove_draw& draw)
{
    return velocity_around(part, family_.velocity[at(part)][at(step)], family_.velocity_spread[at(part)][at(step)],
                           table_.velocity_drift[at(part)], table_.velocity_drift_share[at(part)], draw);
}

int groove_feel::velocity(groove_part part, int step, const groove_draw& draw, const fill_family& fill)
{
    return velocity_around(part, fill.velocity[at(part)][at(step)], fill.velocity_spread[at(part)][at(step)],
                           table_.fills->velocity_drift[at(part)], 1.0, draw);
}

int groove_feel::velocity_around(groove_part part, double mean, double spread, double rho, double share,
                                 const groove_draw& draw)
{
    double& z = velocity_drift_[at(part)];
    z = rho * z + std::sqrt(1.0 - rho * rho) * bounded_normal(draw);
    // A fill drifts on its own: no scatter of each strike's beside it, and no draw for one.
    double r = share < 1.0 ? std::sqrt(share) * z + std::sqrt(1.0 - share) * bounded_normal(draw) : z;
    if (held_) {
        const double c = table_.velocity_repeat[at(part)];
        r = c * *held_ + std::sqrt(1.0 - c * c) * z;
        held_.reset();
    }
    last_residual_ = r;
    const double level = table_.velocity_level[at(part)];
    const double v = mean + spread * (std::sqrt(level) * level_[at(part)] + std::sqrt(1.0 - level) * r);
    return std::clamp(static_cast<int>(std::lround(v)), 1, 127);
}

int groove_feel::crash_velocity(const groove_draw& draw) const
{
    const double v = table_.crash_velocity + table_.crash_velocity_spread * bounded_normal(draw);
    return std::clamp(static_cast<int>(std::lround(v)), 1, 127);
}

double groove_feel::crash_after_kick_ms(const groove_draw& draw) const
{
    return table_.crash_after_kick_ms + table_.crash_after_kick_spread_ms * bounded_normal(draw);
}

namespace {

int velocity_of(double mean) { return std::clamp(static_cast<int>(std::lround(mean)), 1, 127); }

}  // namespace

int groove_feel::mean_velocity(groove_part part, int step) const
{
    return velocity_of(family_.velocity[at(part)][at(step)]);
}

int groove_feel::mean_velocity(groove_part part, int step, const fill_family& fill) const
{
    return velocity_of(fill.velocity[at(part)][at(step)]);
}

int groove_feel::mean_crash_velocity() const { return velocity_of(table_.crash_velocity); }

double groove_feel::offset_ms(groove_part part, int step, const groove_draw& draw, bool in_fill)
{
    in_fill = in_fill && table_.fills != nullptr;
    const auto& offset = in_fill ? table_.fills->offset : table_.offset;
    const auto& spread = in_fill ? table_.fills->offset_spread : table_.offset_spread;
    const double rho = in_fill ? table_.fills->timing_drift[at(part)] : table_.part_drift[at(part)];
    double& z = timing_drift_[at(part)];
    z = rho * z + std::sqrt(1.0 - rho * rho) * bounded_normal(draw);
    const double share = table_.kit_drift_share;
    const double r = std::sqrt(share) * kit_ + std::sqrt(1.0 - share) * z;
    return (offset[at(part)][at(step)] + spread[at(part)][at(step)] * r) / 10.0;
}
