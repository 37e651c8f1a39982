// Reading what a SoundFont (SF2, or SF3 with Ogg-compressed samples) says about its presets:
// the RIFF chunks, and in its 'pdta' chunk the presets, instruments, their zones and the
// sample headers, every size, offset and index checked against the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// A zone's keys and velocities, and what it plays: a preset zone an instrument, an instrument
// zone a sample (indexes into soundfont_hydra's lists).
struct soundfont_zone {
    int low_key = 0;
    int high_key = 127;
    int low_velocity = 0;
    int high_velocity = 127;
    std::size_t target = 0;
};

struct soundfont_preset {
    std::string name;
    int bank = 0;
    int program = 0;
    std::vector<soundfont_zone> zones;  // a global zone's ranges already applied
};

struct soundfont_instrument {
    std::string name;
    std::vector<soundfont_zone> zones;
};

// Where a sample's data lies in the file, checked to lie inside the sample data chunk: bytes
// [offset, offset + bytes). Only SF3's Ogg-compressed samples need it.
struct soundfont_sample_data {
    bool compressed = false;
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
};

struct soundfont_hydra {
    int major_version = 2;
    std::vector<soundfont_preset> presets;  // in file order, the closing record left out
    std::vector<soundfont_instrument> instruments;
    std::vector<std::string> sample_names;
    std::vector<soundfont_sample_data> sample_data;  // by the same index
};

// The bytes of a SoundFont at any offset: the open file, or memory in the fuzz target.
class soundfont_bytes {
public:
    virtual ~soundfont_bytes() = default;
    virtual std::uint64_t size() const = 0;
    // Fills out from offset; throws kit_error when the bytes cannot be read.
    virtual void read(std::uint64_t offset, std::span<unsigned char> out) const = 0;
};

// Throws kit_error naming file (in messages only) when the bytes are not a SoundFont, are cut
// short, or hold sizes, indexes or sample positions that point outside what is there.
soundfont_hydra parse_soundfont(const soundfont_bytes& bytes, const std::filesystem::path& file);

// The SoundFont file, opened without blocking and read only when fstat calls the opened
// descriptor a regular file, so that a FIFO, a device or a path swapped after a check cannot
// get through.
class soundfont_file : public soundfont_bytes {
public:
    explicit soundfont_file(const std::filesystem::path& file);  // throws kit_error naming it
    ~soundfont_file() override;
    soundfont_file(const soundfont_file&) = delete;
    soundfont_file& operator=(const soundfont_file&) = delete;

    std::uint64_t size() const override { return size_; }
    void read(std::uint64_t offset, std::span<unsigned char> out) const override;
    // A path that opens this very file again, whatever happens to its name meanwhile.
    std::filesystem::path descriptor_path() const;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// True for a regular file, whatever its name, that starts with a RIFF 'sfbk' header.
bool starts_as_soundfont(const std::filesystem::path& path);
