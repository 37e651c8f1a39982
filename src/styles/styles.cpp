// Styles by name: random, and every learned table.
#include "styles/styles.h"

#include "text/ascii_case.h"

std::optional<style> parse_style(std::string_view typed)
{
    // The names are lower case: "Rock" and "ROCK" name rock too.
    const std::string name = ascii_lower(typed);
    if (name == "random") return kRandomStyle;
    for (const style_table& t : style_tables())
        if (name == t.name) return style{&t};
    return std::nullopt;
}

std::string style_names()
{
    std::string names = "random";
    for (const style_table& t : style_tables()) names += std::string(", ") + t.name;
    return names;
}

std::string_view style_name(style which) { return which.learned() ? which.table->name : "random"; }

std::optional<double> style_swing(style which)
{
    // The tables hold a float; a tenth of a percent is as fine as the data's swing is measured.
    if (!which.learned() || which.table->swing_percent <= 50.0f) return std::nullopt;
    return static_cast<double>(static_cast<long>(which.table->swing_percent * 10.0f + 0.5f)) / 10.0;
}
