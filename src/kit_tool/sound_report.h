// What a listener hears of a drum hit, in a few numbers that can be set side by side with
// recorded kits: how the level falls, how long each octave rings, how much hiss is left
// late, and how bright the body is.
#pragma once

#include <array>
#include <filesystem>
#include <limits>
#include <ostream>
#include <span>
#include <vector>

// When the levels are taken, in seconds after the strike.
inline constexpr std::array<double, 5> kReportLevelSeconds = {0.1, 0.2, 0.3, 0.5, 0.8};
// The centres of the octave bands whose ring-out is timed.
inline constexpr std::array<double, 7> kReportBandHz = {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0};
// Every level in the report is floored here, so that digital silence prints as a number.
inline constexpr double kReportFloorDb = -150.0;
// A level taken after the file has ended: quieter than any level.
inline constexpr double kReportEndedDb = -std::numeric_limits<double>::infinity();

struct sound_descriptors {
    // The level (RMS over 20 ms centred on the time) against the peak magnitude, in dB;
    // kReportEndedDb once the file has ended. A sine's RMS is 3 dB under its peak.
    std::array<double, kReportLevelSeconds.size()> level_db{};
    // Seconds from an octave band's loudest 10 ms until it stays 40 dB under it; negative
    // when the hit ends before the band has fallen that far.
    std::array<double, kReportBandHz.size()> fall_40db_seconds{};
    // The energy above 2 kHz from 0.2 to 0.4 s against the whole band's energy in the first
    // 50 ms, in dB: the hiss and ring left after the attack.
    double late_highs_db = kReportFloorDb;
    // The power-weighted mean frequency from 50 to 500 ms, in Hz; 0 when that span is silent.
    double centroid_hz = 0.0;
};

// Takes the mid channel, (left + right) / 2; the strike is the first frame within 20 dB of
// the peak, and every time counts from there.
sound_descriptors describe_sound(std::span<const float> left, std::span<const float> right, int sample_rate);

// One row per kit file in folder, the drums' in drumdice's load order, then the cymbals' where
// the kit has any of a cymbal's files, with the descriptors above; a missing or empty file
// gets a row that says so.
void print_sound_report(const std::filesystem::path& folder, std::ostream& out);
