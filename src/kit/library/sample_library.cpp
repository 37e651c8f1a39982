// How an instrument is shown in lists and reports.
#include "kit/library/sample_library.h"

std::string instrument_label(const library_instrument& instrument)
{
    if (!instrument.key) return instrument.name;
    return "key " + std::to_string(*instrument.key) + " (" + instrument.name + ")";
}
