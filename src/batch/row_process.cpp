// A row's run: fork and exec of drumdice itself, never through a shell, and its files moved into place whole.
#include "batch/row_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "batch/track_sound.h"
#include "files/file_replace.h"
#include "text/printable.h"

namespace {

constexpr const char* kMessagesFile = ".messages";
// Locked while a batch uses the folder. Not the folder itself: the run locks that while it
// puts its files in place.
constexpr const char* kLockFile = ".lock";

// Held shared while a folder and its lock are made, exclusively while abandoned folders are
// looked for, so that a folder another batch is making is never taken for an abandoned one.
class making_lock {
public:
    making_lock(const std::filesystem::path& out, int how)
        : fd_(::open((out / ".drumdice-batch.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (fd_ >= 0)
            while (::flock(fd_, how) != 0 && errno == EINTR) {
            }
    }
    ~making_lock()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    making_lock(const making_lock&) = delete;
    making_lock& operator=(const making_lock&) = delete;

private:
    int fd_;
};

// The last lines of what the run said on its standard error, for the row's message.
std::string run_messages(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line.rfind("drumdice: playing ", 0) != 0) lines.push_back(line);
    const std::size_t keep = 4;
    std::string text;
    for (std::size_t k = lines.size() > keep ? lines.size() - keep : 0; k < lines.size(); ++k)
        text += "\n    " + printable(lines[k]);
    return text;
}

// A file's lines, but for the header: the strikes of an onsets file.
std::int64_t strike_lines(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::int64_t lines = 0;
    std::vector<char> block(1 << 16);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        for (std::streamsize k = 0; k < in.gcount(); ++k) lines += block[static_cast<std::size_t>(k)] == '\n';
    }
    return lines > 0 ? lines - 1 : 0;
}

std::string describe_status(int status)
{
    if (WIFSIGNALED(status)) return std::string("the run was ended by ") + strsignal(WTERMSIG(status));
    // The exit statuses a child gives before drumdice starts (the shells' own for these).
    if (WEXITSTATUS(status) == 126) return "drumdice could not be started in the row's folder";
    if (WEXITSTATUS(status) == 127) return "drumdice could not be started from /proc/self/exe";
    return "the run failed with exit status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

row_process::~row_process() { abandon(); }

std::string row_process::start(const std::string& program, const manifest_row& row, const std::filesystem::path& out,
                               int threads)
{
    row_ = &row;
    out_ = out;
    {
        const making_lock making(out, LOCK_SH);
        std::string pattern = (out / (std::string(kRowFolderPrefix) + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return "cannot make a folder in " + quoted_path(out) + ": " + std::strerror(errno);
        folder_ = pattern;
        folder_lock_ = ::open((folder_ / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (folder_lock_ < 0 || ::flock(folder_lock_, LOCK_EX) != 0)
            return "cannot lock a folder in " + quoted_path(out) + ": " + std::strerror(errno);
    }

    // The answers fit the pipe's buffer many times over: written whole before the run reads.
    int answers[2];
    if (::pipe2(answers, O_CLOEXEC) != 0) return std::string("cannot make a pipe: ") + std::strerror(errno);
    const ssize_t written = ::write(answers[1], row.answers.data(), row.answers.size());
    ::close(answers[1]);
    if (written != static_cast<ssize_t>(row.answers.size())) {
        ::close(answers[0]);
        return "cannot pass the row's answers to its run";
    }
    std::vector<std::string> arguments{program};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    if (!row.threads_given) arguments.insert(arguments.end(), {"--threads", std::to_string(threads)});
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string messages = (folder_ / kMessagesFile).string();

    pid_ = ::fork();
    if (pid_ < 0) {
        ::close(answers[0]);
        return std::string("cannot start the row's run: ") + std::strerror(errno);
    }
    if (pid_ == 0) {
        // Only async-signal-safe calls from here to exec.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        const int err = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::chdir(folder_.c_str()) != 0 || null < 0 || err < 0 || ::dup2(answers[0], 0) < 0 || ::dup2(null, 1) < 0 ||
            ::dup2(err, 2) < 0)
            ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(answers[0]);
    return {};
}

std::string row_process::finish(int status, index_entry& entry)
{
    pid_ = -1;
    const manifest_row& row = *row_;
    const auto fail = [&](const std::string& why) {
        const std::string said = run_messages(folder_ / kMessagesFile);
        remove_folder();
        return said.empty() ? why : why + "; the run said:" + said;
    };
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(describe_status(status));
    for (const std::string& file : row.files)
        if (!std::filesystem::exists(folder_ / file)) return fail("the run wrote no " + quoted_path(file));

    // A track that is silent although its score strikes is what a broken kit or renderer
    // gives, and a data set must not take it for a quiet one.
    track_sound sound;
    if (const std::string why = read_track_sound(folder_ / row.files.front(), sound); !why.empty()) return fail(why);
    const std::string& onsets = row.files.back();
    if (sound.silent)
        if (const std::int64_t strikes = strike_lines(folder_ / onsets); strikes > 0)
            return fail("its track is silent, though its score has " + std::to_string(strikes) +
                        " strikes; check the kit's files with drumdice-kit check --sound");

    entry = {row.name, row.field_hash, sound.rate > 0 ? static_cast<double>(sound.frames) / sound.rate : 0.0, {}};
    for (const std::string& file : row.files) {
        file_digest digest;
        if (const std::string why = digest_file(folder_ / file, digest); !why.empty()) return fail(why);
        entry.files.push_back({file, digest});
    }
    {
        // The renames of one name wait for a single run's on it, and it for these.
        const placement_lock placing((out_ / row.files.front()).string());
        for (const std::string& file : row.files)
            if (std::rename((folder_ / file).c_str(), (out_ / file).c_str()) != 0)
                return fail("cannot move " + quoted_path(file) + " into " + quoted_path(out_) + ": " +
                            std::strerror(errno));
    }
    // The renames reach the disk before the index says the row is done.
    if (const int dir = ::open(out_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    remove_folder();
    return {};
}

void row_process::abandon()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    remove_folder();
}

void row_process::remove_folder()
{
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
    if (folder_lock_ >= 0) {
        ::close(folder_lock_);
        folder_lock_ = -1;
    }
}

void remove_abandoned_row_folders(const std::filesystem::path& out)
{
    const making_lock cleaning(out, LOCK_EX);
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(out, error)) {
        if (item.path().filename().string().rfind(kRowFolderPrefix, 0) != 0 || !item.is_directory(error)) continue;
        const int fd = ::open((item.path() / kLockFile).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // A folder without its lock file died in its making.
            if (errno == ENOENT) {
                std::error_code ignored;
                std::filesystem::remove_all(item.path(), ignored);
            }
            continue;
        }
        // A batch that still runs holds its folders' locks.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(item.path(), ignored);
        }
        ::close(fd);
    }
}
