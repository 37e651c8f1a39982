// The SoundFont reader. The layout is RIFF 'sfbk': an INFO list (its 'ifil' gives the
// version), an 'sdta' list holding the sample data ('smpl'), and a 'pdta' list of nine
// fixed-size record arrays, each closed by a terminal record that only marks where the last
// real record's zones end. Only the chunk headers and 'pdta' are read; sample data stays on disk.
#include "kit_tool/library/soundfont_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unistd.h>

#include "kit_tool/input_file.h"
#include "kit_tool/kit_error.h"
#include "text/printable.h"

namespace {

// Sizes of the records, as SoundFont 2.04 lays them out in its section 7.
constexpr std::size_t kPresetHeaderBytes = 38;
constexpr std::size_t kBagBytes = 4;
constexpr std::size_t kModulatorBytes = 10;
constexpr std::size_t kGeneratorBytes = 4;
constexpr std::size_t kInstrumentBytes = 22;
constexpr std::size_t kSampleHeaderBytes = 46;
constexpr std::size_t kNameBytes = 20;

// Generator numbers (section 8.1.2).
constexpr int kKeyRange = 43;
constexpr int kVelocityRange = 44;
constexpr int kInstrument = 41;
constexpr int kSampleId = 53;

// Sample types (section 7.10): ROM samples live in a synthesiser's memory, not the file; SF3
// marks Ogg-compressed ones, whose start and end count bytes, not 16-bit values.
constexpr unsigned kRomSample = 0x8000;
constexpr unsigned kCompressedSample = 0x10;

// The hydra of a real font is a few megabytes; more is refused before it is read.
constexpr std::uint64_t kMaxHydraBytes = 64u << 20;

// Counts far above any real font's, which holds at most a few thousand presets and
// instruments. More is refused before the player sees the font: its loading time grows with
// the square of the presets and of the instruments (16384 take it about a second).
constexpr std::size_t kMaxPresets = 16384;
constexpr std::size_t kMaxInstruments = 16384;
// Zones and samples are counted by the format's 16-bit indexes: no more can be reached.
constexpr std::size_t kMaxZones = 65536;
constexpr std::size_t kMaxSamples = 65536;

[[noreturn]] void damaged(const std::filesystem::path& file, const std::string& problem)
{
    throw kit_error(quoted_path(file) + " is a damaged SoundFont: " + problem +
                    "; get the font again or repair it in a SoundFont editor.");
}

std::uint32_t u32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
unsigned u16(const unsigned char* p) { return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8; }

std::string fourcc(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p), 4); }

