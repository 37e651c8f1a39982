// The batch driver: checks the whole manifest, then renders its shard's rows, N at a time, each as its single run.
#include "batch/batch_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <list>
#include <ostream>
#include <sys/wait.h>
#include <unistd.h>

#include "audio/thread_count.h"
#include "batch/manifest.h"
#include "batch/progress_line.h"
#include "batch/row_process.h"
#include "batch/run_index.h"
#include "batch/shards.h"
#include "text/printable.h"
#include "text/word_list.h"

namespace {

// A manifest with a thousand bad rows is told in this many lines, and how many more there are.
constexpr std::size_t kProblemsShown = 20;

// Its own executable: each row runs exactly the program the batch is.
constexpr const char* kSelf = "/proc/self/exe";

// The option parser in run_batch_command writes straight into manifest, out and jobs. The part is
// set apart from them: it keeps its default unless --shard was given, because that text has to go
// through parse_shard first.
struct batch_request {
    std::string manifest;
    std::string out;
    shard part;
    // The command line admits 1 to 1024. render_rows starts no further row while this many are
    // running.
    int jobs = 1;
};

// Gives SIGCHLD a handler in place of its default action, which is to ignore the signal. The body
// is empty because the signal is blocked and taken by sigwaitinfo in render_rows, where the ended
// rows are reaped.
void on_child(int) {}

// Whether the row is in an index with the same fields and the same files, all intact.
bool done_before(const manifest_row& row, const std::map<std::string, std::vector<index_entry>>& indexed,
                 const std::filesystem::path& out)
{
    // A name can have several entries, so they are tried from the back of the list, the last one
    // first, until one matches in full.
    const auto found = indexed.find(row.name);
    if (found == indexed.end()) return false;
    for (auto entry = found->second.rbegin(); entry != found->second.rend(); ++entry) {
        // The cheap comparisons come first, so that files_intact looks at the folder only for an
        // entry that could count. A changed field gives another hash, and the row is then rendered
        // again.
        if (entry->field_hash != row.field_hash || entry->files.size() != row.files.size()) continue;
        bool same = true;
        // The file names are compared place by place, so the same names in another order do not
        // match. The order in which row_checker::check fills row.files therefore matters here.
        for (std::size_t k = 0; k < row.files.size(); ++k) same = same && entry->files[k].file == row.files[k];
        if (same && files_intact(out, *entry)) return true;
    }
    return false;
}

// Names a row in the failure messages and in the closing list. The line number finds it in the
// manifest even where the printable form of the name differs from its bytes.
std::string row_label(const manifest_row& row)
{
    return "'" + printable(row.name, 80) + "' (line " + std::to_string(row.line) + ")";
}

// Renders the rows, jobs at a time; returns the exit status, or the signal that stopped it.
int render_rows(const std::vector<const manifest_row*>& rows, const batch_request& request,
                const std::filesystem::path& out, index_writer& index, progress_line& progress, int& stopped_by)
{
    sigset_t signals;
    sigemptyset(&signals);
    // SIGCHLD waits in the same set as the signals that stop the batch, so one sigwaitinfo call
    // hears of both.
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&signals, s);
    // The signals are taken one at a time where the batch waits, so that a row is never half
    // moved into place nor half indexed.
    struct sigaction child{};
    child.sa_handler = on_child;
    sigaction(SIGCHLD, &child, nullptr);
    // Blocked before the first row starts. A child that ends before the loop reaches its wait
    // leaves SIGCHLD pending, so its end is not missed.
    sigprocmask(SIG_BLOCK, &signals, nullptr);

