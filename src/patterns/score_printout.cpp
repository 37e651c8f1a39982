// The rows of the print-out, phrase then fill, as printout_vector prints each.
#include "patterns/score_printout.h"

#include "patterns/pattern.h"

namespace {

void line_break(std::ostream& out) { out << '\n' << std::flush; }

}  // namespace

void print_rows(std::ostream& out, const score& composed)
{
    line_break(out);
    if (!composed.sections.empty()) {
        // A song: each section's title, then its first measures, an empty line after each.
        for (const printed_section& section : composed.sections) {
            out << section.title;
            line_break(out);
            for (const printed_row& row : section.rows) {
                out << row.label;
                printout_vector(row.phrase, out);
            }
            line_break(out);
        }
        line_break(out);
        out << "Building completed drum lines......" << std::flush;
        return;
    }
    for (const printed_row& row : composed.rows) {
        out << row.label;
        printout_vector(row.phrase, out);
    }
    line_break(out);
    out << "Fill data:";
    line_break(out);
    for (const printed_row& row : composed.rows) {
        out << row.label;
        printout_vector(row.fill, out);
    }
    line_break(out);
    line_break(out);
    out << "Building completed drum lines......" << std::flush;
}
