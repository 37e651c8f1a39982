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

// The temporary files an interrupt must remove. A signal handler can reach nothing but
// process-wide state, so they are kept here, as plain characters it can read safely; a run
// writes at most its WAV file, five stems and a MIDI file at once.
constexpr int kSlots = 8;
char g_temporary[kSlots][PATH_MAX + 64];
volatile std::sig_atomic_t g_in_use[kSlots] = {};
int g_armed_files = 0;

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[3];

extern "C" void remove_and_reraise(int signal_number)
{
    for (int k = 0; k < kSlots; ++k)
        if (g_in_use[k]) ::unlink(g_temporary[k]);
    // The default action ends the process with the signal's own status.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal_number, &plain, nullptr);
    raise(signal_number);
}

// Signals wait while the list changes, so the handler never sees half a name.
class interrupts_held {
public:
    interrupts_held()
    {
        sigset_t interrupts;
        sigemptyset(&interrupts);
        for (int s : kInterrupts) sigaddset(&interrupts, s);
        sigprocmask(SIG_BLOCK, &interrupts, &previous_);
    }
    ~interrupts_held() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    interrupts_held(const interrupts_held&) = delete;
    interrupts_held& operator=(const interrupts_held&) = delete;

private:
    sigset_t previous_;
};

// The slot that remembers the file, or -1 when none is free or the name is too long.
int arm_interrupt_cleanup(const std::string& temporary)
{
    int slot = 0;
    while (slot < kSlots && g_in_use[slot]) ++slot;
    if (slot == kSlots || temporary.size() >= sizeof g_temporary[0]) return -1;
    std::memcpy(g_temporary[slot], temporary.c_str(), temporary.size() + 1);
    g_in_use[slot] = 1;
    if (g_armed_files++ == 0) {
        struct sigaction action {};
        action.sa_handler = remove_and_reraise;
        sigemptyset(&action.sa_mask);
        for (int s : kInterrupts) sigaddset(&action.sa_mask, s);
        for (int k = 0; k < 3; ++k) sigaction(kInterrupts[k], &action, &g_previous[k]);
    }
    return slot;
}

void disarm_interrupt_cleanup(int& slot)
{
    if (slot < 0) return;
    const interrupts_held held;
    g_in_use[slot] = 0;
    slot = -1;
    if (--g_armed_files == 0)
        for (int k = 0; k < 3; ++k) sigaction(kInterrupts[k], &g_previous[k], nullptr);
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

replacement_file::~replacement_file() { discard(); }

void replacement_file::discard()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    disarm_interrupt_cleanup(slot_);
}

std::string replacement_file::fail(const char* step, int error)
{
    discard();
    return std::string("cannot ") + step + " '" + target_ + "': " + std::strerror(error);
}

std::string replacement_file::create()
{
    // Beside the target (same folder, so the rename cannot cross file systems), named after
    // the process and a number in case a file of that name is already there. The file is
    // remembered for an interrupt before it exists.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = target_ + ".part-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        const interrupts_held held;
        slot_ = arm_interrupt_cleanup(name);
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int error = errno;
        if (fd_ >= 0) {
            temporary_ = name;
            return {};
        }
        disarm_interrupt_cleanup(slot_);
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

std::string replacement_file::finish()
{
    if (fd_ < 0) return fail("write", EBADF);
    if (::fsync(fd_) != 0) return fail("write", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail("finish writing", errno);
    return {};
}

std::string replacement_file::place()
{
    if (temporary_.empty() || fd_ >= 0) return fail("put the new file in place at", EBADF);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail("put the new file in place at", errno);
    temporary_.clear();
    disarm_interrupt_cleanup(slot_);
    flush_folder_of(target_);
    return {};
}

std::string replacement_file::commit()
{
    std::string failure = finish();
    return failure.empty() ? place() : failure;
}

std::string replace_file(const std::string& path, std::initializer_list<file_piece> pieces)
{
    replacement_file file(path);
    if (std::string failure = file.create(); !failure.empty()) return failure;
    for (const file_piece& piece : pieces)
        if (std::string failure = file.write(piece.data, piece.size); !failure.empty()) return failure;
    return file.commit();
}
