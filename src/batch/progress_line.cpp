// The progress of a batch, estimated from the seconds of track rendered so far.
#include "batch/progress_line.h"

#include <cmath>
#include <cstdio>
#include <ostream>

// Counts rows as they end and the seconds of track they cover, and turns both into one status
// line. rendered and failed update the counters, then draw prints what text builds from them.
// Seconds really rendered are shown as hours, while the planned seconds of every ended row,
// failures included, drive the time left.
progress_line::progress_line(std::ostream& err, bool terminal, int rows, int skipped, double seconds)
    : err_(err), terminal_(terminal), rows_(rows), skipped_(skipped), seconds_(seconds)
{
    if (terminal_) draw();
}

std::string duration_text(double seconds)
{
    // Rounding comes before the unit is chosen, so 59.7 becomes 60 and reads "1 min 0 s", never
    // "60 s". Negative input counts as 0.
    const long s = std::lround(std::max(seconds, 0.0));
    char text[48];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
    else if (s >= 60)
        std::snprintf(text, sizeof text, "%ld min %ld s", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld s", s);
    return text;
}

std::string progress_line::text() const
{
    char counts[160];
    std::snprintf(counts, sizeof counts, "%d of %d rows", done_ + failed_ + skipped_, rows_);
    std::string line = counts;
    if (skipped_ > 0 || failed_ > 0) {
        line += " (";
        if (skipped_ > 0) line += std::to_string(skipped_) + " done before";
        if (failed_ > 0) line += (skipped_ > 0 ? ", " : "") + std::to_string(failed_) + " failed";
        line += ")";
    }
    char hours[96];
    std::snprintf(hours, sizeof hours, ", %.2f of %.2f hours rendered", rendered_seconds_ / 3600.0, seconds_ / 3600.0);
    line += hours;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Needs one ended row to avoid dividing by zero. If 3000 of 12000 planned seconds took 60 s,
    // the other 9000 give 60 / 3000 * 9000 = 180, "3 min 0 s".
    if (finished_seconds_ > 0.0 && finished_seconds_ < seconds_)
        line += ", about " + duration_text(elapsed / finished_seconds_ * (seconds_ - finished_seconds_)) + " left";
    return line;
}

void progress_line::draw()
{
    // The escape after the text erases what a longer earlier line left behind.
    if (terminal_)
        err_ << "\rdrumdice batch: " << text() << "\033[K" << std::flush;
    else
        err_ << "drumdice batch: " << text() << std::endl;
    drawn_ = true;
}

void progress_line::rendered(double planned, double seconds)
{
    ++done_;
    rendered_seconds_ += seconds;
    finished_seconds_ += planned;
    draw();
}

void progress_line::failed(double planned)
{
    ++failed_;
    finished_seconds_ += planned;
    draw();
}

void progress_line::message(const std::string& text)
{
    if (terminal_ && drawn_) err_ << "\r\033[K";
    err_ << "drumdice batch: " << text << std::endl;
    if (terminal_) draw();
}

void progress_line::close()
{
    // Clearing drawn_ keeps a second close from adding an empty line.
    if (terminal_ && drawn_) err_ << std::endl;
    drawn_ = false;
}
