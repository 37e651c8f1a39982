// Kit-file parsing throughput, in MB of sample text per second, over a whole kit: reading its
// files alone (the bytes copied into a buffer and nothing done with them), the yardstick the
// others are measured against; from its files through load_sample with one buffer kept from
// file to file, as a run reads them; from its text in memory through sample_text_reader; and
// through load_kit_files, the run's own loader, which reads on two threads and so is timed by
// the clock on the wall. The kit
// is the one in the folder that DRUMDICE_BENCH_KIT names (scripts/bench.sh points it at the
// default kit); without it, a stand-in of decaying noise, whose random digit counts parse
// more slowly than a real kit's. The records keep their memory from one iteration to the
// next, so this times the parsing: the first touch of fresh memory is what the end-to-end
// runs time.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <system_error>
#include <string>
#include <unistd.h>
#include <vector>

#include "score/drum_kit.h"
#include "audio/kit_loading.h"
#include "audio/sample_file.h"
#include "decaying_noise.h"
#include "kit_tool/sample_text_writer.h"

namespace {

// The 25 kit files, in a temporary folder of their own when they are the stand-in.
class bench_kit {
public:
    bench_kit()
    {
        if (const char* named = std::getenv("DRUMDICE_BENCH_KIT"); named != nullptr && *named != '\0') {
            folder_ = named;
            label_ = "kit in " + folder_.string();
            return;
        }
        char made[] = "/tmp/drumdice-bench-XXXXXX";
        if (mkdtemp(made) == nullptr) return;
        folder_ = made;
        temporary_ = true;
        label_ = "stand-in kit of decaying noise";
        for (int k = 0; k < kKitFiles; ++k) {
            const std::string text = sample_file_text(stand_in_hit(k));
            std::ofstream(path(k), std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        }
    }
    ~bench_kit()
    {
        std::error_code ignored;
        if (temporary_) std::filesystem::remove_all(folder_, ignored);
    }
    bench_kit(const bench_kit&) = delete;
    bench_kit& operator=(const bench_kit&) = delete;

    bool ready() const { return !folder_.empty(); }
    const std::filesystem::path& folder() const { return folder_; }
    const std::string& label() const { return label_; }
    std::filesystem::path path(int k) const { return folder_ / kKitLoadOrder[static_cast<std::size_t>(k)].file_name; }
    std::array<std::string, kKitFiles> paths() const
    {
        std::array<std::string, kKitFiles> all;
        for (int k = 0; k < kKitFiles; ++k) all[static_cast<std::size_t>(k)] = path(k).string();
        return all;
    }
    // The bytes of all 25 files.
    std::size_t bytes() const
    {
        std::size_t total = 0;
        for (int k = 0; k < kKitFiles; ++k) total += static_cast<std::size_t>(std::filesystem::file_size(path(k)));
        return total;
    }

    std::string text(int k) const
    {
        std::ifstream file(path(k), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path folder_;
    bool temporary_ = false;
    std::string label_;
};

// Each iteration reads the whole kit once.
void count_megabytes(benchmark::State& state, const bench_kit& kit)
{
    const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(kit.bytes());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(kit.label());
}

// The read() calls a run makes, in the same 256 KiB pieces, and nothing else.
void BM_read_kit_files(benchmark::State& state)
{
    const bench_kit kit;
    if (!kit.ready()) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    const std::array<std::string, kKitFiles> paths = kit.paths();
    std::vector<char> buffer(std::size_t{256} << 10);
    for (auto _ : state) {
        for (const std::string& path : paths) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                state.SkipWithError("cannot open a kit file");
                return;
            }
            while (::read(fd, buffer.data(), buffer.size()) > 0) {
            }
            ::close(fd);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    count_megabytes(state, kit);
}
BENCHMARK(BM_read_kit_files)->Unit(benchmark::kMillisecond);

void BM_load_sample_file(benchmark::State& state)
{
    const bench_kit kit;
    if (!kit.ready()) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    const std::array<std::string, kKitFiles> paths = kit.paths();
    std::array<sample, kKitFiles> records;
    sample_file_buffer buffer;
    for (auto _ : state) {
        for (int k = 0; k < kKitFiles; ++k) {
            sample& record = records[static_cast<std::size_t>(k)];
            record.left.clear();
            record.right.clear();
            benchmark::DoNotOptimize(
                load_sample(record, paths[static_cast<std::size_t>(k)].c_str(), buffer).value_lines);
        }
        benchmark::ClobberMemory();
    }
    count_megabytes(state, kit);
}
BENCHMARK(BM_load_sample_file)->Unit(benchmark::kMillisecond);

void BM_sample_text_reader(benchmark::State& state)
{
    const bench_kit kit;
    if (!kit.ready()) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    std::array<std::string, kKitFiles> texts;
    for (int k = 0; k < kKitFiles; ++k) texts[static_cast<std::size_t>(k)] = kit.text(k);
    std::array<sample, kKitFiles> records;
    for (auto _ : state) {
        for (int k = 0; k < kKitFiles; ++k) {
            sample& record = records[static_cast<std::size_t>(k)];
            const std::string& text = texts[static_cast<std::size_t>(k)];
            record.left.clear();
            record.right.clear();
            sample_file_report report;
            sample_text_reader reader(record, report);
            // At least two bytes a value line: room for every value, as load_sample makes.
            reader.reserve_values(text.size() / 2);
            reader.feed(text.data(), text.size());
            reader.finish();
        }
        benchmark::ClobberMemory();
    }
    count_megabytes(state, kit);
}
BENCHMARK(BM_sample_text_reader)->Unit(benchmark::kMillisecond);

// load_kit_files opens the kit's names in the working folder, as drumdice does; the bench
// moves into the kit's folder for its length and back.
void BM_load_kit_files(benchmark::State& state)
{
    const bench_kit kit;
    std::error_code error;
    const std::filesystem::path previous = std::filesystem::current_path(error);
    if (!kit.ready() || error) {
        state.SkipWithError("cannot make a temporary folder or find the working folder");
        return;
    }
    std::filesystem::current_path(kit.folder(), error);
    if (error) {
        state.SkipWithError("cannot enter the kit's folder");
        return;
    }
    std::array<sample, kKitFiles> records;
    std::array<sample_file_report, kKitFiles> reports;
    for (auto _ : state) {
        for (sample& record : records) {
            record.left.clear();
            record.right.clear();
        }
        load_kit_files(records, reports, [](int) {});
        benchmark::DoNotOptimize(reports[kKitFiles - 1].value_lines);
        benchmark::ClobberMemory();
    }
    std::filesystem::current_path(previous, error);
    count_megabytes(state, kit);
}
BENCHMARK(BM_load_kit_files)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
