// A failure the user has to act on; its text names the file or folder and what to do.
#pragma once

#include <stdexcept>
#include <string>

class kit_error : public std::runtime_error {
public:
    explicit kit_error(const std::string& message) : std::runtime_error(message) {}
};
