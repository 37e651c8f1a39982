// The final pause, done without a command processor.
#include "settings/key_wait.h"

#include <cerrno>
#include <csignal>
#include <ostream>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal's settings while raw mode is on, so that a signal can put them back.
struct saved_terminal {
    int fd = -1;
    termios settings{};
};
saved_terminal g_saved;  // only ever set between entering and leaving raw mode

extern "C" void restore_terminal_and_reraise(int signal_number)
{
    if (g_saved.fd >= 0) tcsetattr(g_saved.fd, TCSANOW, &g_saved.settings);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Drops what is left of the last answer's line, if it holds nothing but white space.
void drop_rest_of_answer_line(console_input& in)
{
    while (in.buffered() > 0) {
        const int c = in.peek();
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return;
        in.get();
        if (c == '\n') return;
    }
}

void wait_on_terminal(console_input& in)
{
    termios settings{};
    if (tcgetattr(in.fd(), &settings) != 0) return;
    g_saved = {in.fd(), settings};
    struct sigaction action {}, old_int {}, old_term {}, old_hup {};
    action.sa_handler = restore_terminal_and_reraise;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_int);
    sigaction(SIGTERM, &action, &old_term);
    sigaction(SIGHUP, &action, &old_hup);

    termios raw = settings;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSAFLUSH also drops keys typed before the prompt: only a fresh key counts.
    tcsetattr(in.fd(), TCSAFLUSH, &raw);
    in.drop_buffered();
    char key = 0;
    while (::read(in.fd(), &key, 1) < 0 && errno == EINTR) {
    }
    tcsetattr(in.fd(), TCSANOW, &settings);

    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
    sigaction(SIGHUP, &old_hup, nullptr);
    g_saved.fd = -1;
}

}  // namespace

void wait_for_key(console_input& in, std::ostream& out)
{
    out << "Press any key to continue . . ." << std::flush;
    if (isatty(in.fd())) {
        if (!in.ended()) wait_on_terminal(in);
    } else {
        drop_rest_of_answer_line(in);
        if (in.buffered() == 0 && !in.ended()) in.peek();  // blocks until a byte or the end
    }
    out << '\n' << std::flush;
}
