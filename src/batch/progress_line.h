// A batch's progress on standard error: rows done, hours rendered, time left; redrawn on a terminal.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

class progress_line {
public:
    // rows: the shard's; skipped: those already done; seconds: the length of the tracks to render.
    progress_line(std::ostream& err, bool terminal, int rows, int skipped, double seconds);

    // A row rendered, whose track was planned to be planned seconds long and is seconds long,
    // or a row that failed.
    void rendered(double planned, double seconds);
    void failed(double planned);
    // A message of its own, on a line of its own, the progress drawn again after it on a terminal.
    void message(const std::string& text);
    // Ends the line on a terminal.
    void close();

    // "12 of 200 rows (3 done before, 1 failed), 0.20 of 3.30 hours rendered, about 4 min left".
    std::string text() const;
    int failures() const { return failed_; }
    double hours_rendered() const { return rendered_seconds_ / 3600.0; }

private:
    void draw();

    std::ostream& err_;
    bool terminal_;
    int rows_, skipped_, done_ = 0, failed_ = 0;
    double seconds_, rendered_seconds_ = 0.0, finished_seconds_ = 0.0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    bool drawn_ = false;
};

// "1 h 05 min", "4 min 10 s", "12 s".
std::string duration_text(double seconds);
