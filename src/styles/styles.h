// Styles: random thinning, or a genre's grooves learned from human drumming, found by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "styles/style_tables.h"

// A style: random (no table) or a learned one.
struct style {
    const style_table* table = nullptr;
    bool learned() const { return table != nullptr; }
    bool operator==(const style&) const = default;
};
inline constexpr style kRandomStyle{};

// The style of that name ("rock", "random"), whatever its case ("Rock"); nothing for any other text.
std::optional<style> parse_style(std::string_view name);

// "random, rock, halftime, ...": every style, random first.
std::string style_names();

// The name of a style.
std::string_view style_name(style which);

// The swing a style plays when --swing is not given; nothing for straight eighths.
std::optional<double> style_swing(style which);

// "rock 50 to 200, halftime 140, ...": the tempos each learned style's drummers played at, in beats a minute.
std::string style_tempos();

// A note for a tempo outside the ones the style's drummers played at: "rock's drummers played from 50 to
// 200 beats a minute; 230 is outside that, and the grooves may not sound as theirs do." Empty within them.
std::string tempo_note(const style_table& table, int bpm);
