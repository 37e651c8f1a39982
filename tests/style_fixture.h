// A style of one groove family and one fill family, silent until a test gives it strikes, for
// tests that need to know which part put a strike where.
#pragma once

#include <cstddef>

#include "styles/style_tables.h"

namespace test_support {

// Every part silent at every density, no backbone and no time-keeper, nothing kept from measure
// to measure, every velocity 64 without spread or drift, no swing or offsets, a crash after every
// fill where the kick lands and on no other downbeat; fills of the whole measure (spans and
// lengths of 16 sixteenths, a block's own and inside a groove) that play nothing, keep nothing of
// the groove and are not scaled. The table points into the fixture, which
// therefore stays where it was made.
struct style_fixture {
    groove_family family{};
    fill_family fill{};
    fill_tables fills{};
    style_table table{};

    style_fixture();
    style_fixture(const style_fixture&) = delete;
    style_fixture& operator=(const style_fixture&) = delete;

    // Where a part of the grooves, or of the fills, strikes at every sixteenth of the tables
    // (a chance of 255 in 255ths, present in every fill).
    void groove_everywhere(groove_part part);
    void fill_everywhere(groove_part part);
};

inline std::size_t at(groove_part part) { return static_cast<std::size_t>(part); }

}  // namespace test_support