// A name field: up to its first NUL, blanks at its end dropped.
std::string name_of(const unsigned char* p)
{
    std::size_t length = 0;
    while (length < kNameBytes && p[length] != 0) ++length;
    std::string name(reinterpret_cast<const char*>(p), length);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

struct chunk {
    std::string id;
    std::uint64_t offset = 0;  // of its data
    std::uint64_t size = 0;
};

// Whether a chunk header at offset at names a chunk that fits before end: four printable
// ASCII characters and a size within what is left.
bool chunk_fits_at(const soundfont_bytes& bytes, std::uint64_t at, std::uint64_t end)
{
    if (at + 8 > end) return false;
    std::array<unsigned char, 8> header{};
    bytes.read(at, header);
    for (std::size_t i = 0; i < 4; ++i)
        if (header[i] < 0x20 || header[i] > 0x7e) return false;
    return at + 8 + u32(header.data() + 4) <= end;
}

// The chunks in [begin, end) of the file; each must fit.
std::vector<chunk> chunks_in(const soundfont_bytes& bytes, std::uint64_t begin, std::uint64_t end,
                             const std::filesystem::path& file, const char* where)
{
    std::vector<chunk> found;
    std::uint64_t at = begin;
    while (at + 8 <= end) {
        std::array<unsigned char, 8> header{};
        bytes.read(at, header);
        chunk c{fourcc(header.data()), at + 8, u32(header.data() + 4)};
        if (c.offset + c.size > end)
            damaged(file, "its '" + printable(c.id) + "' chunk in " + where + " runs past the end of " + where);
        found.push_back(c);
        // Chunks start at even offsets: an odd-sized one is followed by a pad byte. Some fonts
        // leave the pad out (Debian's MuseScore_General_Lite.sf3 after its 'sdta' list), and
        // the player reads chunks back to back; so where the padded place holds no chunk and
        // the unpadded one does, reading goes on from the unpadded one.
        at = c.offset + c.size;
        if ((c.size & 1) != 0 && (chunk_fits_at(bytes, at + 1, end) || !chunk_fits_at(bytes, at, end))) ++at;
    }
    return found;
}

const chunk* find_chunk(const std::vector<chunk>& chunks, std::string_view id)
{
    for (const chunk& c : chunks)
        if (c.id == id) return &c;
    return nullptr;
}

// The LIST chunks' contents by list type: INFO, sdta, pdta.
struct riff_lists {
    std::vector<chunk> info, sdta, pdta;
    bool has_info = false, has_sdta = false, has_pdta = false;
};

riff_lists read_riff(const soundfont_bytes& bytes, const std::filesystem::path& file)
{
    const std::uint64_t size = bytes.size();
    if (size < 12) damaged(file, "it is " + std::to_string(size) + " bytes long, too short for any SoundFont");
    std::array<unsigned char, 12> header{};
    bytes.read(0, header);
    if (fourcc(header.data()) != "RIFF" || fourcc(header.data() + 8) != "sfbk")
        throw kit_error(quoted_path(file) +
                        " is not a SoundFont (it does not start with a RIFF 'sfbk' header); name an .sf2 or .sf3 file.");
    const std::uint64_t riff_end = 8 + static_cast<std::uint64_t>(u32(header.data() + 4));
    if (riff_end > size)
        damaged(file, "it is cut short: its header promises " + std::to_string(riff_end) + " bytes, the file has " +
                          std::to_string(size));

    riff_lists lists;
    for (const chunk& c : chunks_in(bytes, 12, riff_end, file, "the file")) {
        if (c.id != "LIST" || c.size < 4) continue;
        std::array<unsigned char, 4> type{};
        bytes.read(c.offset, type);
        const std::string list = fourcc(type.data());
        const std::string where = "the '" + printable(list) + "' list";
        if (list == "INFO") {
            lists.info = chunks_in(bytes, c.offset + 4, c.offset + c.size, file, where.c_str());
            lists.has_info = true;
        } else if (list == "sdta") {
            lists.sdta = chunks_in(bytes, c.offset + 4, c.offset + c.size, file, where.c_str());
            lists.has_sdta = true;
        } else if (list == "pdta") {
            lists.pdta = chunks_in(bytes, c.offset + 4, c.offset + c.size, file, where.c_str());
            lists.has_pdta = true;
        }
    }
    if (!lists.has_info || !lists.has_sdta || !lists.has_pdta)
        damaged(file, std::string("it has no '") + (!lists.has_info ? "INFO" : !lists.has_sdta ? "sdta" : "pdta") +
                          "' list");
    return lists;
}

// One record array of the hydra, read whole.
struct record_array {
    std::vector<unsigned char> data;
    std::size_t count = 0;
    std::size_t record_bytes = 0;
    const unsigned char* at(std::size_t i) const { return data.data() + i * record_bytes; }
};

// The records of one array of the hydra; a count above max_records (the closing record left
// out) is refused, naming what was counted.
record_array read_records(const soundfont_bytes& bytes, const std::vector<chunk>& pdta, const char* id,
                          std::size_t record_bytes, const std::filesystem::path& file,
                          std::size_t max_records = SIZE_MAX, const char* what = "")
{
    const chunk* c = find_chunk(pdta, id);
    if (c == nullptr) damaged(file, std::string("its 'pdta' list has no '") + id + "' chunk");
    if (c->size % record_bytes != 0 || c->size < record_bytes)
        damaged(file, std::string("its '") + id + "' chunk holds " + std::to_string(c->size) +
                          " bytes, not a whole number of " + std::to_string(record_bytes) + "-byte records");
    if (c->size > kMaxHydraBytes)
        damaged(file, std::string("its '") + id + "' chunk is " + std::to_string(c->size >> 20) +
                          " MB, more than any real font holds");
    if (const std::uint64_t count = c->size / record_bytes - 1; count > max_records)
        damaged(file, "it holds " + std::to_string(count) + " " + what + ", more than any real font (at most " +
                          std::to_string(max_records) + " are read)");
    record_array records;
    records.data.resize(static_cast<std::size_t>(c->size));
    bytes.read(c->offset, records.data);
    records.record_bytes = record_bytes;
    records.count = records.data.size() / record_bytes;
    return records;
}

// The zones of one preset or instrument: bags [first_bag, end_bag), each a run of generators.
// The zone's last generator must be target_generator (instrument or sample) with an index
// below target_count; a first zone without it is the global zone, whose ranges the others
// start from; any other zone without it is ignored, as SoundFont 2.04 has it.
std::vector<soundfont_zone> read_zones(const record_array& bags, const record_array& generators,
                                       const record_array& modulators, std::size_t first_bag, std::size_t end_bag,
                                       int target_generator, std::size_t target_count, const std::string& owner,
                                       const std::filesystem::path& file)
{
    if (first_bag > end_bag || end_bag >= bags.count)
        damaged(file, owner + " points at zones " + std::to_string(first_bag) + " to " + std::to_string(end_bag) +
                          " of " + std::to_string(bags.count - 1));
    std::vector<soundfont_zone> zones;
    soundfont_zone global;
    for (std::size_t b = first_bag; b < end_bag; ++b) {
        const std::size_t first_generator = u16(bags.at(b));
        const std::size_t end_generator = u16(bags.at(b + 1));
        if (first_generator > end_generator || end_generator > generators.count)
            damaged(file, owner + " has a zone whose generators " + std::to_string(first_generator) + " to " +
                              std::to_string(end_generator) + " lie outside the " +
                              std::to_string(generators.count) + " there are");
        // The player refuses modulator indexes that run backwards or past their list.
        const std::size_t first_modulator = u16(bags.at(b) + 2);
        const std::size_t end_modulator = u16(bags.at(b + 1) + 2);
        if (first_modulator > end_modulator || end_modulator > modulators.count)
            damaged(file, owner + " has a zone whose modulators " + std::to_string(first_modulator) + " to " +
                              std::to_string(end_modulator) + " lie outside the " +
                              std::to_string(modulators.count) + " there are");
        soundfont_zone zone = global;
        std::optional<std::size_t> target;
        for (std::size_t g = first_generator; g < end_generator && !target; ++g) {
            const unsigned char* record = generators.at(g);
            const int oper = static_cast<int>(u16(record));
            const int low = record[2];
            const int high = record[3];
            // A zone's own range replaces the global zone's.
            if (oper == kKeyRange) {
                zone.low_key = low;
                zone.high_key = std::min(high, 127);
            } else if (oper == kVelocityRange) {
                zone.low_velocity = low;
                zone.high_velocity = std::min(high, 127);
            } else if (oper == target_generator) {
                target = u16(record + 2);
                if (*target >= target_count)
                    damaged(file, owner + " has a zone pointing at " +
                                      (target_generator == kInstrument ? "instrument " : "sample ") +
                                      std::to_string(*target) + " of " + std::to_string(target_count));
            }
        }
        if (target) {
            zone.target = *target;
            // A zone whose ranges leave nothing (low above high) plays nothing.
            if (zone.low_key <= zone.high_key && zone.low_velocity <= zone.high_velocity) zones.push_back(zone);
        } else if (b == first_bag) {
            global = zone;
        }
    }
    return zones;
}

}  // namespace

