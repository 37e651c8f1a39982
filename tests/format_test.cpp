// --format and --rate: their tables' rows as parsed, listed and written, the values refused, and
// each file read back by other readers (libsndfile, flac, sox) beside the 16-bit WAV file of the same run.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sndfile.h>
#include <sstream>
#include <string>
#include <vector>

#include "settings/command_line.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::run_program;
using test_support::temp_dir;

// The tests drive drumdice's output formats and sample rates from the command line to the finished
// files. Some call the parser and the table lookups directly; the rest run the built program in a
// temporary folder and check its exit status, its print-outs and the files it leaves. Written
// files are read back with libsndfile, and in places with the flac, metaflac and sox programs, so
// a file is not judged by drumdice's own account. Comparisons between two files rest on two runs
// with the same seed and input that differ in the options under test. Those tests compile only
// where DRUMDICE_DEFAULT_KIT is defined.
struct refused_case {
    const char* arguments;
    const char* said;
};

// A file's values as the integers it holds, channels interleaved; its format into info.
template <class Value>
std::vector<Value> read_values(const fs::path& path, SF_INFO& info)
{
    // libsndfile wants the format field zero when it opens a file for reading, and a file that
    // fails to open then leaves no fields of an earlier one behind.
    info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return {};
    // A frame holds one value per channel, so 44100 stereo frames need room for 88200 values.
    std::vector<Value> values(static_cast<std::size_t>(info.frames * info.channels));
    // The width of Value picks the reader, and if constexpr drops the other call, whose pointer
    // type would not compile. Read as int, narrower samples fill the top bits: 24-bit step 1 comes
    // back as 256 and 16-bit step 1 as 65536, which is why callers divide.
    if constexpr (sizeof(Value) == 2)
        sf_readf_short(file, values.data(), info.frames);
    else
        sf_readf_int(file, values.data(), info.frames);
    sf_close(file);
    return values;
}

// The file name ending libsndfile knows a major format by, with its dot: ".wav", ".flac".
std::string sndfile_extension(int major)
{
    SF_FORMAT_INFO info{};
    info.format = major;
    // This query is about the library and not about a file, so it takes a null handle; it returns
    // 0 on success. A format libsndfile doesn't know gives an empty ending.
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || info.extension == nullptr) return "";
    return std::string(".") + info.extension;
}

// How a file read back marks a loop: a sampler chunk's, a comment's, or none, by frames.
struct loop_marks {
    // -1 stands for no such mark, which keeps it apart from a loop of 0 frames.
    std::int64_t chunk_frames = -1;
    std::int64_t comment_frames = -1;
};

// A sound file as libsndfile reads it back, with the loops it marks.
struct read_back {
    // Looks for both kinds of loop mark whatever the container, so a test can also check that the
    // wrong kind is absent. A file that doesn't open leaves opened false and the other members at
    // their defaults.
    explicit read_back(const fs::path& path)
    {
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (file == nullptr) return;
        opened = true;
        SF_INSTRUMENT instrument{};
        // Just one loop that starts at frame 0 counts; with two loops, or a later start,
        // chunk_frames stays -1. The tests expect the end to equal the file's frame count.
        if (sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE &&
            instrument.loop_count == 1 && instrument.loops[0].start == 0)
            loops.chunk_frames = instrument.loops[0].end;
        sf_close(file);
        const std::string bytes = read_file(path);
        const std::string length = "LOOPLENGTH=";
        // The comments are plain text inside the file, so a search of its raw bytes finds them
        // without a tag reader.
        const std::size_t at = bytes.find(length);
        // Both comments must be there, or neither counts. The number is read from just after the
        // equals sign and stops at the first byte that is not a digit, so whatever follows it in
        // the file does no harm.
        if (bytes.find("LOOPSTART=0") != std::string::npos && at != std::string::npos)
            loops.comment_frames = std::atoll(bytes.c_str() + at + length.size());
    }
    bool opened = false;
    SF_INFO info{};
    loop_marks loops;
};

