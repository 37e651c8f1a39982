// A styled run's lines: grooves from the generator, fills from the fill generator, and the feel of each strike.
#include "styles/styled_lines.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "patterns/cymbal_patterns.h"
#include "styles/fill_generator.h"
#include "styles/groove_generator.h"
#include "score/random_generator.h"
#include "score/track_plan.h"

namespace {

std::size_t at(auto e) { return static_cast<std::size_t>(e); }

bool strikes(std::uint64_t bits, int slot) { return ((bits >> slot) & 1u) != 0; }

std::size_t at(voice which) { return static_cast<std::size_t>(which); }

// The order a slot's strikes are played in, which is the order of their draws: the voices by
// their role, drums first, then the cymbals that keep time, the foot's and the crash, which lands
// with the kick; in the voice table's order within a role.
constexpr std::array<voice, kVoices> play_order()
{
    std::array<voice, kVoices> order{};
    std::size_t n = 0;
    for (const voice_role role : {voice_role::drum, voice_role::time_keeper, voice_role::foot, voice_role::crash})
        for (const voice_entry& v : kVoiceTable)
            if (v.role == role) order[n++] = v.which;
    return order;
}
constexpr std::array<voice, kVoices> kPlayOrder = play_order();

// A line being made: its strikes and, per slot, the part that played it.
struct line_in_making {
    pattern strikes;
    std::vector<std::uint8_t> part;

    explicit line_in_making(std::size_t slots) : strikes(slots, kRest), part(slots, 0) {}
    void set(std::size_t slot, char letter, std::uint8_t by)
    {
        strikes[slot] = letter;
        part[slot] = by;
    }
};

// Where a part's strikes go: its voice's line, and the letter they strike with.
struct part_place {
    voice line;
    char letter;
};

// The drums on their own lines, the cymbals on theirs or, where one is not played, on the other's.
std::array<part_place, kGrooveParts> part_places(bool hat, bool ride)
{
    const part_place on_hat{voice::hihat, kHatLetter};
    const part_place on_ride{voice::ride, kRideLetter};
    return {{
        {voice::bass, 'A'}, {voice::snare, 'E'}, {voice::snare, 'E'},
        hat ? on_hat : on_ride, ride ? on_ride : on_hat,
        {voice::pedal_hat, kPedalLetter}, {voice::tom1, 'B'}, {voice::tom2, 'C'}, {voice::floor_tom, 'D'},
    }};
}

// The track's lengths in slots, from the answers.
struct track_slots {
    std::size_t slots;         // track_length
    std::size_t all_slots;     // and the closing hit's, where the track has one
    std::size_t per_measure;
    std::size_t measures;      // of a phrase
    std::size_t phrase_reps;   // the phrases of a block but its first
    std::size_t phrase_slots;
    std::size_t block_slots;   // the phrases before the fill and the fill's
};

track_slots slots_of(const track_plan& plan)
{
    track_slots t{};
    t.slots = at(plan.answers.track_length);
    t.all_slots = t.slots + (plan.loop ? 0 : 1);
    t.per_measure = at(plan.measure.slots_per_measure());
    t.measures = at(plan.answers.measures);
    t.phrase_reps = at(plan.answers.phrase_reps);
    t.phrase_slots = t.measures * t.per_measure;
    t.block_slots = t.phrase_slots * (t.phrase_reps + 1);
    return t;
}

// The groove generator at the answers' densities, in the family the track grooves in (the first draw).
groove_generator groove_in_family(const track_plan& plan, const groove_draw& drums)
{
    const track_answers& a = plan.answers;
    groove_generator groove(*plan.style, plan.measure,
                            {a.kick_density, a.snare_density, a.hats_density, a.toms_density});
    groove.choose_family(drums);
    return groove;
}

// The lines of a styled run, laid in the order the header gives the draws; make hands them over, once.
class styled_track {
public:
    styled_track(const track_plan& plan, std::mt19937& cymbal_draws);
    styled_track(const styled_track&) = delete;
    styled_track& operator=(const styled_track&) = delete;

