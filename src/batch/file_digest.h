// SHA-256 of text and of files, in hexadecimal, as sha256sum prints it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

std::string sha256_hex(std::string_view data);

struct file_digest {
    std::uint64_t size = 0;
    std::string sha256;
};

// The file's size and SHA-256, read through once; the empty text, or why it could not be read.
std::string digest_file(const std::filesystem::path& path, file_digest& digest);