soundfont_hydra parse_soundfont(const soundfont_bytes& bytes, const std::filesystem::path& file)
{
    const riff_lists lists = read_riff(bytes, file);
    soundfont_hydra hydra;

    const chunk* version = find_chunk(lists.info, "ifil");
    if (version == nullptr || version->size < 4) damaged(file, "its 'INFO' list has no version ('ifil')");
    std::array<unsigned char, 4> ifil{};
    bytes.read(version->offset, ifil);
    hydra.major_version = static_cast<int>(u16(ifil.data()));
    if (hydra.major_version != 2 && hydra.major_version != 3)
        throw kit_error(quoted_path(file) + " is a SoundFont of version " + std::to_string(hydra.major_version) +
                        ", which drumdice-kit cannot read; give an SF2 or SF3 file.");

    const chunk* smpl = find_chunk(lists.sdta, "smpl");
    if (smpl == nullptr) damaged(file, "its 'sdta' list holds no sample data ('smpl')");
    // SF2 sample data is 16-bit values; the player takes an odd byte count for damage and plays
    // none of the font's samples. SF3's compressed data may be of any length.
    if (hydra.major_version == 2 && smpl->size % 2 != 0)
        damaged(file, "its sample data ('smpl') holds an odd number of bytes (" + std::to_string(smpl->size) +
                          "), not whole 16-bit values");

    const record_array phdr = read_records(bytes, lists.pdta, "phdr", kPresetHeaderBytes, file, kMaxPresets, "presets");
    const record_array pbag = read_records(bytes, lists.pdta, "pbag", kBagBytes, file, kMaxZones, "preset zones");
    const record_array pmod = read_records(bytes, lists.pdta, "pmod", kModulatorBytes, file);
    const record_array pgen = read_records(bytes, lists.pdta, "pgen", kGeneratorBytes, file);
    const record_array inst =
        read_records(bytes, lists.pdta, "inst", kInstrumentBytes, file, kMaxInstruments, "instruments");
    const record_array ibag = read_records(bytes, lists.pdta, "ibag", kBagBytes, file, kMaxZones, "instrument zones");
    const record_array imod = read_records(bytes, lists.pdta, "imod", kModulatorBytes, file);
    const record_array igen = read_records(bytes, lists.pdta, "igen", kGeneratorBytes, file);
    const record_array shdr = read_records(bytes, lists.pdta, "shdr", kSampleHeaderBytes, file, kMaxSamples, "samples");

    const std::size_t samples = shdr.count - 1;
    for (std::size_t s = 0; s < samples; ++s) {
        const unsigned char* record = shdr.at(s);
        const std::uint64_t start = u32(record + 20);
        const std::uint64_t end = u32(record + 24);
        const unsigned type = u16(record + 44);
        // 16-bit values, or bytes of compressed data.
        const std::uint64_t units = (type & kCompressedSample) != 0 ? smpl->size : smpl->size / 2;
        if ((type & kRomSample) == 0 && (start > end || end > units))
            damaged(file, "its sample '" + printable(name_of(record)) + "' lies outside the sample data (" +
                              std::to_string(start) + " to " + std::to_string(end) + " of " + std::to_string(units) +
                              ")");
        hydra.sample_names.push_back(name_of(record));
        const bool compressed = (type & kCompressedSample) != 0 && (type & kRomSample) == 0;
        hydra.sample_data.push_back({compressed, smpl->offset + (compressed ? start : 2 * start),
                                     (compressed ? 1 : 2) * (end - start)});
    }

    const std::size_t instruments = inst.count - 1;
    for (std::size_t i = 0; i < instruments; ++i) {
        soundfont_instrument instrument;
        instrument.name = name_of(inst.at(i));
        instrument.zones = read_zones(ibag, igen, imod, u16(inst.at(i) + 20), u16(inst.at(i + 1) + 20), kSampleId, samples,
                                      "the instrument '" + printable(instrument.name) + "'", file);
        hydra.instruments.push_back(std::move(instrument));
    }

    const std::size_t presets = phdr.count - 1;
    for (std::size_t p = 0; p < presets; ++p) {
        soundfont_preset preset;
        preset.name = name_of(phdr.at(p));
        preset.program = static_cast<int>(u16(phdr.at(p) + 20));
        preset.bank = static_cast<int>(u16(phdr.at(p) + 22));
        preset.zones = read_zones(pbag, pgen, pmod, u16(phdr.at(p) + 24), u16(phdr.at(p + 1) + 24), kInstrument, instruments,
                                  "the preset '" + printable(preset.name) + "'", file);
        hydra.presets.push_back(std::move(preset));
    }
    return hydra;
}

soundfont_file::soundfont_file(const std::filesystem::path& file) : path_(file)
{
    input_file opened = open_input(file, input_kind::soundfont);
    size_ = static_cast<std::uint64_t>(opened.size());
    fd_ = opened.release();
}

soundfont_file::~soundfont_file()
{
    if (fd_ >= 0) ::close(fd_);
}

void soundfont_file::read(std::uint64_t offset, std::span<unsigned char> out) const
{
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw kit_error("cannot read the SoundFont " + quoted_path(path_) + ": " + std::strerror(errno) +
                            "; check the disk and the file.");
        if (n == 0) damaged(path_, "it ended while it was read (was it changed meanwhile?)");
        done += static_cast<std::size_t>(n);
    }
}

std::filesystem::path soundfont_file::descriptor_path() const
{
    return "/proc/self/fd/" + std::to_string(fd_);
}

bool starts_as_soundfont(const std::filesystem::path& path)
{
    try {
        const soundfont_file file(path);
        if (file.size() < 12) return false;
        std::array<unsigned char, 12> header{};
        file.read(0, header);
        return fourcc(header.data()) == "RIFF" && fourcc(header.data() + 8) == "sfbk";
    } catch (const kit_error&) {
        return false;
    }
}
