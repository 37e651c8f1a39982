// Whole-or-nothing file writing with plain POSIX calls, so each step reports its own errno.
#include "files/file_replace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "text/printable.h"

namespace {

// The temporary files a signal must remove. A signal handler can reach nothing but
// process-wide state, so they are kept here, as plain characters it can read safely; a run
// writes at most its WAV file, five stems and a MIDI file at once, a kit its 25 files.
constexpr int kSlots = 32;
char g_temporary[kSlots][PATH_MAX + 64];
volatile std::sig_atomic_t g_in_use[kSlots] = {};
int g_armed_files = 0;

// Every signal a process can catch whose default action ends it. The faults (SIGSEGV and
// the like) are among them: a crash part-way must not leave hundreds of megabytes behind.
const std::vector<int>& ending_signals()
{
    static const std::vector<int> signals = [] {
        std::vector<int> list = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,
                                 SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM,
                                 SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
#ifdef SIGSTKFLT
        list.push_back(SIGSTKFLT);
#endif
#ifdef SIGIO
        list.push_back(SIGIO);
#endif
#ifdef SIGPWR
        list.push_back(SIGPWR);
#endif
#ifdef SIGRTMIN
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) list.push_back(s);
#endif
        return list;
    }();
    return signals;
}

// Only a signal left to its default action is taken over: one that is ignored stays ignored
// (SIGXFSZ, so that a file-size limit fails a write instead of ending the run; SIGHUP under
// nohup), and one with a handler of its own keeps it.
bool g_taken[NSIG] = {};
struct sigaction g_previous[NSIG];

