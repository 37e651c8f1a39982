// Buffered byte reader over a file descriptor.
#include "settings/console_input.h"

#include <cerrno>
#include <unistd.h>

console_input::console_input(int fd) : fd_(fd) {}

bool console_input::fill()
{
    if (pos_ < end_) return true;
    if (ended_) return false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n > 0) {
            pos_ = 0;
            end_ = static_cast<std::size_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) read_error_ = errno;
        ended_ = true;
        return false;
    }
}

int console_input::get()
{
    if (!fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_++]);
}

int console_input::peek()
{
    if (!fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
}

void console_input::discard_line()
{
    for (int c = get(); c != -1 && c != '\n'; c = get()) {
    }
}
