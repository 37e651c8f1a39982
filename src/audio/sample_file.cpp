// The sample file reader. A line ends at a line feed; a carriage return right before it
// belongs to the line end. The empty remainder after a final line feed is not a line.
#include "audio/sample_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/value_parser.h"
#include "score/track_timing.h"

namespace {

// Line feeds in [text, text + size). Counted in blocks of 255 characters into a byte, which
// cannot overflow there, so that the compiler compares 16 characters at a time.
std::size_t count_line_feeds(const char* text, std::size_t size)
{
    std::size_t total = 0;
    while (size > 0) {
        const std::size_t block = std::min<std::size_t>(size, 255);
        unsigned char in_block = 0;
        for (std::size_t i = 0; i < block; ++i) in_block = static_cast<unsigned char>(in_block + (text[i] == '\n'));
        total += in_block;
        text += block;
        size -= block;
    }
    return total;
}

// White space as atof skips it before a number.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

sample_text_reader::sample_text_reader(sample& record, sample_file_report& report)
    : record_(record), report_(report)
{
}

// A value past the bound, or not a number, as it is kept; noted with its line, the value
// line with that index counting the header as line 1.
[[gnu::cold, gnu::noinline]] float sample_text_reader::out_of_range(float value, std::uint64_t value_line)
{
    const std::uint64_t line = value_line + 2;
    if (std::isnan(value)) {
        if (report_.values_not_a_number++ == 0) report_.first_not_a_number_line = line;
        return 0.0f;
    }
    if (report_.values_out_of_range++ == 0) report_.first_out_of_range_line = line;
    return std::copysign(kMaxKitValue, value);
}

inline void sample_text_reader::append(double value, bool found)
{
    float stored = static_cast<float>(value);
    report_.lines_without_number += !found;
    if (!(std::fabs(stored) <= kMaxKitValue)) [[unlikely]]
        stored = out_of_range(stored, report_.value_lines);
    (report_.value_lines++ % 2 == 0 ? record_.left : record_.right).push_back(stored);
}

void sample_text_reader::take_line(const char* begin, const char* end, bool ended_by_line_feed)
{
    if (ended_by_line_feed && end > begin && end[-1] == '\r') --end;
    if (!header_read_) {
        record_.header.assign(begin, std::min(end, begin + kMaxLineBytes));
        header_read_ = true;
        return;
    }
    // A value line is bounded from its number on, as atof skips any white space before it:
    // so the line reads the same here as in take_plain_value_lines and in pieces.
    while (begin < end && is_space(*begin)) ++begin;
    end = std::min(end, begin + kMaxLineBytes);
    const parsed_value parsed = parse_value_line(begin, end);
    append(parsed.value, parsed.found);
}

// The common lines, each blanks, a decimal and the line end, straight from the buffer, as
// many as follow one another; returns the start of the first line that the general path
// must read (or end). Their values wait in a batch and go to the channels together.
const char* sample_text_reader::take_plain_value_lines(const char* p, const char* end)
{
    float batch[kBatchValues];
    std::size_t count = 0;
    for (;;) {
        if (kBatchValues - count < kFractionLinesAtOnce) {
            append_found(batch, count);
            count = 0;
        }
        count += scan_fraction_lines(p, end, batch + count, kBatchValues - count);
        if (kBatchValues - count < kFractionLinesAtOnce) continue;
        // A line of another shape, or one near the end of the piece.
        const char* q = p;
        while (q < end && (*q == ' ' || *q == '\t')) ++q;
        double value;
        const char* stop = scan_decimal(q, end, value);
        // A number longer than take_line reads is left to it.
        if (stop == nullptr || stop == end || static_cast<std::size_t>(stop - q) > kMaxLineBytes) break;
        stop += *stop == '\r' && stop + 1 < end;
        if (*stop != '\n') break;
        batch[count++] = static_cast<float>(value);
        p = stop + 1;
    }
    append_found(batch, count);
    return p;
}

// Values that were all found on their lines: odd-numbered value lines to left, even ones to
// right, counted on from the lines before them.
void sample_text_reader::append_found(float* values, std::size_t count)
{
    // One test of the whole batch, on the values' bits so that the compiler tests several at
    // once: without its sign, a float past the bound, an infinity or a NaN has larger bits.
    constexpr std::uint32_t kBoundBits = std::bit_cast<std::uint32_t>(kMaxKitValue);
    std::uint32_t beyond = 0;
    for (std::size_t i = 0; i < count; ++i) beyond |= (std::bit_cast<std::uint32_t>(values[i]) & 0x7FFFFFFF) > kBoundBits;
    if (beyond != 0) [[unlikely]]
        for (std::size_t i = 0; i < count; ++i)
            if (!(std::fabs(values[i]) <= kMaxKitValue)) values[i] = out_of_range(values[i], report_.value_lines + i);
    const bool left_first = report_.value_lines % 2 == 0;
    channel& first = left_first ? record_.left : record_.right;
    channel& second = left_first ? record_.right : record_.left;
    float to_first[(kBatchValues + 1) / 2];
    float to_second[kBatchValues / 2];
    for (std::size_t i = 0; i < count / 2; ++i) {
        to_first[i] = values[2 * i];
        to_second[i] = values[2 * i + 1];
    }
    if (count % 2 == 1) to_first[count / 2] = values[count - 1];
    first.insert(first.end(), to_first, to_first + (count + 1) / 2);
    second.insert(second.end(), to_second, to_second + count / 2);
    report_.value_lines += count;
}

void sample_text_reader::feed(const char* data, std::size_t size)
{
    const char* p = data;
    const char* const end = data + size;
    if (line_open_) {
        const char* line_feed = static_cast<const char*>(std::memchr(p, '\n', size));
        if (line_feed == nullptr) {
            keep_of_line(p, end);
            return;
        }
        keep_of_line(p, line_feed);
        take_line(partial_line_.data(), partial_line_.data() + partial_line_.size(), true);
        partial_line_.clear();
        line_open_ = false;
        p = line_feed + 1;
    }
    while (p < end) {
        if (header_read_) {
            p = take_plain_value_lines(p, end);
            if (p == end) return;
        }
        const char* line_feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (line_feed == nullptr) {
            keep_of_line(p, end);
            return;
        }
        take_line(p, line_feed, true);
        p = line_feed + 1;
    }
}

// The start of a line the piece does not end, as much of it as can count: one byte past
// kMaxLineBytes, so that a CR there is not taken for the line end. A value line's white space
// before its number is not kept, as take_line skips it.
void sample_text_reader::keep_of_line(const char* begin, const char* end)
{
    line_open_ = true;
    if (header_read_ && partial_line_.empty())
        while (begin < end && is_space(*begin)) ++begin;
    const std::size_t room = kMaxLineBytes + 1 - std::min(partial_line_.size(), kMaxLineBytes + 1);
    partial_line_.append(begin, std::min(end, begin + room));
}

void sample_text_reader::prepare_for(std::size_t lines)
{
    channel_memory::prepare(record_.left, lines / 2 + 1);
    channel_memory::prepare(record_.right, lines / 2 + 1);
}

void sample_text_reader::reserve_values(std::size_t count)
{
    record_.left.reserve(record_.left.size() + (count + 1) / 2);
    record_.right.reserve(record_.right.size() + count / 2);
}

void sample_text_reader::finish()
{
    if (line_open_) take_line(partial_line_.data(), partial_line_.data() + partial_line_.size(), false);
    partial_line_.clear();
    line_open_ = false;
    // An empty file still has its (empty) header read.
    if (!header_read_) {
        record_.header.clear();
        header_read_ = true;
    }
}

namespace {

// Pieces small enough to stay in the second-level cache between reading and parsing.
constexpr std::size_t kPieceBytes = std::size_t{256} << 10;
// A minute of stereo: past that a file's channels grow as they fill instead.
constexpr std::size_t kMostValuesReserved = std::size_t{2} * 60 * kFramesPerSecond;
// The bytes a value line takes at least, on average over a file, as far as making its pages
// ready goes: a kit's lines take 12 to 14.
constexpr std::uint64_t kShortestLineBytes = 10;

// Reads up to size bytes; fewer only at the end of the file or on an error (returned).
std::size_t read_up_to(int fd, char* into, std::size_t size, int& error)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, into + got, size - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        break;
    }
    return got;
}

