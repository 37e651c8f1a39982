// Finding a cymbal's row.
#include "kit_tool/synth/cymbal_rows.h"

#include <stdexcept>

const cymbal_row& cymbal_row_of(drum which)
{
    // Matches by the row's own drum, not its position, so rows may be reordered freely.
    for (const cymbal_row& row : kCymbalRows)
        if (row.which == which) return row;
    throw std::invalid_argument("cymbal_row_of: not a cymbal");
}
