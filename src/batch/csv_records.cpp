// An RFC 4180 reader that keeps the line each record starts on, for messages that point at it.
#include "batch/csv_records.h"

// Walks the text once with k as the position and line as the count of line ends passed, including
// those inside quotes. Each pass of the outer loop skips an empty line or reads one record, field
// by field. The first fault ends the reading, and the records already finished are returned with
// the error.
csv_records read_csv(std::string_view text)
{
    csv_records result;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int line = 1;
    std::size_t k = 0;
    const auto fail = [&](int at, const std::string& why) {
        result.error = "line " + std::to_string(at) + ": " + why;
        return result;
    };
    while (k < text.size()) {
        // An empty line holds no record.
        if (text[k] == '\n' || (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) {
            k += text[k] == '\r' ? 2 : 1;
            ++line;
            continue;
        }
        csv_record record;
        record.line = line;
        std::string field;
        for (;;) {
            if (k < text.size() && text[k] == '"') {
                // Kept because an unclosed quote runs on to the end of the text, and the message
                // should point at where it opened.
                const int opened = line;
                ++k;
                for (;;) {
                    if (k >= text.size()) return fail(opened, "a quoted field is never closed; close it with \"");
                    if (text[k] == '"') {
                        // A doubled quote stands for one, so "a""b" in quotes becomes a"b.
                        if (k + 1 < text.size() && text[k + 1] == '"') {
                            field.push_back('"');
                            k += 2;
                            continue;
                        }
                        ++k;
                        break;
                    }
                    if (text[k] == '\n') ++line;
                    field.push_back(text[k++]);
                }
                if (k < text.size() && text[k] != ',' && text[k] != '\n' &&
                    !(text[k] == '\r' && (k + 1 == text.size() || text[k + 1] == '\n')))
                    return fail(line, "text follows a closing quote; put the whole field between the quotes, "
                                      "with each \" inside it doubled");
            } else {
                while (k < text.size() && text[k] != ',' && text[k] != '\n' &&
                       !(text[k] == '\r' && (k + 1 == text.size() || text[k + 1] == '\n'))) {
                    if (text[k] == '"')
                        return fail(line, "a field holds a \" that does not open it; put the whole field between "
                                          "quotes, with each \" inside it doubled");
                    field.push_back(text[k++]);
                }
            }
            record.fields.push_back(std::move(field));
            // A moved-from string has no promised content, so it is cleared before the next field.
            field.clear();
            if (k < text.size() && text[k] == ',') {
                // After a comma another field is read even at the end of the text, so "a," gives
                // two fields, the second empty.
                ++k;
                continue;
            }
            break;
        }
        // The record's line end.
        if (k < text.size() && text[k] == '\r') ++k;
        if (k < text.size() && text[k] == '\n') {
            ++k;
            ++line;
        }
        result.records.push_back(std::move(record));
    }
    return result;
}
