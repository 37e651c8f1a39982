// Whole-or-nothing file writing with plain POSIX calls, so each step reports its own errno.
#include "wav/file_replace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes all of [data, data + size), retrying short writes; false with errno set on failure.
bool write_all(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::min<std::size_t>(size, std::size_t{1} << 30));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A new file beside target (same folder, so the rename cannot cross file systems), named
// after the process and a number in case a file of that name is already there.
int create_beside(const std::string& target, std::string& temporary)
{
    for (int attempt = 0;; ++attempt) {
        temporary = target + ".part-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST || attempt == 99) return fd;
    }
}

std::string failure(const char* step, const std::string& path, int error)
{
    return std::string("cannot ") + step + " '" + path + "': " + std::strerror(error);
}

}  // namespace

std::string replace_file(const std::string& path, std::initializer_list<file_piece> pieces)
{
    std::string temporary;
    const int fd = create_beside(path, temporary);
    if (fd < 0) return failure("create", path, errno);
    for (const file_piece& piece : pieces) {
        if (!write_all(fd, static_cast<const unsigned char*>(piece.data), piece.size)) {
            const int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            return failure("write", path, error);
        }
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure("finish writing", path, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure("put the new file in place at", path, error);
    }
    return {};
}
