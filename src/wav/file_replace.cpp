// Whole-or-nothing file writing with plain POSIX calls, so each step reports its own errno.
#include "wav/file_replace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The temporary file an interrupt must remove. A signal handler can reach nothing but
// process-wide state, so this is kept here, as plain characters it can read safely.
char g_interrupted_file[PATH_MAX + 64];
volatile std::sig_atomic_t g_interrupt_armed = 0;

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[3];

extern "C" void remove_and_reraise(int signal_number)
{
    if (g_interrupt_armed) ::unlink(g_interrupted_file);
    // The default action ends the process with the signal's own status.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal_number, &plain, nullptr);
    raise(signal_number);
}

void arm_interrupt_cleanup(const std::string& temporary)
{
    if (temporary.size() >= sizeof g_interrupted_file) return;  // too long a name to remember
    std::memcpy(g_interrupted_file, temporary.c_str(), temporary.size() + 1);
    struct sigaction action {};
    action.sa_handler = remove_and_reraise;
    sigemptyset(&action.sa_mask);
    for (int s : kInterrupts) sigaddset(&action.sa_mask, s);
    for (int k = 0; k < 3; ++k) sigaction(kInterrupts[k], &action, &g_previous[k]);
    g_interrupt_armed = 1;
}

void disarm_interrupt_cleanup()
{
    if (!g_interrupt_armed) return;
    for (int k = 0; k < 3; ++k) sigaction(kInterrupts[k], &g_previous[k], nullptr);
    g_interrupt_armed = 0;
}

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

// The folder holds the name: it is flushed too, so that the rename outlives a power cut.
// By then the new file is in place, so this is done as well as the file system allows and
// never reported as a failure to write it.
void flush_folder_of(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

replacement_file::replacement_file(std::string target) : target_(std::move(target)) {}

replacement_file::~replacement_file()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
        disarm_interrupt_cleanup();
    }
}

std::string replacement_file::fail(const char* step, int error)
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
        disarm_interrupt_cleanup();
        fd_ = -1;
    }
    return std::string("cannot ") + step + " '" + target_ + "': " + std::strerror(error);
}

std::string replacement_file::create()
{
    // Beside the target (same folder, so the rename cannot cross file systems), named after
    // the process and a number in case a file of that name is already there. The handlers
    // are in place before the file exists, and signals wait while both happen.
    sigset_t interrupts, previous_mask;
    sigemptyset(&interrupts);
    for (int s : kInterrupts) sigaddset(&interrupts, s);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = target_ + ".part-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        sigprocmask(SIG_BLOCK, &interrupts, &previous_mask);
        arm_interrupt_cleanup(temporary_);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int error = errno;
        if (fd_ < 0) disarm_interrupt_cleanup();
        sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
        if (fd_ >= 0) return {};
        if (error != EEXIST) return fail("create", error);
    }
    return fail("create", EEXIST);
}

std::string replacement_file::write(const void* data, std::size_t size)
{
    if (fd_ < 0) return fail("write", EBADF);
    if (!write_all(fd_, static_cast<const unsigned char*>(data), size)) return fail("write", errno);
    return {};
}

std::string replacement_file::commit()
{
    if (fd_ < 0) return fail("write", EBADF);
    if (::fsync(fd_) != 0) return fail("write", errno);
    const int fd = fd_;
    fd_ = -1;
    const bool closed = ::close(fd) == 0;
    const int close_error = errno;
    if (!closed || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = closed ? errno : close_error;
        ::unlink(temporary_.c_str());
        disarm_interrupt_cleanup();
        return fail(closed ? "put the new file in place at" : "finish writing", error);
    }
    disarm_interrupt_cleanup();
    flush_folder_of(target_);
    return {};
}

std::string replace_file(const std::string& path, std::initializer_list<file_piece> pieces)
{
    replacement_file file(path);
    if (std::string failure = file.create(); !failure.empty()) return failure;
    for (const file_piece& piece : pieces)
        if (std::string failure = file.write(piece.data, piece.size); !failure.empty()) return failure;
    return file.commit();
}
