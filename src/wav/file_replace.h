// Writing a file whole or not at all: a temporary file beside it, renamed into place when complete.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

struct file_piece {
    const void* data;
    std::size_t size;
};

// Writes the pieces in order to a new file beside path and renames it over path, so a
// failure never leaves a partial file nor harms an earlier file of that name. Every write,
// the close and the rename are checked. Returns the empty text on success, otherwise
// "cannot <step> '<path>': <the system's reason>".
std::string replace_file(const std::string& path, std::initializer_list<file_piece> pieces);
