// Reading a CSV file as RFC 4180 has it: records of fields, commas between, quotes around a field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One record and the line of the file it starts on, counted from 1.
struct csv_record {
    int line = 0;
    std::vector<std::string> fields;
};

struct csv_records {
    std::vector<csv_record> records;
    // Empty, or why the text is not CSV ("line 7: a quoted field is never closed"); then the
    // records are those before it.
    std::string error;
};

// The records of text, UTF-8 with or without a byte-order mark. As the established readers
// are, it is lenient where RFC 4180 leaves room: lines may end in CRLF or LF, the last may end
// without one, and empty lines are skipped. Inside double quotes a field may hold commas, line
// breaks and doubled quotes (""); a quote that opens in the middle of a field, or text after a
// closing quote, is an error, since a spreadsheet never writes it and the value meant is unclear.
csv_records read_csv(std::string_view text);