    styled_lines make();
    styled_lines make_song(std::span<const song_groove> grooves, std::span<const song_measure> measures);

private:
    int step_at(std::size_t slot) const;
    char letter_at(std::size_t part, std::size_t slot) const;
    std::uint64_t lay(const groove_measure& m, std::size_t start, std::size_t from, const groove_measure* held = nullptr,
                      std::uint64_t held_open = 0);
    void drift_busyness(groove_generator& groove);
    void lay_grooves(std::size_t block, std::optional<groove_measure>& last, std::uint64_t& open);
    bool breaks_into_fill(std::size_t block, std::size_t k);
    void lay_fill(std::size_t block);
    void lay_fill_at(const fill_generator& fills, std::size_t last_measure, std::size_t landing,
                     const song_measure* asked = nullptr);
    void shape(groove_measure& m, const song_measure& asked);
    int busier_family() const;
    void lay_crash(std::size_t slot);
    bool silent() const;
    void lay_kick(std::size_t slot);
    void lay_closing_hit();
    void lay_crashes();
    pattern phrase_at(std::size_t from, voice line) const;
    void print(styled_lines& out) const;
    std::int16_t frames_of(double ms) const;
    void play_strike(groove_feel& feel, voice line, std::size_t slot, styled_lines& out);
    void play(styled_lines& out);