// While a set of files is put in place, an interrupt waits for the last rename, so that the
// set is all old or all new; the faults cannot wait, since their instruction would run again.
std::atomic<bool> g_holding_interrupts{false};
std::atomic<int> g_held_interrupt{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

bool is_fault(int signal_number)
{
    for (const int fault : {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS})
        if (signal_number == fault) return true;
    return false;
}

extern "C" void remove_and_reraise(int signal_number)
{
    // Whichever thread the signal reached, the renames go on to the end of the set.
    if (g_holding_interrupts.load() && !is_fault(signal_number)) {
        int none = 0;
        g_held_interrupt.compare_exchange_strong(none, signal_number);
        return;
    }
    const int saved_errno = errno;
    for (int k = 0; k < kSlots; ++k)
        if (g_in_use[k]) ::unlink(g_temporary[k]);
    // The default action ends the process with the signal's own status once the handler
    // returns and the signal is no longer blocked.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal_number, &plain, nullptr);
    raise(signal_number);
    errno = saved_errno;
}

// Signals wait while the list changes, so the handler never sees half a name.
class interrupts_held {
public:
    interrupts_held()
    {
        sigset_t interrupts;
        sigemptyset(&interrupts);
        for (int s : ending_signals()) sigaddset(&interrupts, s);
        pthread_sigmask(SIG_BLOCK, &interrupts, &previous_);
    }
    ~interrupts_held() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    interrupts_held(const interrupts_held&) = delete;
    interrupts_held& operator=(const interrupts_held&) = delete;

private:
    sigset_t previous_;
};

void take_ending_signals()
{
    struct sigaction action {};
    action.sa_handler = remove_and_reraise;
    sigemptyset(&action.sa_mask);
    for (int s : ending_signals()) sigaddset(&action.sa_mask, s);
    for (int s : ending_signals()) {
        struct sigaction current {};
        if (sigaction(s, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        g_taken[s] = sigaction(s, &action, &g_previous[s]) == 0;
    }
}

void give_back_ending_signals()
{
    for (int s : ending_signals())
        if (g_taken[s]) {
            sigaction(s, &g_previous[s], nullptr);
            g_taken[s] = false;
        }
}

// The slot that remembers the file, or -1 when none is free or the name is too long.
int arm_interrupt_cleanup(const std::string& temporary)
{
    int slot = 0;
    while (slot < kSlots && g_in_use[slot]) ++slot;
    if (slot == kSlots || temporary.size() >= sizeof g_temporary[0]) return -1;
    std::memcpy(g_temporary[slot], temporary.c_str(), temporary.size() + 1);
    g_in_use[slot] = 1;
    if (g_armed_files++ == 0) take_ending_signals();
    return slot;
}

void disarm_interrupt_cleanup(int& slot)
{
    if (slot < 0) return;
    const interrupts_held held;
    g_in_use[slot] = 0;
    slot = -1;
    if (--g_armed_files == 0) give_back_ending_signals();
}

// FNV-1a, 32 bits: the check half of a temporary's name.
std::uint32_t name_check(std::string_view file_name, std::string_view random_hex)
{
    std::uint32_t hash = 2166136261u;
    for (const std::string_view part : {file_name, std::string_view("/"), random_hex})
        for (const char c : part) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

std::string hex8(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

std::string file_name_of(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

std::string folder_of(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
}

// Eight hex digits no other run draws alike: from the kernel's generator, or failing that
// from the time, the process and a count.
std::uint32_t random_part()
{
    std::uint32_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value)) return value;
    static std::atomic<std::uint32_t> count{0};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint32_t>(now.tv_nsec) ^ (static_cast<std::uint32_t>(getpid()) << 12) ^
           (++count * 2654435761u);
}

// Temporaries of the target whose writer has gone: one killed outright or cut off by a power
// cut never removed its own. Its writer held a lock on it (flock) for as long as it lived,
// which the kernel lets go of however the process ends, so a temporary whose lock can be
// taken is abandoned, whichever process, PID namespace or container wrote it. Only names
// that check as drumdice's own are looked at, and only regular files: a user's file is
// never removed.
void remove_abandoned_temporaries(const std::string& target)
{
    const std::string target_name = file_name_of(target);
    DIR* const dir = ::opendir(folder_of(target).c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_temporary_name_of(target, entry->d_name)) continue;
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        struct stat named {};
        // Removed under the lock, and only while the name still leads to the file locked.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

file_calls g_calls;

// Writes all of [data, data + size), retrying short writes; false with errno set on failure.
bool write_all(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = g_calls.write(fd, data, std::min<std::size_t>(size, std::size_t{1} << 30));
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
    const int fd = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

file_calls set_file_calls(const file_calls& calls)
{
    const file_calls previous = g_calls;
    g_calls = calls;
    return previous;
}

std::string temporary_name(const std::string& target, std::uint32_t random)
{
    const std::string random_hex = hex8(random);
    return target + ".part-" + random_hex + hex8(name_check(file_name_of(target), random_hex));
}

bool is_temporary_name_of(const std::string& target, std::string_view name)
{
    const std::string prefix = file_name_of(target) + ".part-";
    if (name.size() != prefix.size() + 16 || !name.starts_with(prefix)) return false;
    const std::string_view digits = name.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return false;
    return digits.substr(8) == hex8(name_check(file_name_of(target), digits.substr(0, 8)));
}

replacement_file::replacement_file(std::string target) : target_(std::move(target)) {}

replacement_file::~replacement_file() { discard(); }

void replacement_file::discard()
{
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    release_lock();
    disarm_interrupt_cleanup(slot_);
}

void replacement_file::release_lock()
{
    if (lock_fd_ >= 0) ::close(lock_fd_);
    lock_fd_ = -1;
}

std::string replacement_file::fail(const char* step, int error)
{
    discard();
    return std::string("cannot ") + step + " '" + printable(target_) + "': " + std::strerror(error);
}

std::string replacement_file::create()
{
    // Beside the target (same folder, so the rename cannot cross file systems), under a name
    // of its own, and locked from the start to the rename: the lock tells another run that
    // the file is alive. The file is remembered for an interrupt before it exists.
    remove_abandoned_temporaries(target_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporary_name(target_, random_part());
        const interrupts_held held;
        slot_ = arm_interrupt_cleanup(name);
        // Read and write: a library that writes a file may read back what it wrote.
        fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int error = errno;
        if (fd_ < 0) {
            disarm_interrupt_cleanup(slot_);
            if (error != EEXIST) return fail("create", error);
            continue;
        }
        temporary_ = name;
        // Kept open to the rename, so that the lock outlives the close of a finished file.
        lock_fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (lock_fd_ < 0) return fail("create", errno);
        // A file system without locks leaves none to take, so no other run removes the file
        // either. A run clearing abandoned temporaries may have taken this one in the instant
        // between its making and its lock: then it is gone, or about to be, and another name
        // is tried.
        struct stat status {};
        const bool lost = (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
                          (::fstat(fd_, &status) == 0 && status.st_nlink == 0);
        if (!lost) return {};
        discard();
    }
    return fail("create", EEXIST);
}

std::string replacement_file::write(const void* data, std::size_t size)
{
    if (fd_ < 0) return fail("write", EBADF);
    if (!write_all(fd_, static_cast<const unsigned char*>(data), size)) return fail("write", errno);
    written_ += size;
#if defined(SYNC_FILE_RANGE_WRITE)
    // The disk starts on what is written while the rest is being made, so that the flush in
    // finish() waits only for the last stretch. Only a request: finish() checks the flush.
    if (written_ - flush_requested_ >= kEarlyFlushBytes) {
        ::sync_file_range(fd_, static_cast<off_t>(flush_requested_), static_cast<off_t>(written_ - flush_requested_),
                          SYNC_FILE_RANGE_WRITE);
        flush_requested_ = written_;
    }
#endif
    return {};
}

std::string replacement_file::seek(std::int64_t offset)
{
    if (fd_ < 0) return fail("write", EBADF);
    const off_t at = g_calls.seek(fd_, static_cast<off_t>(offset), SEEK_SET);
    if (at != static_cast<off_t>(offset)) return fail("write", at < 0 ? errno : EIO);
    return {};
}

std::string replacement_file::finish()
{
    if (fd_ < 0) return fail("write", EBADF);
    if (sync_(fd_) != 0) return fail("write", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail("finish writing", errno);
    return {};
}

std::string replacement_file::place()
{
    if (temporary_.empty() || fd_ >= 0) return fail("put the new file in place at", EBADF);
    if (g_calls.rename(temporary_.c_str(), target_.c_str()) != 0) return fail("put the new file in place at", errno);
    temporary_.clear();
    release_lock();
    disarm_interrupt_cleanup(slot_);
    flush_folder_of(target_);
    return {};
}

std::string replacement_file::commit()
{
    std::string failure = finish();
    return failure.empty() ? place() : failure;
}

placement_lock::placement_lock(const std::string& target)
{
    fd_ = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0)
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
        }
    // Held from here, not while waiting for another run: until then an interrupt ends the run
    // before any rename, its earlier set untouched.
    g_held_interrupt.store(0);
    g_holding_interrupts.store(true);
}

placement_lock::~placement_lock()
{
    g_holding_interrupts.store(false);
    if (fd_ >= 0) ::close(fd_);
    // The set is in place (or what could not be is said): the interrupt ends the run now, as
    // it would have, removing any temporary still left.
    if (const int held = g_held_interrupt.exchange(0); held != 0) raise(held);
}

std::string replace_file(const std::string& path, std::initializer_list<file_piece> pieces)
{
    replacement_file file(path);
    if (std::string failure = file.create(); !failure.empty()) return failure;
    for (const file_piece& piece : pieces)
        if (std::string failure = file.write(piece.data, piece.size); !failure.empty()) return failure;
    return file.commit();
}
