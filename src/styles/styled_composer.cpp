// A styled run's lines laid onto frames, and the rows it prints.
#include "styles/styled_composer.h"

#include "score/strike_placement.h"
#include "styles/styled_lines.h"

score compose_styled(const track_plan& plan, std::mt19937& cymbal_draws)
{
    styled_lines styled = make_styled_lines(plan, cymbal_draws);

    score made;
    made.frames = plan.timing.track_frames;
    made.rows = std::move(styled.rows);
    for (const voice which : plan.voices) {
        const styled_line& line = styled.of(which);
        made.of(which) = place_strikes(line.strikes, plan.timing, plan.slots_per_quarter(), plan.swing,
                                       {&line.velocities, &line.offsets}, plan.answers.track_length,
                                       [] { return 0u; });
    }
    return made;
}