    // Each row's run takes its share of the cores, so that the jobs at once never ask for more
    // threads than there are cores.
    const int threads = std::max(1, usable_cores() / std::max(1, request.jobs));
    // A list, because its elements stay where they are while others come and go, and because one
    // can be spliced out to the ended rows without being copied or moved.
    std::list<row_process> running;
    std::vector<const manifest_row*> failed;
    std::size_t next = 0;
    int status = 0;
    // Fills the free places from the rows still waiting. It is called once before the loop and
    // again each time children have been reaped, and next carries on from where the last call
    // stopped.
    const auto start_rows = [&] {
        while (next < rows.size() && static_cast<int>(running.size()) < request.jobs) {
            const manifest_row& row = *rows[next++];
            row_process& process = running.emplace_back();
            if (const std::string why = process.start(kSelf, row, out, threads); !why.empty()) {
                // A row that did not start has to leave the list: no child of its would ever be
                // reaped, and the loop below would wait for it without end. The place it frees
                // goes to the next row within the same loop.
                running.pop_back();
                progress.message("row " + row_label(row) + " failed: " + why);
                progress.failed(row.seconds);
                failed.push_back(&row);
            }
        }
    };
    start_rows();
    // Ends when nothing runs any more. Since start_rows fills the places before this is tested
    // again, an empty list also means that no row is waiting.
    while (!running.empty()) {
        siginfo_t info;
        const int s = sigwaitinfo(&signals, &info);
        // A failed wait, such as one interrupted by a signal outside the set, has taken nothing,
        // so the loop waits again.
        if (s < 0) continue;
        if (s != SIGCHLD) {
            // One of the stopping signals came. The runs in hand are abandoned, no further row
            // starts, and run_batch_command learns of the signal through stopped_by.
            stopped_by = s;
            for (row_process& process : running) process.abandon();
            running.clear();
            break;
        }
        // The rows that ended, with their statuses.
        std::list<row_process> ended;
        std::vector<int> statuses;
        int child_status = 0;
        pid_t pid;
        // Pending SIGCHLDs merge into one, so three children that end together may wake the loop
        // once. waitpid is therefore repeated until it has no more ended children to give.
        while ((pid = waitpid(-1, &child_status, WNOHANG)) > 0)
            for (auto process = running.begin(); process != running.end(); ++process)
                if (process->pid() == pid) {
                    // Splicing moves the node itself, so the iterator now belongs to ended and the
                    // search has to stop here. The status is pushed in step with it, which keeps
                    // the two sequences in the same order.
                    ended.splice(ended.end(), running, process);
                    statuses.push_back(child_status);
                    break;
                }
        // The next rows render while the ended ones are checked, digested and put in place.
        start_rows();
        std::size_t k = 0;
        for (row_process& process : ended) {
            const manifest_row& row = process.row();
            index_entry entry;
            // The k-th status belongs to the k-th ended row. finish fills the entry that is
            // appended to the index next.
            std::string why = process.finish(statuses[k++], entry);
            // Only a row that finished without a problem is indexed. One that cannot be indexed
            // counts as failed, because a later batch would not find it in the index and would
            // render it again.
            if (why.empty()) why = index.append(entry);
            if (why.empty()) {
                progress.rendered(row.seconds, entry.seconds);
            } else {
                progress.message("row " + row_label(row) + " failed: " + why);
                progress.failed(row.seconds);
                failed.push_back(&row);
            }
        }
    }
    // Unblocked only after the loop, when each row that ended has been dealt with.
    // run_batch_command relies on this when it raises the stopping signal again.
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
    progress.close();
    if (!failed.empty()) {
        std::vector<std::string> labels;
        // The rows are listed in the order they failed, which with several jobs need not be the
        // order of the manifest.
        for (const manifest_row* row : failed) labels.push_back(row_label(*row));
        progress.message(std::to_string(failed.size()) + (failed.size() == 1 ? " row" : " rows") + " failed: " +
                         listed(labels, " and ") + "; the others are in place. Mend " +
                         (failed.size() == 1 ? "it" : "them") + " and run the same command again to render " +
                         (failed.size() == 1 ? "it." : "them."));
        progress.close();
        status = 1;
    }
    return status;
}

}  // namespace

