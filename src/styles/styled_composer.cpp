// A styled run's lines laid onto frames, and the rows it prints.
#include "styles/styled_composer.h"

#include "score/strike_placement.h"
#include "styles/styled_lines.h"

score compose_styled(const track_plan& plan, std::mt19937& cymbal_draws)
{
    return placed_score(plan, make_styled_lines(plan, cymbal_draws));
}

score placed_score(const track_plan& plan, styled_lines&& styled)
{
    score made;
    made.frames = plan.timing.track_frames;
    made.rows = std::move(styled.rows);
    for (const voice which : plan.voices) {
        const styled_line& line = styled.of(which);
        // Offsets take the jitter's place and velocities the variant's, each as far from its place
        // and its mean as the plan's humanize amount says: nothing is drawn.
        made.of(which) = place_strikes(line.strikes, plan,
                                       {&line.velocities, &line.offsets, &line.means, plan.humanize, &line.floors},
                                       [] { return 0u; });
    }
    return made;
}
