// The sample file reader. A line ends at a line feed; a carriage return right before it
// belongs to the line end. The empty remainder after a final line feed is not a line.
#include "audio/sample_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/value_parser.h"

sample_text_reader::sample_text_reader(sample& record, sample_file_report& report)
    : record_(record), report_(report)
{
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
    const float value = static_cast<float>(parsed.value);
    if (!parsed.found) ++report_.lines_without_number;
    if (!std::isfinite(value)) ++report_.non_finite_values;
    (report_.value_lines++ % 2 == 0 ? record_.left : record_.right).push_back(value);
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
        const char* line_feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (line_feed == nullptr) {
            partial_line_.assign(p, end);
            return;
        }
        take_line(p, line_feed, true);
        p = line_feed + 1;
    }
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

    constexpr std::size_t kChunkBytes = 1 << 20;
    const std::unique_ptr<char[]> chunk(new char[kChunkBytes]);
    sample_text_reader reader(record, report);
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
    reader.finish();
    ::close(fd);
    return report;
}
