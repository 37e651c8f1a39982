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

namespace {

std::string tempo_range(const style_table& t)
{
    return t.tempo_low == t.tempo_high ? std::to_string(t.tempo_low)
                                       : std::to_string(t.tempo_low) + " to " + std::to_string(t.tempo_high);
}

}  // namespace

std::string style_tempos()
{
    std::string tempos;
    for (const style_table& t : style_tables()) tempos += (tempos.empty() ? "" : ", ") + std::string(t.name) + " " + tempo_range(t);
    return tempos;
}

std::string tempo_note(const style_table& table, int bpm)
{
    if (bpm >= table.tempo_low && bpm <= table.tempo_high) return {};
    const std::string played = table.tempo_low == table.tempo_high ? "at " + tempo_range(table) : "from " + tempo_range(table);
    return std::string(table.name) + "'s drummers played " + played + " beats a minute; " + std::to_string(bpm) +
           " is outside that, and the grooves may not sound as theirs do.";
}
