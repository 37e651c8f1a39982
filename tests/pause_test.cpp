// The pause at the end of a run, on a real terminal: one fresh key, no echo, the terminal restored.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "test_support.h"

namespace {

// drumdice on a pseudo-terminal in a folder of its own.
class terminal_run {
public:
    explicit terminal_run(const std::filesystem::path& dir)
    {
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            execl(DRUMDICE_BINARY, DRUMDICE_BINARY, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~terminal_run()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

    // Reads what the program shows until `text` has appeared (or 20 s pass).
    bool wait_for(const std::string& text)
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (screen_.find(text) == std::string::npos)
            if (std::chrono::steady_clock::now() > give_up || !read_some(200)) return false;
        return true;
    }

    // True when the program has ended; waits up to `ms` for it.
    bool ended_within(int ms)
    {
        for (int waited = 0; waited <= ms; waited += 20) {
            read_some(0);
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                status_ = status;
                return true;
            }
            usleep(20000);
        }
        return false;
    }

    int status() const { return status_; }
    int master() const { return master_; }
    const std::string& screen() const { return screen_; }

private:
    bool read_some(int timeout_ms)
    {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return true;
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        screen_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::string screen_;
};

constexpr const char* kPause = "Press any key to continue . . .";

}  // namespace

TEST(Pause, WaitsOnATerminalForOneFreshKeyAndRestoresTheTerminal)
{
    const test_support::temp_dir dir;
    test_support::write_tiny_kit(dir.path());
    terminal_run run(dir.path());
    ASSERT_TRUE(run.wait_for("Name this file:"));
    run.type("beat\n120 1 1 1 0 0 0\n");
    ASSERT_TRUE(run.wait_for(kPause)) << run.screen();
    // The line break that ended the last answer is not the key.
    EXPECT_FALSE(run.ended_within(300));

    // The prompt is printed just before raw mode goes on.
    termios raw{};
    for (int tries = 0; tries < 250; ++tries) {
        ASSERT_EQ(tcgetattr(run.master(), &raw), 0);
        if ((raw.c_lflag & (ICANON | ECHO)) == 0) break;
        usleep(20000);
    }
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u) << "waits in raw mode without echo";

    run.type("q");
    ASSERT_TRUE(run.ended_within(5000));
    EXPECT_TRUE(WIFEXITED(run.status()) && WEXITSTATUS(run.status()) == 0);
    EXPECT_EQ(run.screen().find("q", run.screen().find(kPause)), std::string::npos) << "the key is not echoed";
}

TEST(Pause, RestoresTheTerminalWhenInterrupted)
{
    const test_support::temp_dir dir;
    test_support::write_tiny_kit(dir.path());
    terminal_run run(dir.path());
    ASSERT_TRUE(run.wait_for("Name this file:"));
    run.type("beat\n120 1 1 1 0 0 0\n");
    ASSERT_TRUE(run.wait_for(kPause)) << run.screen();
    run.type("\x03");  // Ctrl-C
    ASSERT_TRUE(run.ended_within(5000));
    EXPECT_TRUE(WIFSIGNALED(run.status()) && WTERMSIG(run.status()) == SIGINT);
    termios after{};
    ASSERT_EQ(tcgetattr(run.master(), &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

TEST(Pause, EndsAtOnceWhenPipedInputHasEnded)
{
    const test_support::temp_dir dir;
    test_support::write_tiny_kit(dir.path());
    const auto result = test_support::run_program(DRUMDICE_BINARY, "beat\n120 1 1 1 0 0 0\n", dir.path());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.out.ends_with(std::string(kPause) + "\n"));
}
