// A styled run's lines laid onto frames, and the rows it prints.
#include "styles/styled_composer.h"

#include "score/strike_placement.h"
#include "styles/styled_lines.h"

score compose_styled(const track_plan& plan, std::mt19937& cymbal_draws)
{
    styled_lines styled = make_styled_lines(plan, cymbal_draws);

    score made;
    made.frames = plan.timing.track_frames;
    for (int k = 0; k < kDrumVoices; ++k) {
        const auto which = static_cast<voice>(k);
        made.rows.push_back({voice_of(which).print_label, std::move(styled.printed.phrase.of(which)),
                             std::move(styled.printed.fill.of(which))});
    }
    std::size_t row = 0;
    // The cymbals' rows: those that keep time, then the foot's; the crash is not printed.
    for (const voice v : plan.voices) {
        if (!is_cymbal(v) || voice_of(v).role == voice_role::crash) continue;
        auto& [phrase, fill] = styled.printed_cymbals[row++];
        made.rows.push_back({voice_of(v).print_label, std::move(phrase), std::move(fill)});
    }

    const auto place = [&](voice which, const styled_line& line) {
        made.of(which) = place_strikes(line.strikes, plan.timing, plan.slots_per_quarter(), plan.swing,
                                       {&line.velocities, &line.offsets}, plan.answers.track_length,
                                       [] { return 0u; });
    };
    for (int k = 0; k < kDrumVoices; ++k) place(static_cast<voice>(k), styled.drums[static_cast<std::size_t>(k)]);
    if (plan.plays(voice::hihat)) place(voice::hihat, styled.hat);
    if (plan.plays(voice::ride)) place(voice::ride, styled.ride);
    if (plan.plays(voice::pedal_hat)) place(voice::pedal_hat, styled.pedal);
    if (plan.plays(voice::crash)) place(voice::crash, styled.crash);
    return made;
}
