// The sample file reader. A line ends at a line feed; a carriage return right before it
// belongs to the line end. The empty remainder after a final line feed is not a line.
#include "audio/sample_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/value_parser.h"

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

}  // namespace

sample_text_reader::sample_text_reader(sample& record, sample_file_report& report)
    : record_(record), report_(report)
{
}

inline void sample_text_reader::append(double value, bool found)
{
    const float stored = static_cast<float>(value);
    report_.lines_without_number += !found;
    report_.non_finite_values += !std::isfinite(stored);
    (report_.value_lines++ % 2 == 0 ? record_.left : record_.right).push_back(stored);
}

void sample_text_reader::take_line(const char* begin, const char* end, bool ended_by_line_feed)
{
    if (ended_by_line_feed && end > begin && end[-1] == '\r') --end;
    if (!header_read_) {
        record_.header.assign(begin, end);
        header_read_ = true;
        return;
    }
    const parsed_value parsed = parse_value_line(begin, end);
    append(parsed.value, parsed.found);
}

// The common line, blanks, a plain decimal and the line end, straight from the buffer;
// returns the start of the next line, or nullptr when the general path must decide.
const char* sample_text_reader::take_plain_value_line(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    const decimal_scan scan = scan_signed_decimal(p, end);
    const char* q = scan.stop;
    if (!scan.exact || q == end) return nullptr;
    if (*q == '\r' && q + 1 < end) ++q;
    if (*q != '\n') return nullptr;
    append(scan.value, true);
    return q + 1;
}

void sample_text_reader::feed(const char* data, std::size_t size)
{
    const char* p = data;
    const char* const end = data + size;
    if (!partial_line_.empty()) {
        const char* line_feed = static_cast<const char*>(std::memchr(p, '\n', size));
        if (line_feed == nullptr) {
            partial_line_.append(p, end);
            return;
        }
        partial_line_.append(p, line_feed);
        take_line(partial_line_.data(), partial_line_.data() + partial_line_.size(), true);
        partial_line_.clear();
        p = line_feed + 1;
    }
    while (p < end) {
        if (header_read_) {
            if (const char* next = take_plain_value_line(p, end)) {
                p = next;
                continue;
            }
        }
        const char* line_feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (line_feed == nullptr) {
            partial_line_.assign(p, end);
            return;
        }
        take_line(p, line_feed, true);
        p = line_feed + 1;
    }
}

void sample_text_reader::reserve_values(std::size_t count)
{
    record_.left.reserve(record_.left.size() + (count + 1) / 2);
    record_.right.reserve(record_.right.size() + count / 2);
}

void sample_text_reader::finish()
{
    if (!partial_line_.empty()) take_line(partial_line_.data(), partial_line_.data() + partial_line_.size(), false);
    partial_line_.clear();
    // An empty file still has its (empty) header read.
    if (!header_read_) {
        record_.header.clear();
        header_read_ = true;
    }
}

sample_file_report load_sample(sample& record, const char* path)
{
    sample_file_report report;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        report.open_error = errno;
        return report;
    }
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        report.open_error = EISDIR;
        return report;
    }
    report.opened = true;

    sample_text_reader reader(record, report);
    // A regular file is mapped and read in one piece: counting its lines first lets the
    // channels be sized once.
    void* mapped = MAP_FAILED;
    const std::size_t size = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
    if (size > 0) mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped != MAP_FAILED) {
        const char* const text = static_cast<const char*>(mapped);
        const std::size_t lines = count_line_feeds(text, size) + 1;
        reader.reserve_values(lines - 1);
        reader.feed(text, size);
        ::munmap(mapped, size);
    } else {
        constexpr std::size_t kChunkBytes = 1 << 20;
        const std::unique_ptr<char[]> chunk(new char[kChunkBytes]);
        for (;;) {
            const ssize_t n = ::read(fd, chunk.get(), kChunkBytes);
            if (n > 0) {
                reader.feed(chunk.get(), static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) report.read_error = errno;
            break;
        }
    }
    reader.finish();
    ::close(fd);
    return report;
}