    const style_table& table_;
    const double frames_per_ms_;  // at the plan's sample rate: 44.1 at 44100 frames a second
    const track_plan& plan_;
    const bool closing_hit_;
    const track_slots size_;
    const groove_draw drums_;
    const groove_draw cymbal_draw_;
    const groove_draw* const cymbals_drawn_;  // none without cymbals: their parts stay silent
    groove_generator groove_;
    const groove_family& family_;
    const fill_generator fills_;         // each block's own
    const fill_generator inside_fills_;  // those a measure inside a block breaks into
    const std::array<part_place, kGrooveParts> places_;
    std::vector<line_in_making> lines_;
    // The fill a slot plays, where it plays one: its strikes sound from the fill's tables.
    std::vector<const fill_family*> fill_at_;
    // The letter every hi-hat strike laid takes (a song's open time, a count's closed), drawing
    // nothing; 0: as the style opens it.
    char hat_letter_ = 0;
    // The slots where the kick lands after a fill: it sounds no softer than the style's landings.
    std::vector<bool> landing_;
    // The downbeats that follow a fill (and each block's first): the crash lands there as often as the
    // style's drummers crash after a fill.
    std::vector<bool> after_fill_;
    // The first slot of each fill, in the track's order.
    std::vector<std::size_t> fill_starts_;
    // The track's own groove, a measure for each of its phrase's, each drawn when first played.
    std::vector<std::optional<groove_measure>> home_;
    // The drift of the measures' busyness, in spreads of the style's; none before the first measure.
    std::optional<double> busyness_;
    // Per line and place in the measure, how many spreads about its level the last groove strike's
    // velocity lay there: the strike a measure later at the same place repeats it as the style's
    // drummers do. A measure's worth, not the track's, so that memory stays flat with its length.
    std::vector<std::vector<double>> residuals_;
};

styled_track::styled_track(const track_plan& plan, std::mt19937& cymbal_draws)
    : table_(*plan.style),
      frames_per_ms_(plan.sample_rate / 1000.0),
      plan_(plan),
      closing_hit_(!plan.loop),
      size_(slots_of(plan)),
      drums_([] { return static_cast<std::uint32_t>(run_rand()); }),
      cymbal_draw_([&cymbal_draws] { return static_cast<std::uint32_t>(cymbal_draws() >> 1); }),
      cymbals_drawn_(plan.cymbals ? &cymbal_draw_ : nullptr),
      groove_(groove_in_family(plan, drums_)),
      family_(table_.families[groove_.family()]),
      fills_(table_, plan.measure, plan.answers.toms_density),
      inside_fills_(table_, plan.measure, plan.answers.toms_density, fill_generator::kind::inside),
      places_(part_places(plan.plays(voice::hihat), plan.plays(voice::ride))),
      lines_(kVoices, line_in_making(size_.all_slots)),
      fill_at_(size_.all_slots, nullptr),
      home_(std::max<std::size_t>(size_.measures, 1)),
      landing_(size_.all_slots, false),
      after_fill_(size_.all_slots, false)
{
}

int styled_track::step_at(std::size_t slot) const
{
    const int s = static_cast<int>(slot % size_.per_measure);
    return fill_at_[slot] != nullptr ? fills_.step_of(s) : groove_.step_of(s);
}

// The hi-hat's strikes open with the style's chance at their sixteenth: a draw of the cymbals'.
char styled_track::letter_at(std::size_t part, std::size_t slot) const
{
    const char letter = places_[part].letter;
    if (letter != kHatLetter || part != at(groove_part::hat)) return letter;
    if (hat_letter_ != 0) return hat_letter_;
    const int open = family_.open_chance[at(step_at(slot))];
    return open > 0 && uniform_of(cymbal_draw_()) < open / 255.0 ? kOpenStrike : letter;
}

// Lays a measure's strikes from slot `from` of it on, the measure starting at `start`. Part order:
// a strike of a later part on the same line and slot (a ghost under an accent) leaves the earlier's
// in place. The hi-hat holds its open places: where the measure held before struck the hi-hat at a
// slot, it opens there again as often as the style's drummers' does after opening there
// (held_open), or after a closed strike, a draw of the cymbals'. Gives where the hi-hat opened.
std::uint64_t styled_track::lay(const groove_measure& m, std::size_t start, std::size_t from,
                                const groove_measure* held, std::uint64_t held_open)
{
    const std::size_t hat = at(groove_part::hat);
    std::uint64_t opened = 0;
    for (std::size_t s = from; s < size_.per_measure; ++s) {
        for (std::size_t p = 0; p < kGrooveParts; ++p) {
            if (!strikes(m[p], static_cast<int>(s))) continue;
            line_in_making& line = lines_[at(places_[p].line)];
            if (line.strikes[start + s] != kRest) continue;
            const bool kept = p == hat && held != nullptr && strikes((*held)[hat], static_cast<int>(s)) &&
                              places_[p].letter == kHatLetter;
            const double opens = strikes(held_open, static_cast<int>(s)) ? table_.open_again : table_.open_anew;
            const char letter = kept ? (uniform_of(cymbal_draw_()) < opens ? kOpenStrike : kHatLetter)
                                     : letter_at(p, start + s);
            if (p == hat && letter == kOpenStrike) opened |= std::uint64_t{1} << s;
            line.set(start + s, letter, static_cast<std::uint8_t>(p));
        }
    }
    return opened;
}

void styled_track::lay_kick(std::size_t slot)
{
    lines_[at(voice::bass)].set(slot, 'A', static_cast<std::uint8_t>(groove_part::kick));
    landing_[slot] = true;
}

// The busyness drifts on by a measure, as the style's drummers' does: three draws, the first
// measure's from the drift's whole spread.
void styled_track::drift_busyness(groove_generator& groove)
{
    const double rho = table_.busyness_drift;
    const double z = bounded_normal(drums_);
    busyness_ = busyness_ ? rho * *busyness_ + std::sqrt(1.0 - rho * rho) * z : z;
    groove.set_busyness(table_.busyness_spread * *busyness_);
}

// Whether measure k of a block breaks into a fill of its own, as the style's drummers do in the
// course of a groove: one draw of the run's generator, where the toms' density plays fills rather
// than a pickup (the drummers' fills, 3 tom strikes or more, take a beat at the least) and the
// measure neither follows a fill nor leads into the block's (the measure before the last, and the last).
bool styled_track::breaks_into_fill(std::size_t block, std::size_t k)
{
    const std::size_t in_block = (size_.phrase_reps + 1) * size_.measures;
    if (inside_fills_.length() == 0 || plan_.answers.toms_density <= kPickupDensity || k + 2 >= in_block)
        return false;
    const std::size_t start = block + k * size_.per_measure;
    if (start >= size_.per_measure && fill_at_[start - 1] != nullptr) return false;
    return uniform_of(drums_()) < table_.fill_within;
}

// A block's grooves, measure by measure, each a variation of the track's own groove's measure at
// its place in the phrase (drawn when first played, each following on from the one before it), or
// the one before it (last) again whole, as a drummer varies a groove of their own through the
// phrases and the fills and comes back to it; the fill block's phrase too. The hi-hat keeps its
// open places from measure to measure (open). Now and then a measure ends in a fill, as the
// style's drummers' do; the groove goes on after it.
void styled_track::lay_grooves(std::size_t block, std::optional<groove_measure>& last, std::uint64_t& open)
{
    after_fill_[block] = true;
    for (std::size_t k = 0; k < (size_.phrase_reps + 1) * size_.measures; ++k) {
        drift_busyness(groove_);
        const std::size_t j = k % size_.measures;
        if (!home_[j]) home_[j] = groove_.next_home(j > 0 ? &*home_[j - 1] : nullptr, drums_, cymbals_drawn_);
        const groove_measure m = groove_.next_measure(&*home_[j], last ? &*last : nullptr, drums_, cymbals_drawn_);
        open = lay(m, block + k * size_.per_measure, 0, last ? &*last : nullptr, open);
        last = m;
        const std::size_t start = block + k * size_.per_measure;
        if (breaks_into_fill(block, k)) lay_fill_at(inside_fills_, start, start + size_.per_measure);
    }
}

// The fill, over the last slots of the block's last measure in place of the groove, and the kick
// under the crash on the downbeat it leads into: the next block's, the closing hit's, or in a loop
// the first.
void styled_track::lay_fill(std::size_t block)
{
    const std::size_t next = block + size_.block_slots;
    lay_fill_at(fills_, next - size_.per_measure, next < size_.all_slots ? next : 0);
}

// A fill over the last slots of the measure at last_measure, and the kick landing after it, on a
// downbeat that follows a fill; in a song, of the parts and on the time its measure asks for.
void styled_track::lay_fill_at(const fill_generator& fills, std::size_t last_measure, std::size_t landing,
                               const song_measure* asked)
{
    if (fills.length() == 0) return;
    drawn_fill fill = fills.draw(drums_, cymbals_drawn_);
    if (asked != nullptr) shape(fill.strikes, *asked);
    const auto from = at(fills.first_slot());
    fill_starts_.push_back(last_measure + from);
    for (std::size_t s = from; s < size_.per_measure; ++s) {
        fill_at_[last_measure + s] = fill.family;
        for (const voice_entry& v : kVoiceTable)
            if (v.role != voice_role::crash) lines_[at(v.which)].set(last_measure + s, kRest, 0);
    }
    lay(fill.strikes, last_measure, from);
    lay_kick(landing);
    after_fill_[landing] = true;
}

// The track ends on the kick one slot past its lines, the downbeat after the last fill: the
// fill lays it where there is one, and at the kick's density 0 there is no other.
void styled_track::lay_closing_hit()
{
    if (closing_hit_ && plan_.answers.kick_density > 0) lay_kick(size_.slots);
}

// The crashes, on downbeats where the kick strikes, as often as the style's drummers crash there:
// a block's first (the track's first, and each after a fill) with their share after a fill, the
// others with their share elsewhere, a draw of the cymbals' each in turn; and always on the
// closing hit, with the kick where its density or a fill lays one. The hands are off the hi-hat
// and the ride where the crash strikes. None in a track whose every density is 0, which plays
// nothing.
void styled_track::lay_crashes()
{
    if (!plan_.cymbals || silent()) return;
    for (std::size_t start = 0; start < size_.all_slots; start += size_.per_measure) {
        if (fill_at_[start] != nullptr) continue;
        if (!(closing_hit_ && start == size_.slots)) {
            if (lines_[at(voice::bass)].strikes[start] == kRest) continue;
            const double share = after_fill_[start] ? table_.crash_after_fill : table_.crash_on_downbeat;
            if (uniform_of(cymbal_draw_()) >= share) continue;
        }
        lay_crash(start);
    }
}

// Every density 0: the track plays nothing, no crash either.
bool styled_track::silent() const
{
    const track_answers& a = plan_.answers;
    return a.kick_density == 0 && a.snare_density == 0 && a.toms_density == 0 && a.hats_density == 0;
}

void styled_track::lay_crash(std::size_t slot)
{
    lines_[at(voice::crash)].strikes[slot] = kCrashLetter;
    lines_[at(voice::hihat)].strikes[slot] = lines_[at(voice::ride)].strikes[slot] = kRest;
}

pattern styled_track::phrase_at(std::size_t from, voice line) const
{
    const pattern& l = lines_[at(line)].strikes;
    return pattern(l.begin() + static_cast<long>(from), l.begin() + static_cast<long>(from + size_.phrase_slots));
}

// What is printed: the first phrase, and the first block's last phrase as it plays, fill and all;
// the drums' rows, then the played cymbals' that keep time and the foot's.
void styled_track::print(styled_lines& out) const
{
    const std::size_t fill_phrase = std::min(size_.block_slots, size_.slots) - size_.phrase_slots;
    for (const voice_entry& v : kVoiceTable) {
        const bool printed = v.role == voice_role::drum ||
                             (plan_.cymbals && v.role != voice_role::crash && plan_.plays(v.which));
        if (printed) out.rows.push_back({v.print_label, phrase_at(0, v.which), phrase_at(fill_phrase, v.which)});
    }
}

std::int16_t styled_track::frames_of(double ms) const
{
    return static_cast<std::int16_t>(std::clamp(std::lround(ms * frames_per_ms_), -32000L, 32000L));
}

// How one strike is played: the drums' from the run's generator, the cymbals' from theirs. The
// crash lands with the kick under it.
void styled_track::play_strike(groove_feel& feel, voice line, std::size_t slot, styled_lines& out)
{
    const voice_role role = voice_of(line).role;
    const groove_draw& draw = role == voice_role::drum ? drums_ : cymbal_draw_;
    styled_line& made = out.lines[at(line)];
    if (role == voice_role::crash) {
        // With the kick under it, a hand's few milliseconds about the foot as the style's drummers land.
        const double kick_ms = out.of(voice::bass).offsets[slot] / frames_per_ms_;
        made.offsets[slot] = frames_of(kick_ms + feel.crash_after_kick_ms(draw));
        made.velocities[slot] = static_cast<std::uint8_t>(std::max<int>(feel.crash_velocity(draw), table_.landing_floor));
        made.means[slot] = static_cast<std::uint8_t>(std::max<int>(feel.mean_crash_velocity(), table_.landing_floor));
        made.floors[slot] = table_.landing_floor;
        return;
    }
    const auto part = static_cast<groove_part>(lines_[at(line)].part[slot]);
    const int step = step_at(slot);
    const fill_family* fill = fill_at_[slot];
    // A groove strike where the same part struck a measure before, in the groove, repeats its dynamics.
    const std::size_t before = slot - size_.per_measure;
    const line_in_making& made_line = lines_[at(line)];
    if (fill == nullptr && !landing_[slot] && slot >= size_.per_measure && fill_at_[before] == nullptr &&
        made_line.strikes[before] != kRest && made_line.part[before] == made_line.part[slot] && !landing_[before])
        feel.hold(residuals_[at(line)][before % size_.per_measure]);
    const int velocity = fill != nullptr ? feel.velocity(part, step, draw, *fill) : feel.velocity(part, step, draw);
    residuals_[at(line)][slot % size_.per_measure] = feel.last_residual();
    // No softer than the style's drummers strike the part, nor a landing than their downbeat crashes.
    const int floor = std::max<int>(1, landing_[slot] ? std::max(table_.velocity_floor[at(part)], table_.landing_floor)
                                                      : table_.velocity_floor[at(part)]);
    const int mean = fill != nullptr ? feel.mean_velocity(part, step, *fill) : feel.mean_velocity(part, step);
    made.velocities[slot] = static_cast<std::uint8_t>(std::clamp(velocity, floor, 127));
    made.means[slot] = static_cast<std::uint8_t>(std::clamp(mean, floor, 127));
    made.floors[slot] = static_cast<std::uint8_t>(floor);
    made.offsets[slot] = frames_of(feel.offset_ms(part, step, draw, fill != nullptr));
}

// How each strike is played, slot by slot: the kit's drift, then every line's strike there in play order.
void styled_track::play(styled_lines& out)
{
    groove_feel feel(table_, groove_.family());
    feel.draw_levels(drums_, cymbals_drawn_);
    residuals_.assign(kVoices, std::vector<double>(size_.per_measure, 0.0));
    for (styled_line& line : out.lines) {
        line.velocities.assign(size_.all_slots, 0);
        line.offsets.assign(size_.all_slots, 0);
        line.means.assign(size_.all_slots, 0);
        line.floors.assign(size_.all_slots, 0);
    }
    for (std::size_t i = 0; i < size_.all_slots; ++i) {
        feel.next_slot(drums_);
        for (const voice v : kPlayOrder)
            if (lines_[at(v)].strikes[i] != kRest) play_strike(feel, v, i, out);
    }
    for (std::size_t k = 0; k < kVoices; ++k) out.lines[k].strikes = std::move(lines_[k].strikes);
}

// Grooves and fills block by block, the closing hit, the crashes; then what is printed and how
// each strike is played.
styled_lines styled_track::make()
{
    std::optional<groove_measure> last;
    std::uint64_t open = 0;
    for (std::size_t block = 0; block < size_.slots; block += size_.block_slots) {
        lay_grooves(block, last, open);
        lay_fill(block);
    }
    lay_closing_hit();
    lay_crashes();
    styled_lines out;
    out.fill_slots = at(fills_.length());
    out.fill_starts = fill_starts_;
    print(out);
    play(out);
    return out;
}

constexpr std::size_t kMedian = kCountPercentiles / 2;

// How busy a family's measures are: the median strikes of the kick and the snare, where a lift is
// heard (a song's time may move to another cymbal).
double busyness(const groove_family& family)
{
    double strikes = 0.0;
    for (const density_voice v : {density_voice::kick, density_voice::snare})
        strikes += family.count_percentiles[at(v)][kMedian];
    return strikes;
}

// A family busier than the song's, weighted by the families' shares (one draw of the run's
// generator); the song's own where none is busier. A family that grooves on the toms is another
// feel, not a lift: one whose toms strike more than once more a measure than the song's is left out.
int styled_track::busier_family() const
{
    const double u = uniform_of(drums_());
    const double own = busyness(family_);
    const double own_toms = family_.count_percentiles[at(density_voice::toms)][kMedian];
    const auto lifts = [&](const groove_family& f) {
        return busyness(f) > own && f.count_percentiles[at(density_voice::toms)][kMedian] <= own_toms + 1.0;
    };
    double total = 0.0;
    for (int f = 0; f < table_.family_count; ++f)
        if (lifts(table_.families[f])) total += table_.families[f].weight;
    if (total <= 0.0) return groove_.family();
    double sum = 0.0;
    int chosen = groove_.family();
    for (int f = 0; f < table_.family_count; ++f) {
        if (!lifts(table_.families[f])) continue;
        chosen = f;
        sum += table_.families[f].weight / total;
        if (u < sum) break;
    }
    return chosen;
}

// A song's measure as asked: only its parts, its hands' time on the cymbal it names (the ride's
// on the open hi-hat where the kit has no ride), the hi-hat's letter as that time strikes it.
void styled_track::shape(groove_measure& m, const song_measure& asked)
{
    for (std::size_t p = 0; p < kGrooveParts; ++p)
        if (((asked.parts >> p) & 1u) == 0) m[p] = 0;
    const section_time time =
        asked.time == section_time::ride && !plan_.plays(voice::ride) ? section_time::open_hat : asked.time;
    std::uint64_t& hat = m[at(groove_part::hat)];
    std::uint64_t& ride = m[at(groove_part::ride)];
    if (time == section_time::ride) {
        ride |= hat;
        hat = 0;
    } else if (time == section_time::hat) {
        hat |= ride;
        ride = 0;
    } else if (time == section_time::open_hat) {
        // An open hi-hat rings to the next strike: drummers open it on the eighths, not between.
        std::uint64_t eighths = 0;
        for (int s = 0; s < groove_.slots(); ++s)
            if (groove_.step_of(s) % 2 == 0) eighths |= std::uint64_t{1} << s;
        hat = (hat | ride) & eighths;
        ride = 0;
    }
    hat_letter_ = time == section_time::open_hat ? kOpenStrike : 0;
}

// A song's measures as asked, then the closing hit and the crashes, then how each strike is played.
styled_lines styled_track::make_song(std::span<const song_groove> grooves, std::span<const song_measure> measures)
{
    std::vector<groove_generator> made;
    made.reserve(grooves.size());
    for (const song_groove& g : grooves) {
        made.emplace_back(table_, plan_.measure, g.densities);
        made.back().use_family(g.busier ? busier_family() : groove_.family());
    }
    const std::size_t count_part = at(plan_.plays(voice::hihat) ? groove_part::hat : groove_part::pedal);
    std::vector<std::optional<groove_measure>> last(made.size());
    std::vector<std::uint64_t> open(made.size(), 0);
    // The groove measure played last, and its groove: a groove first played follows on from it.
    std::optional<groove_measure> played;
    int played_groove = -1;
    std::vector<std::optional<groove_measure>> home(made.size());
    for (std::size_t k = 0; k < measures.size(); ++k) {
        const song_measure& asked = measures[k];
        const std::size_t start = k * size_.per_measure;
        if (asked.count != 0) {
            groove_measure count{};
            count[count_part] = asked.count;
            hat_letter_ = kHatLetter;
            lay(count, start, 0);
            continue;
        }
        // Each groove drifts and plays variations of a measure of its own, its hi-hat opening where it
        // opened in its last measure, as the style's do through a track; a section's own time (an open
        // hi-hat's eighths, say) is laid as it asks. A drummer carries the groove across a change of
        // section into a groove not played before: its measure follows on from the measure just played.
        // A section that returns to a groove returns to its measure.
        std::optional<groove_measure>& before = last[at(asked.groove)];
        groove_generator& groove = made[at(asked.groove)];
        drift_busyness(groove);
        std::optional<groove_measure>& own = home[at(asked.groove)];
        if (!own) own = groove.next_home(played ? &*played : nullptr, drums_, cymbals_drawn_);
        const bool same = played_groove == asked.groove;
        groove_measure m = groove.next_measure(&*own, same ? &*played : nullptr, drums_, cymbals_drawn_);
        const groove_measure drawn = m;
        played = drawn;
        played_groove = asked.groove;
        shape(m, asked);
        const bool held = before && hat_letter_ == 0;
        open[at(asked.groove)] = lay(m, start, 0, held ? &*before : nullptr, open[at(asked.groove)]);
        before = drawn;
        if (asked.fill > 0)
            lay_fill_at(fill_generator(table_, plan_.measure, asked.fill), start, start + size_.per_measure, &asked);
    }
    hat_letter_ = 0;
    lay_closing_hit();
    // The song's densities are its sections', not the answers': it ends on the crash unless it
    // plays nothing at all, no groove and no fill.
    const bool plays = std::any_of(grooves.begin(), grooves.end(),
                                   [](const song_groove& g) {
                                       const groove_densities& d = g.densities;
                                       return d.kick > 0 || d.snare > 0 || d.hats > 0 || d.toms > 0;
                                   }) ||
                       std::any_of(measures.begin(), measures.end(), [](const song_measure& m) { return m.fill > 0; });
    for (std::size_t k = 0; k < measures.size(); ++k)
        if (measures[k].crash) lay_crash(k * size_.per_measure);
    if (closing_hit_ && plays) lay_crash(size_.slots);
    styled_lines out;
    out.fill_starts = fill_starts_;
    play(out);
    return out;
}

}  // namespace

styled_lines make_song_lines(const track_plan& plan, std::span<const song_groove> grooves,
                             std::span<const song_measure> measures, std::mt19937& cymbal_draws)
{
    return styled_track(plan, cymbal_draws).make_song(grooves, measures);
}

styled_lines make_styled_lines(const track_plan& plan, std::mt19937& cymbal_draws)
{
    return styled_track(plan, cymbal_draws).make();
}