// A run's print-out up to its Summary, which is the file's own.
std::string before_summary(const std::string& out) { return out.substr(0, out.find("Summary:\n")); }

// The Summary a track's file should have, from its own bytes and libsndfile's reading of it: a
// WAV file's fmt chunk fields, else the container's name; its rate, bits and frames.
std::string summary_of(const fs::path& path, const read_back& file)
{
    const std::string bytes = read_file(path);
    const auto u16 = [&](std::size_t at) {
        // WAV fields are little-endian: the bytes 04 00 make 4. The casts matter because char may
        // be signed, and a byte of 80 hex or more would otherwise turn negative and spoil the bits
        // above it.
        return std::to_string(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        // Starts at the highest byte and shifts it up as the lower ones come in: the bytes 80 BB
        // 00 00 are taken as 00, 00, BB, 80 and give 48000.
        for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
        return std::to_string(v);
    };
    const bool wav = bytes.compare(0, 4, "RIFF") == 0;
    // Skips the chunk's four-byte name and four-byte size to reach its first field, the format
    // tag. The byte rate lies 8 bytes further on and the block align 12. For a FLAC file the
    // position means nothing and is not used.
    const std::size_t fmt = bytes.find("fmt ") + 8;
    const int bits = (file.info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24 ? 24 : 16;
    std::string text = " Format: " + (wav ? u16(fmt) : std::string("FLAC")) + "\n Channels: 2\n SampleRate: " +
                       std::to_string(file.info.samplerate) + "\n";
    // These two lines belong to WAV files alone. For 16-bit stereo at 44100 they read 176400 and
    // 4.
    if (wav) text += " ByteRate: " + u32(fmt + 8) + "\n BlockAlign: " + u16(fmt + 12) + "\n";
    // The line labelled DataSize carries the number of frames, not of bytes.
    return text + " BitsPerSample: " + std::to_string(bits) + "\n DataSize: " + std::to_string(file.info.frames) + "\n";
}

// The power of the difference against the power of the reference, in dB.
double difference_db(const std::vector<float>& reference, const std::vector<float>& other)
{
    double signal = 0.0;
    double error = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double value = reference[i];
        // Where the other signal is shorter, its missing values count as silence, so the whole
        // reference value is error. Values past the reference's end are not looked at.
        const double d = i < other.size() ? value - other[i] : value;
        signal += value * value;
        error += d * d;
    }
    // These are powers, hence the factor 10: a reference of 0.5 against 0.4995 differs by 0.0005,
    // a power ratio of one in a million, which is -60 dB. Equal signals give minus infinity, which
    // passes an upper bound.
    return 10.0 * std::log10(error / signal);
}

#ifdef DRUMDICE_DEFAULT_KIT
// Two measures at 120 BPM with the default kit, so that the values are those of real drums.
test_support::process_result run_with(const temp_dir& dir, const std::string& arguments)
{
    // The fixed seed makes runs comparable: with the same input and kit, what differs between two
    // of them comes from the arguments added at the end.
    return run_program(DRUMDICE_BINARY, "beat\n120 1 1 1 70 60 70\n", dir.path(), "",
                       "--seed 7 --kit '" DRUMDICE_DEFAULT_KIT "' " + arguments);
}

// The same run without and with the options, each in a folder of its own.
struct run_pair {
    // The common options go to both runs and the ones under test to the second alone.
    run_pair(const std::string& common, const std::string& options)
        : plain(run_with(plain_dir, common)), other(run_with(other_dir, common + " " + options))
    {
    }
    bool both_ran() const { return plain.exit_status == 0 && other.exit_status == 0; }
    std::string errors() const { return plain.err + other.err; }

    // The folders must stay declared before the results: members are built in the order of their
    // declaration, and each run needs its folder to exist already.
    temp_dir plain_dir, other_dir;
    test_support::process_result plain, other;
};
#endif

}  // namespace

