// The rows of the print-out, phrase then fill, as printout_vector prints each.
#include "patterns/score_printout.h"

#include "patterns/pattern.h"

namespace {

void line_break(std::ostream& out) { out << '\n' << std::flush; }

// Each row's label and its phrase's or its fill's slots.
void print_each(std::ostream& out, const std::vector<printed_row>& rows, pattern printed_row::*part)
{
    for (const printed_row& row : rows) {
        out << row.label;
        printout_vector(row.*part, out);
    }
}

}  // namespace

void print_rows(std::ostream& out, const score& composed)
{
    line_break(out);
    if (!composed.sections.empty()) {
        // A song: each section's title, then its first measures, an empty line after each.
        for (const printed_section& section : composed.sections) {
            out << section.title;
            line_break(out);
            print_each(out, section.rows, &printed_row::phrase);
            line_break(out);
        }
        line_break(out);
        out << "Building completed drum lines......" << std::flush;
        return;
    }
    print_each(out, composed.rows, &printed_row::phrase);
    line_break(out);
    out << "Fill data:";
    line_break(out);
    print_each(out, composed.rows, &printed_row::fill);
    line_break(out);
    line_break(out);
    out << "Building completed drum lines......" << std::flush;
}