// The steps run from what touches nothing to what writes: command line, manifest, folder, index,
// then the rows. A mistake in the first two returns 2 before the folder is made. A failure to make
// the folder or open the index returns 1 before any row starts.
int run_batch_command(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    CLI::App app("drumdice batch renders every row of a manifest (a CSV file with a row per run) as the run "
                 "drumdice --seed SEED --kit KIT [--style STYLE] [--form FORM] OPTIONS would make it with the "
                 "row's answers, into DIR, each row's files beside NAME.onsets.csv, its labels. A row already done with the "
                 "same fields is not rendered again.",
                 "drumdice batch");
    app.footer("The manifest's columns: name, seed, kit, style, tempo, measures, repetitions, completes, kick, "
               "toms, snare, hihat, form, options. Over many machines: parallel drumdice batch m.csv --out d "
               "--shard {}/8 ::: $(seq 0 7)");
    batch_request request;
    std::string shard_text;
    app.add_option("manifest", request.manifest, "The manifest, a CSV file with a header row")
        ->required()
        ->type_name("MANIFEST.csv");
    app.add_option("--out", request.out, "The folder the rows' files go into; made where it is not")
        ->required()
        ->type_name("DIR");
    app.add_option("--shard", shard_text,
                   "Render only the rows of shard I of N (I from 0 to N-1): a split by the rows' names, the "
                   "same on every machine, in which every row is in one shard")
        ->type_name("I/N")
        ->check(CLI::Validator(
            [](const std::string& text) {
                // CLI11 takes an empty string from a validator as acceptance and any other text as
                // the error to show.
                return parse_shard(text) ? std::string()
                                         : "'" + printable(text, 40) +
                                               "' is not a shard; give I/N with N 1 or more and I from 0 to N-1";
            },
            ""));
    app.add_option("--jobs", request.jobs, "Render N rows at once (default 1): as many as the cores to spare")
        ->type_name("N")
        ->check(CLI::Range(1, 1024));
    try {
        // CallForHelp derives from ParseError, so it has to be caught first; otherwise --help
        // would be reported as a mistake and return 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help() << std::flush;
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "drumdice batch: " << e.what() << "\nRun 'drumdice batch --help' for the options." << std::endl;
        return 2;
    }
    // The validator has already refused any text that parse_shard cannot read, so the result can
    // be dereferenced without a test.
    if (!shard_text.empty()) request.part = *parse_shard(shard_text);

    const std::filesystem::path manifest_path(request.manifest);
    const manifest rows = read_manifest(manifest_path);
    if (!rows.problems.empty()) {
        // One problem is enough to stop the batch, but up to kProblemsShown are printed so that
        // they can be mended together. With 25 problems, 20 are shown and the last line speaks of
        // 5 more.
        for (std::size_t k = 0; k < rows.problems.size() && k < kProblemsShown; ++k)
            err << "drumdice batch: " << quoted_path(manifest_path) << " " << rows.problems[k] << '\n';
        if (rows.problems.size() > kProblemsShown)
            err << "drumdice batch: and " << rows.problems.size() - kProblemsShown << " more problems.\n";
        err << "drumdice batch: no row was rendered and nothing was written." << std::endl;
        return 2;
    }

    const std::filesystem::path folder(request.out);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        err << "drumdice batch: cannot make the folder " << quoted_path(folder) << ": " << error.message()
            << "; give another --out." << std::endl;
        return 1;
    }
    index_writer index;
    if (const std::string why = index.open(folder / index_file_name(request.part.index, request.part.count));
        !why.empty()) {
        err << "drumdice batch: " << why << "." << std::endl;
        return 1;
    }
    remove_abandoned_row_folders(folder);

    const auto indexed = read_indexes(folder);
    // Points into rows.rows, which must not change or go away until render_rows has returned.
    std::vector<const manifest_row*> to_render;
    // Counts the shard's rows whether done or not, while seconds adds up only those still to
    // render.
    int shard_rows = 0;
    double seconds = 0.0;
    for (const manifest_row& row : rows.rows) {
        if (!in_shard(row.name, request.part)) continue;
        ++shard_rows;
        if (done_before(row, indexed, folder)) continue;
        to_render.push_back(&row);
        seconds += row.seconds;
    }
    progress_line progress(err, isatty(STDERR_FILENO) != 0, shard_rows, shard_rows - static_cast<int>(to_render.size()),
                           seconds);
    const auto start = std::chrono::steady_clock::now();
    // Stays 0 unless render_rows is stopped. No signal has the number 0, so it can stand for none.
    int stopped_by = 0;
    const int status = render_rows(to_render, request, folder, index, progress, stopped_by);
    if (stopped_by != 0) {
        progress.message(std::string("stopped by ") + strsignal(stopped_by) +
                         "; the rows in hand were cleaned away and those done are kept. Run the same "
                         "command again to go on.");
        // With the default action restored, raising the signal again ends the process by it, so
        // the caller sees a death by signal and not an ordinary exit. The return below is reached
        // only if the process outlives that.
        std::signal(stopped_by, SIG_DFL);
        std::raise(stopped_by);
        return 128 + stopped_by;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // For a shard of 10 rows with 4 done before and 1 failure, to_render holds 6, rendered is 5
    // and before is 4.
    const int rendered = static_cast<int>(to_render.size()) - progress.failures();
    const int before = shard_rows - static_cast<int>(to_render.size());
    char hours[32];
    std::snprintf(hours, sizeof hours, "%.2f", progress.hours_rendered());
    progress.message("rendered " + std::to_string(rendered) + (rendered == 1 ? " row (" : " rows (") + hours +
                     " hours of track) in " + duration_text(elapsed) + " into " + quoted_path(folder) +
                     (before > 0 ? "; " + std::to_string(before) + (before == 1 ? " was" : " were") + " done already"
                                 : std::string()) +
                     ".");
    progress.close();
    // Still 1 when a row failed: the summary is printed in that case too, and only the status
    // tells a script that rows are left.
    return status;
}
