// Whole-or-nothing file writing with plain POSIX calls, so each step reports its own errno.
#include "wav/file_replace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <string_view>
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

extern "C" void remove_and_reraise(int signal_number)
{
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

// The process number of a temporary's name when rest (what follows "TARGET.part-") is
// exactly "PID-N" in decimal digits; 0 otherwise.
pid_t owner_of_temporary(std::string_view rest)
{
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == rest.size()) return 0;
    const auto digits = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) return 0;
    return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
}

// Temporaries of the target left by a process that no longer runs: one killed outright or
// cut off by a power cut never removed its own. A process that still runs (or that this one
// may not signal, which means it runs) keeps its file.
void remove_abandoned_temporaries(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".part-";
    DIR* const dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix)) continue;
        const pid_t owner = owner_of_temporary(name.substr(prefix.size()));
        if (owner <= 0 || owner == getpid()) continue;
        if (::kill(owner, 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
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
    return std::string("cannot ") + step + " '" + printable(target_) + "': " + std::strerror(error);
}

std::string replacement_file::create()
{
    // Beside the target (same folder, so the rename cannot cross file systems), named after
    // the process and a number in case a file of that name is already there. The file is
    // remembered for an interrupt before it exists.
    remove_abandoned_temporaries(target_);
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
    if (sync_(fd_) != 0) return fail("write", errno);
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