TEST(Formats, BuiltProgramRefusesAValueOrPairingItCannotWriteBeforeAnyQuestion)
{
    // The text is looked for anywhere in the error output, so a case may give only the part that
    // matters to it.
    const refused_case cases[] = {
        {"--format mp3", "--format: 'mp3' is not a format drumdice writes; give wav, wav24 or flac"},
        {"--format WAV", "give wav, wav24 or flac"},
        {"--format=", "--format"},
        {"--rate 96000", "--rate: '96000' is not a rate drumdice writes; give 44100 or 48000"},
        {"--rate 48k", "give 44100 or 48000"},
        {"--rate 44100 --rate 48000", "--rate was given twice: 44100 and 48000; give it once"},
        {"--loop --rate 48000", "--loop: cannot be used with --rate 48000"},
    };
    const temp_dir dir;
    for (const refused_case& c : cases) {
        const auto result = run_program(DRUMDICE_BINARY, "beat\n120 1 1 1 50 50 50\n", dir.path(), "", c.arguments);
        EXPECT_EQ(result.exit_status, 2) << c.arguments;
        // An empty standard output shows that the refusal came before any prompt was printed.
        EXPECT_EQ(result.out, "") << c.arguments;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << c.arguments << ": " << result.err;
    }
    // All the cases share one folder, so a file left by any of them shows here.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Formats, OptionsResolveIntoTheFormatOfTheRun)
{
    const char* argv[] = {"drumdice", "--format", "flac", "--rate", "48000"};
    std::ostringstream out, err;
    const command_line parsed = parse_command_line(5, argv, out, err);
    ASSERT_TRUE(parsed.run.has_value()) << err.str();
    EXPECT_EQ(parsed.run->format.kind->name, "flac");
    EXPECT_EQ(parsed.run->format.rate, 48000);
    EXPECT_FALSE(parsed.run->format.is_default());
    EXPECT_STREQ(parsed.run->format.extension(), ".flac");
    EXPECT_TRUE(run_options{}.format.is_default());
}

TEST(Formats, EveryRowParsesBackFromItsOwnNameAndNoNearNameDoes)
{
    for (const format_row& row : sound_formats()) {
        // Compares addresses: the lookup must return the table's own row, not another with the
        // same name.
        EXPECT_EQ(find_format(row.name), &row) << row.name;
        const std::string name(row.name);
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // For wav these are WAV, then wav with a space after it, then with one before it.
        for (const std::string& near : {upper, name + " ", std::string(" ").append(name)})
            EXPECT_EQ(find_format(near), nullptr) << "'" << near << "'";
    }
    for (const rate_row& row : sound_rates()) {
        EXPECT_EQ(find_rate(row.name()), &row) << row.rate;
        const std::string name = row.name();
        // 044100, 44100.0 and +44100 all have the value of a real rate, so a lookup that went by
        // number instead of by exact text would accept them and fail here.
        for (const std::string& near : {std::string("0").append(name), name + ".0", std::string("+").append(name)})
            EXPECT_EQ(find_rate(near), nullptr) << "'" << near << "'";
    }
    EXPECT_EQ(find_format(""), nullptr);
    EXPECT_EQ(find_rate(""), nullptr);
}

TEST(Formats, HelpListsEveryFormatAndRateOfTheTablesInASentenceAndAsTheValuesTaken)
{
    const char* argv[] = {"drumdice", "--help"};
    std::ostringstream out, err;
    parse_command_line(2, argv, out, err);
    // The expected texts are spelled out, not built from the tables, so a new or changed row that
    // alters the help needs a change here too.
    const char* const said[] = {
        "--format wav|wav24|flac",
        "Write NAME.wav as wav (16 bits, the default), wav24 (24 bits; the stems stay 32-bit float), or NAME.flac "
        "as flac (16 bits, lossless, about half the size; the stems become 24-bit FLAC; a loop is written as the "
        "LOOPSTART and LOOPLENGTH comments)\n",
        "--rate 44100|48000",
        "Write the audio files at 44100 (the default) or 48000 frames a second, resampled from the mix at 44100; "
        "the MIDI file is the same at either. Not with --loop\n",
    };
    for (const char* text : said) EXPECT_NE(out.str().find(text), std::string::npos) << text << "\n" << out.str();
    EXPECT_EQ(err.str(), "");
}

// Walks every pairing of the two tables, so a new row in either is covered without a change here.
TEST(Formats, EveryFormatAtEveryRateWritesItsRowsEndingLayoutsAndLoopMark)
{
    for (const format_row& row : sound_formats()) {
        // The ending is the one libsndfile knows the row's container by.
        EXPECT_EQ(sndfile_extension(row.sndfile_major), row.extension) << row.name;
        for (const rate_row& rate : sound_rates()) {
            // A loop is refused at a rate other than the mix's.
            const bool loop = rate.rate == kMixRate;
            // For flac at 44100 this gives: --stems --format flac --rate 44100 --loop.
            const std::string options = "--stems --format " + std::string(row.name) + " --rate " + rate.name() +
                                        (loop ? " --loop" : "");
            // A new folder for each pairing keeps a file of an earlier pass from being read in
            // place of one that was not written.
            const temp_dir dir;
            test_support::write_tiny_kit(dir.path());
            const auto result = run_program(DRUMDICE_BINARY, "beat\n120 1 1 1 50 50 50\n", dir.path(), "", options);
            ASSERT_EQ(result.exit_status, 0) << options << ": " << result.err;

            const read_back mix(dir / ("beat" + std::string(row.extension)));
            const read_back stem(dir / ("beat-snare" + std::string(row.extension)));
            ASSERT_TRUE(mix.opened && stem.opened) << options;
            EXPECT_EQ(mix.info.format, row.sndfile_major | row.mix.sndfile_subtype) << options;
            EXPECT_EQ(stem.info.format, row.sndfile_major | row.stems.sndfile_subtype) << options;
            EXPECT_EQ(mix.info.samplerate, rate.rate) << options;
            EXPECT_EQ(stem.info.samplerate, rate.rate) << options;
            EXPECT_EQ(stem.info.frames, mix.info.frames) << options;
            // What is printed is the file's own: its kind, its fields, its frames.
            const std::string file_name = "beat" + std::string(row.extension);
            EXPECT_NE(result.out.find("creating " + std::string(row.extension) + " file (" + file_name + ")...\n"
                                      "Summary:\n" + summary_of(dir / file_name, mix) + "\ndone.\n"),
                      std::string::npos)
                << options << ":\n" << result.out;
            for (const read_back* file : {&mix, &stem}) {
                // The row names the one kind of mark its files carry, and that must span all the
                // frames; the other kind must be absent. Without --loop both must be absent, since
                // frames is then -1.
                const std::int64_t frames = loop ? file->info.frames : -1;
                EXPECT_EQ(file->loops.chunk_frames, row.loop == loop_mark::sampler_chunk ? frames : -1) << options;
                EXPECT_EQ(file->loops.comment_frames, row.loop == loop_mark::loop_comments ? frames : -1) << options;
            }
        }
    }
}

#ifdef DRUMDICE_DEFAULT_KIT
TEST(Formats, FlacDecodesToExactlyTheSixteenBitValuesWithLibsndfileAndWithFlac)
{
    const run_pair runs("--stems", "--format flac");
    ASSERT_TRUE(runs.both_ran()) << runs.errors();
    const temp_dir &wav = runs.plain_dir, &flac = runs.other_dir;
    const auto &plain = runs.plain, &lossless = runs.other;

    SF_INFO wav_info, flac_info, decoded_info;
    const std::vector<short> expected = read_values<short>(wav / "beat.wav", wav_info);
    // Ensures there is real material to compare, as two empty reads would be equal.
    ASSERT_GT(expected.size(), 44100u);
    EXPECT_EQ(read_values<short>(flac / "beat.flac", flac_info), expected);
    EXPECT_EQ(flac_info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    EXPECT_EQ(flac_info.samplerate, 44100);

    const std::string decode = "flac --silent --decode --force -o '" + (flac / "decoded.wav").string() + "' '" +
                               (flac / "beat.flac").string() + "'";
    ASSERT_EQ(std::system(decode.c_str()), 0) << decode << " (scripts/setup.sh --test installs flac)";
    EXPECT_EQ(read_values<short>(flac / "decoded.wav", decoded_info), expected);

    // The same print-out up to the file's own kind and Summary.
    std::string expected_out = before_summary(plain.out);
    // 29 is the length of the text being replaced. If that text is not in the print-out, replace
    // throws and the test fails.
    expected_out.replace(expected_out.find("creating .wav file (beat.wav)"), 29, "creating .flac file (beat.flac)");
    EXPECT_EQ(before_summary(lossless.out), expected_out);
    EXPECT_NE(lossless.err.find("drumdice: wrote 'beat.flac' as FLAC, 16-bit stereo, 44100 Hz, " +
                                std::to_string(wav_info.frames) +
                                " frames; the stems as FLAC, 24-bit stereo, 44100 Hz.\n"),
              std::string::npos)
        << lossless.err;

    // The stems are 24-bit FLAC: each float stem's values to the nearest step.
    for (const char* stem : {"kick", "tom1", "tom2", "floor", "snare"}) {
        SF_INFO float_info, stem_info;
        const std::vector<float> floats = test_support::read_float_wav(wav / ("beat-" + std::string(stem) + ".wav"),
                                                                       &float_info);
        const std::vector<int> steps = read_values<int>(flac / ("beat-" + std::string(stem) + ".flac"), stem_info);
        EXPECT_EQ(stem_info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24) << stem;
        ASSERT_EQ(steps.size(), floats.size()) << stem;
        double worst = 0.0;
        // Dividing by 256 turns the int back into a 24-bit step, and 8388607 is the largest such
        // step. A float of 0.5 lands on 4194303.5, so 4194303 and 4194304 both pass. The clamp is
        // there because a float stem can go beyond 1 and an integer file cannot.
        for (std::size_t i = 0; i < steps.size(); ++i)
            worst = std::max(worst, std::abs(steps[i] / 256.0 - std::clamp(floats[i], -1.0f, 1.0f) * 8388607.0));
        EXPECT_LE(worst, 0.5) << stem;
    }
}

TEST(Formats, AFlacLoopCarriesLoopstartAndLooplengthOverTheSixteenBitLoopsValues)
{
    const run_pair runs("--loop --stems", "--format flac");
    ASSERT_TRUE(runs.both_ran()) << runs.errors();
    SF_INFO wav_info, flac_info;
    const std::vector<short> expected = read_values<short>(runs.plain_dir / "beat.wav", wav_info);
    EXPECT_EQ(read_values<short>(runs.other_dir / "beat.flac", flac_info), expected);

    // flac's own tools find the comments, and the file whole.
    for (const char* name : {"beat.flac", "beat-snare.flac"}) {
        const fs::path file = runs.other_dir / name;
        const fs::path tags = runs.other_dir / "tags.txt";
        // Joined by &&, the two commands give status 0 only if the tags were shown and the file
        // also decodes without error. The redirection overwrites tags.txt for each file.
        const std::string show = "metaflac --show-tag=LOOPSTART --show-tag=LOOPLENGTH '" + file.string() + "' > '" +
                                 tags.string() + "' && flac --silent --test '" + file.string() + "'";
        ASSERT_EQ(std::system(show.c_str()), 0) << show << " (scripts/setup.sh --test installs flac)";
        // The whole output must match, so a repeated tag fails as well. The stem is held to the
        // length of the WAV run's mix.
        EXPECT_EQ(read_file(tags), "LOOPSTART=0\nLOOPLENGTH=" + std::to_string(wav_info.frames) + "\n") << name;
    }
}

TEST(Formats, Wav24RoundedToSixteenBitsIsWithinTwoStepsOfTheSixteenBitFile)
{
    const run_pair runs("--loop --stems", "--format wav24");
    ASSERT_TRUE(runs.both_ran()) << runs.errors();
    const temp_dir &wav = runs.plain_dir, &wide = runs.other_dir;
    EXPECT_EQ(before_summary(runs.other.out), before_summary(runs.plain.out));

    SF_INFO wav_info, wide_info;
    const std::vector<short> expected = read_values<short>(wav / "beat.wav", wav_info);
    const std::vector<int> values = read_values<int>(wide / "beat.wav", wide_info);
    EXPECT_EQ(wide_info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    ASSERT_EQ(values.size(), expected.size());
    // The largest gap in 16-bit steps. Dividing by 65536 brings the wide value to that scale:
    // 24-bit step 256 is read as 65536 and becomes 1.
    int worst = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<int>(std::lround(values[i] / 65536.0)) - expected[i]));
    EXPECT_LE(worst, 2);

    // The loop is kept: a sampler chunk over every frame, as in the 16-bit file.
    SNDFILE* file = sf_open((wide / "beat.wav").c_str(), SFM_READ, &wide_info);
    ASSERT_NE(file, nullptr);
    SF_INSTRUMENT instrument{};
    ASSERT_EQ(sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
    sf_close(file);
    // Stops the test here if there is no loop, before the first one is looked at.
    ASSERT_EQ(instrument.loop_count, 1);
    EXPECT_EQ(instrument.loops[0].start, 0u);
    EXPECT_EQ(instrument.loops[0].end, static_cast<unsigned>(wav_info.frames));

    // The stems stay 32-bit float WAV, byte for byte.
    for (const char* stem : {"kick", "tom1", "tom2", "floor", "snare"}) {
        const std::string name = "beat-" + std::string(stem) + ".wav";
        EXPECT_EQ(read_file(wide / name), read_file(wav / name)) << name;
    }
}

TEST(Formats, At48000TheTrackIsWithinMinus60DecibelsOfSoxResamplingAndTheMidiFileIsTheSame)
{
    const run_pair runs("--midi --stems", "--rate 48000");
    ASSERT_TRUE(runs.both_ran()) << runs.errors();
    const temp_dir &wav = runs.plain_dir, &high = runs.other_dir;
    const auto& resampled = runs.other;
    EXPECT_EQ(before_summary(resampled.out), before_summary(runs.plain.out));
    // A MIDI file holds ticks and not audio frames, so the audio rate must leave its bytes alone.
    EXPECT_EQ(read_file(high / "beat.mid"), read_file(wav / "beat.mid"));

    // sox without dither, so that only the resamplers differ.
    const std::string sox = "sox -D '" + (wav / "beat.wav").string() + "' -r 48000 '" + (high / "sox.wav").string() + "'";
    ASSERT_EQ(std::system(sox.c_str()), 0) << sox << " (scripts/setup.sh --test installs sox)";
    SF_INFO sox_info, ours_info;
    const std::vector<float> reference = test_support::read_float_wav(high / "sox.wav", &sox_info);
    const std::vector<float> ours = test_support::read_float_wav(high / "beat.wav", &ours_info);
    EXPECT_EQ(ours_info.samplerate, 48000);
    EXPECT_EQ(ours_info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Two resamplers may round the last part of a frame differently: 88201 frames at 44100 come to
    // about 96001.09 at 48000, so 96001 and 96002 are both fair.
    EXPECT_LE(std::abs(ours_info.frames - sox_info.frames), 1);
    // The signals are compared value by value with no alignment first, so a delay added by the
    // resampling would count as error, just as a change in the sound would.
    EXPECT_LT(difference_db(reference, ours), -60.0);
    EXPECT_NE(resampled.err.find("drumdice: wrote 'beat.wav' as WAV, 16-bit stereo, 48000 Hz, " +
                                 std::to_string(ours_info.frames) + " frames; the stems as WAV, 32-bit float stereo, "
                                 "48000 Hz.\n"),
              std::string::npos)
        << resampled.err;

    // Each stem at the same rate and length, so that they line up in a session.
    SF_INFO stem_info;
    // This read also fills stem_info, so it has to come before the two checks that use it.
    EXPECT_FALSE(test_support::read_float_wav(high / "beat-snare.wav", &stem_info).empty());
    EXPECT_EQ(stem_info.samplerate, 48000);
    EXPECT_EQ(stem_info.frames, ours_info.frames);
}
#endif
