// The kit writer. Files are written with plain POSIX calls, so that every write, the close
// and the rename report their own errno.
#include "kit/kit_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

#include "kit/kit_error.h"
#include "kit/sample_text_writer.h"

namespace {

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

bool write_all(int fd, const char* data, std::size_t size)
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

// A name of our own beside the target: the process id, and a number in case a file of
// that name is already there.
int create_temporary_beside(const std::filesystem::path& path, std::string& temporary)
{
    constexpr int kAttempts = 100;
    const std::string stem = path.string() + ".part-" + std::to_string(::getpid());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temporary = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

[[noreturn]] void fail(const char* step, const std::filesystem::path& path, int error)
{
    throw kit_error(std::string("cannot ") + step + " " + quoted(path) + ": " + std::strerror(error) +
                    "; check that the folder is writable and the disk has room, then run again.");
}

}  // namespace

void prepare_kit_folder(const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_directory(status))
            throw kit_error(quoted(folder) + " is not a folder; name a folder for the kit (it is created if missing).");
        return;
    }
    std::filesystem::create_directories(folder, error);
    if (error)
        throw kit_error("cannot create the folder " + quoted(folder) + ": " + error.message() +
                        "; name a folder you can write to.");
}

void write_file_atomically(const std::filesystem::path& path, std::string_view text)
{
    std::string temporary;
    const int fd = create_temporary_beside(path, temporary);
    if (fd < 0) fail("create", path, errno);
    if (!write_all(fd, text.data(), text.size())) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        fail("write", path, error);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail("finish writing", path, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail("put the new file in place at", path, error);
    }
}

void write_kit(const std::filesystem::path& folder, const std::array<sample, kKitFiles>& kit)
{
    for (std::size_t k = 0; k < kit.size(); ++k)
        write_file_atomically(folder / kKitLoadOrder[k].file_name, sample_file_text(kit[k]));
}
