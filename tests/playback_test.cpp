// --play without a sound server: a warning that says what was tried and what to install, the
// files written, and the run going on to its end. (tests/play/real_server_test.py plays on one.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

TEST(Playback, WithoutASoundServerWarnsWritesEveryFileAndExitsZero)
{
    const test_support::temp_dir dir;
    test_support::write_tiny_kit(dir.path());
    const std::string nowhere = "unix:" + (dir / "no-server").string();
    const auto played = test_support::run_program(DRUMDICE_BINARY, "beat\n120 1 1 1 50 50 50\n", dir.path(),
                                                  "PULSE_SERVER='" + nowhere + "'", "--play --midi --seed 3");
    const auto plain = test_support::run_program(DRUMDICE_BINARY, "plain\n120 1 1 1 50 50 50\n", dir.path(), "",
                                                 "--midi --seed 3");
    EXPECT_EQ(played.exit_status, 0) << played.err;
    EXPECT_NE(played.err.find("drumdice: warning: cannot play the track: no sound server answered at PULSE_SERVER '" +
                              nowhere + "' (Connection refused). The files are written; to hear them here, run "
                              "PipeWire or PulseAudio (Debian's pipewire-pulse or pulseaudio, with libpulse0)"),
              std::string::npos)
        << played.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "beat.mid"));
    EXPECT_EQ(test_support::read_file(dir / "beat.wav"), test_support::read_file(dir / "plain.wav"));
    // The same output to the pause, whose wait ends with the piped input.
    std::string expected = plain.out;
    expected.replace(expected.find("(plain.wav)"), 11, "(beat.wav)");
    EXPECT_EQ(played.out, expected);
}