bool same_file_state(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

sample_file_report load_sample(sample& record, const char* path, sample_file_buffer& buffer)
{
    sample_file_report report;
    // Non-blocking, so that opening a FIFO with no writer does not wait for one.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        report.open_error = errno;
        return report;
    }
    struct stat before {};
    if (fstat(fd, &before) != 0 || S_ISDIR(before.st_mode)) {
        report.open_error = S_ISDIR(before.st_mode) ? EISDIR : errno;
        ::close(fd);
        return report;
    }
    if (!S_ISREG(before.st_mode)) {
        report.not_regular = true;
        ::close(fd);
        return report;
    }
    report.opened = true;
    if (static_cast<std::uint64_t>(before.st_size) > kMaxKitFileBytes) {
        report.too_large_bytes = static_cast<std::uint64_t>(before.st_size);
        ::close(fd);
        return report;
    }

    const auto expected = static_cast<std::size_t>(before.st_size);
    std::size_t total = 0;
    try {
        sample_text_reader reader(record, report);
        // Room for a value every two bytes, more than any file of numbers needs: the channels'
        // storage is fresh zero pages, so the room the values do not fill costs no memory.
        reader.reserve_values(std::min(expected / 2 + 1, kMostValuesReserved));
        if (!buffer.bytes) buffer.bytes.reset(new char[kPieceBytes]);
        for (;;) {
            const std::size_t got = read_up_to(fd, buffer.bytes.get(), kPieceBytes, report.read_error);
            if (total == 0 && got > 0) {
                // The pages of the file's values are made ready in one call a channel rather
                // than a fault each: seven eighths of what the first piece's lines tell, as a
                // hit's quiet tail takes longer lines than its attack, and none for lines
                // shorter than kShortestLineBytes, so that a file that opens with short lines
                // does not make ready pages it never fills. The rest fault in as they fill.
                const std::uint64_t lines = count_line_feeds(buffer.bytes.get(), got);
                reader.prepare_for(static_cast<std::size_t>(
                    got >= expected ? lines : std::min(lines * expected / got / 8 * 7, expected / kShortestLineBytes)));
            }
            reader.feed(buffer.bytes.get(), got);
            total += got;
            // A file that grows while it is read stops at the bound, as one that was too large.
            if (got < kPieceBytes || total > kMaxKitFileBytes) break;
        }
        reader.finish();
    } catch (const std::bad_alloc&) {
        ::close(fd);
        sample emptied;
        std::swap(record, emptied);
        throw kit_file_out_of_memory(path);
    }
    struct stat after {};
    report.changed_while_read =
        report.read_error == 0 && (total != expected || fstat(fd, &after) != 0 || !same_file_state(before, after));
    ::close(fd);
    return report;
}

sample_file_report load_sample(sample& record, const char* path)
{
    sample_file_buffer buffer;
    return load_sample(record, path, buffer);
}
