// What the world does to a run from outside: a reader of its output that has gone, and a signal
// between the renames of its files. The files come out whole and of one run, and the run says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::temp_dir;
using test_support::write_file;

constexpr const char* kAnswers = "beat\n120 2 1 1 60 60 60\n";
const char* const kSet[] = {"beat.wav",      "beat.mid",      "beat-kick.wav", "beat-tom1.wav",
                            "beat-tom2.wav", "beat-floor.wav", "beat-snare.wav"};

std::map<std::string, std::string> set_in(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const char* name : kSet) files[name] = fs::exists(dir / name) ? read_file(dir / name) : "(none)";
    return files;
}

// Where a started run's standard output and error go: a file of the folder, or a pipe whose
// reading end is closed before the run starts.
enum class sink { file, closed_pipe };

// drumdice started in dir with the answers on its standard input, every signal at its default
// action whatever this process does with them, and the environment given added to this one's.
class started_run {
public:
    started_run(const fs::path& dir, const std::string& arguments, const std::vector<std::string>& environment = {},
                sink out = sink::file, sink err = sink::file)
    {
        write_file(dir / "answers", kAnswers);
        std::vector<std::string> args = {DRUMDICE_BINARY};
        for (std::size_t from = 0; from < arguments.size();) {
            const std::size_t blank = arguments.find(' ', from);
            const std::size_t to = blank == std::string::npos ? arguments.size() : blank;
            if (to > from) args.push_back(arguments.substr(from, to - from));
            from = to + 1;
        }
        // Each variable given replaces this process's of that name.
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            if (std::none_of(environment.begin(), environment.end(),
                             [&](const std::string& given) { return given.rfind(name, 0) == 0; }))
                env.push_back(entry);
        }
        env.insert(env.end(), environment.begin(), environment.end());
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string folder = dir.string();
        int pipe_ends[2] = {-1, -1};
        if (out == sink::closed_pipe || err == sink::closed_pipe) {
            EXPECT_EQ(::pipe(pipe_ends), 0);
            ::close(pipe_ends[0]);
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls a forked child may make.
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            const int in = ::open("answers", O_RDONLY);
            const int said = ::open("said", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int printed = ::open("printed", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(in, 0);
            ::dup2(out == sink::closed_pipe ? pipe_ends[1] : printed, 1);
            ::dup2(err == sink::closed_pipe ? pipe_ends[1] : said, 2);
            for (const int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(s, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
    }
    started_run(const started_run&) = delete;
    started_run& operator=(const started_run&) = delete;
    ~started_run()
    {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }

    void send(int signal_number) const { ::kill(pid_, signal_number); }
    // The raw wait status once it ends (two minutes at most).
    int wait()
    {
        int status = 0;
        for (int k = 0; k < 12000; ++k) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                waited_ = true;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        ADD_FAILURE() << "the run did not end within two minutes";
        return status;
    }

private:
    pid_t pid_ = -1;
    bool waited_ = false;
};

bool wait_for(const fs::path& file)
{
    for (int k = 0; k < 12000 && !fs::exists(file); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(file);
}

}  // namespace

TEST(OutsideTheRun, AReaderOfItsOutputThatHasGoneLosesNoFileAndAClosedStandardOutputIsAFailure)
{
    const struct {
        const char* label;
        sink out, err;
        int status;           // the exit status expected
        const char* message;  // on stderr, when it is a file
    } cases[] = {
        {"standard output", sink::closed_pipe, sink::file, 1,
         "drumdice: cannot write to standard output (Broken pipe); check where it is redirected to. The track was "
         "written to 'beat.wav' all the same.\n"},
        {"standard error", sink::file, sink::closed_pipe, 0, nullptr},
        {"both", sink::closed_pipe, sink::closed_pipe, 1, nullptr},
    };
    for (const auto& c : cases) {
        const temp_dir dir;
        test_support::write_tiny_kit(dir.path());
        started_run run(dir.path(), "--seed 3 --midi --stems", {}, c.out, c.err);
        const int status = run.wait();
        ASSERT_TRUE(WIFEXITED(status)) << c.label << ": ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.label;
        for (const auto& [name, bytes] : set_in(dir.path())) EXPECT_NE(bytes, "(none)") << c.label << ": " << name;
        if (c.message != nullptr) {
            EXPECT_EQ(read_file(dir / "said"), c.message) << c.label;
        }
        if (c.out == sink::file) {
            EXPECT_NE(read_file(dir / "printed").find("done.\n"), std::string::npos) << c.label;
        }
    }
}

TEST(OutsideTheRun, ASignalBetweenTheRenamesOfASetWaitsForTheLastAndThenEndsTheRunAsItWould)
{
    // Each seed's set alone, to tell the runs' files apart.
    std::map<std::string, std::string> alone[2];
    for (const int seed : {1, 2}) {
        const temp_dir solo;
        test_support::write_tiny_kit(solo.path());
        started_run run(solo.path(), "--midi --stems --seed " + std::to_string(seed));
        const int status = run.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(solo / "said");
        alone[seed - 1] = set_in(solo.path());
    }
    for (const char* name : kSet) ASSERT_NE(alone[0][name], alone[1][name]) << name;

    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
        // The earlier run's set in place; the later one held once its WAV file is renamed,
        // before its MIDI file and stems are, and signalled there.
        const temp_dir dir;
        const temp_dir hold;
        test_support::write_tiny_kit(dir.path());
        {
            started_run earlier(dir.path(), "--midi --stems --seed 1");
            ASSERT_EQ(earlier.wait(), 0);
        }
        started_run later(dir.path(), "--midi --stems --seed 2",
                          {"RENAME_HOLD_TARGET=beat.wav", "RENAME_HOLD_FOLDER=" + hold.path().string(),
                           "LD_PRELOAD=" DRUMDICE_RENAME_HOLD,
                           "ASAN_OPTIONS=" + std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") +
                               ":verify_asan_link_order=0"});
        ASSERT_TRUE(wait_for(hold / "held")) << read_file(dir / "said");
        later.send(signal_number);
        // Time for the signal to arrive while the run is held.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        write_file(hold / "go", "");
        const int status = later.wait();
        const std::string label = strsignal(signal_number);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
            << label << ": wait status " << status << "; " << read_file(dir / "said");
        const std::map<std::string, std::string> left = set_in(dir.path());
        for (const char* name : kSet)
            EXPECT_EQ(left.at(name) == alone[1][name] ? "later" : left.at(name) == alone[0][name] ? "earlier" : "other",
                      std::string("later"))
                << label << ": " << name;
        // No temporary is left beside them.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << label << ": " << entry.path();
    }
}
