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
