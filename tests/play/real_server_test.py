#!/usr/bin/python3
"""drumdice --play on a sound server of the test's own: a PulseAudio server with a null sink,
whose monitor is recorded and set beside the WAV file (cross-correlation 0.99 or better);
a loop is heard twice; Ctrl-C stops the playing, ends the run as an interrupt and keeps the files,
on a stalled server too.
Arguments: the drumdice binary and a kit folder. Exits 77 (skipped) only where the server
cannot start."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import wave

import numpy as np

SKIP = 77
ANSWERS = b"heard\n120 1 1 1 70 60 70\n"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2 and w.getnchannels() == 2
        return np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, 2).astype(np.float64)


def best_correlation(recording, track):
    """The normalised cross-correlation of the track against the recording at the lag where
    they agree best (the worse of the two channels), and how many of the track's first frames
    the recording lacks: a monitor's recorder drops its first fragment (its latency, 10 ms)
    as the sink starts, whatever plays."""
    worst, missing = 1.0, 0
    for c in range(2):
        r, t = recording[:, c], track[:, c]
        n = 1 << int(np.ceil(np.log2(len(r) + len(t))))
        lags = np.fft.irfft(np.fft.rfft(r, n) * np.conj(np.fft.rfft(t, n)), n)
        lag = int(np.argmax(lags))
        lag = lag - n if lag > n // 2 else lag
        start, end = max(0, -lag), min(len(t), len(r) - lag)
        part, heard = t[start:end], r[start + lag : end + lag]
        worst = min(worst, float(np.dot(part, heard) / np.sqrt(np.dot(part, part) * np.dot(heard, heard))))
        missing = max(missing, start + len(t) - end)
    return worst, missing


def check_heard(what, heard, track):
    r, missing = best_correlation(heard, track)
    print("%s: %d frames, recording %d frames, correlation %.5f, %d frames not recorded"
          % (what, len(track), len(heard), r, missing))
    if r < 0.99:
        fail("the recording correlates %.5f with %s, under 0.99" % (r, what))
    if missing > 441 * 2:
        fail("the recording lacks %d frames of %s" % (missing, what))


class server:
    def __init__(self, folder):
        self.socket = os.path.join(folder, "native")
        self.env = dict(os.environ, HOME=os.path.join(folder, "home"), XDG_RUNTIME_DIR=os.path.join(folder, "run"),
                        PULSE_SERVER="unix:" + self.socket)
        self.env.pop("DISPLAY", None)
        for d in ("home", "run"):
            os.makedirs(os.path.join(folder, d), mode=0o700)
        self.log = open(os.path.join(folder, "server.log"), "w+")
        # As root (CI's user) PulseAudio only warns that it is meant for a user's session.
        self.process = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm",
             "--log-target=stderr", "--load=module-null-sink sink_name=drumdice_test rate=44100 channels=2",
             "--load=module-native-protocol-unix auth-anonymous=1 socket=" + self.socket],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.time() + 10
        while time.time() < deadline and self.process.poll() is None:
            if subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode == 0:
                return
            time.sleep(0.1)
        self.stop()
        self.log.seek(0)
        print("SKIP: the test's PulseAudio server did not start:\n" + self.log.read())
        sys.exit(SKIP)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)

    def record(self, path):
        return subprocess.Popen(["parec", "-d", "drumdice_test.monitor", "--format=s16le", "--rate=44100",
                                 "--channels=2", "--latency-msec=10", path], env=self.env)


def run_drumdice(binary, kit, folder, env, arguments, answers=ANSWERS):
    return subprocess.run([binary, "--seed", "7", "--kit", kit, "--play"] + arguments, input=answers,
                          cwd=folder, env=env, capture_output=True, timeout=120)


def recorded(srv, folder, name, play):
    """What the monitor heard while play() ran, as frames."""
    path = os.path.join(folder, name + ".raw")
    recorder = srv.record(path)
    time.sleep(0.5)  # the recorder connected before the first frame plays
    result = play()
    time.sleep(0.5)
    recorder.send_signal(signal.SIGINT)
    recorder.wait(10)
    data = np.fromfile(path, "<i2")
    return result, data[: len(data) // 2 * 2].reshape(-1, 2).astype(np.float64)


def start_long_play(binary, kit, folder, env):
    """drumdice --play on a track of two minutes, a second and a half into its playing."""
    player = subprocess.Popen([binary, "--seed", "7", "--kit", kit, "--play"], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=folder, env=env,
                              preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    player.stdin.write(b"long\n120 8 3 2 70 60 70\n")
    player.stdin.close()
    deadline = time.time() + 60
    while not os.path.exists(os.path.join(folder, "long.wav")) and time.time() < deadline:
        time.sleep(0.05)
    time.sleep(1.5)
    return player


def interrupt(player, when):
    """Ctrl-C to a run that plays: it must end within the 5 s waited here (the time it took is
    printed, not judged), by the interrupt, with its line of where it stopped. Its stdout."""
    if player.poll() is not None:
        fail("the long track ended before Ctrl-C: " + player.stderr.read().decode())
    player.send_signal(signal.SIGINT)
    sent = time.time()
    try:
        player.wait(5)
    except subprocess.TimeoutExpired:
        player.kill()
        fail("Ctrl-C %s did not end drumdice within 5 seconds" % when)
    out, err = player.stdout.read(), player.stderr.read()
    print("Ctrl-C %s: stopped in %.2f s, status %d" % (when, time.time() - sent, player.returncode))
    if player.returncode != -signal.SIGINT:
        fail("after Ctrl-C %s drumdice ended with %d, not by the interrupt: %s" % (when, player.returncode, err.decode()))
    if b"drumdice: stopped at 0:0" not in err or b"the files are written." not in err:
        fail("no line of where the playing stopped %s: %s" % (when, err.decode()))
    return out


def main():
    binary, kit = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if shutil.which("pulseaudio") is None or shutil.which("parec") is None:
        print("SKIP: pulseaudio and parec are not installed (scripts/setup.sh --test installs them)")
        return SKIP
    folder = tempfile.mkdtemp(prefix="drumdice-play.")
    srv = server(folder)
    try:
        # The track as written, heard through the server.
        result, heard = recorded(srv, folder, "track", lambda: run_drumdice(binary, kit, folder, srv.env, []))
        if result.returncode != 0:
            fail("drumdice --play exited %d: %s" % (result.returncode, result.stderr.decode()))
        if b"drumdice: played 0:0" not in result.stderr:
            fail("no line of the time played: " + result.stderr.decode())
        if not result.stdout.endswith(b"done.\nPress any key to continue . . .\n"):
            fail("the run did not reach the pause after playing: " + result.stdout.decode()[-200:])
        check_heard("the WAV file", heard, read_wav(os.path.join(folder, "heard.wav")))

        # A loop, twice over: the recording holds the file twice in a row.
        result, heard = recorded(srv, folder, "loop", lambda: run_drumdice(binary, kit, folder, srv.env, ["--loop"]))
        if result.returncode != 0:
            fail("drumdice --play --loop exited %d: %s" % (result.returncode, result.stderr.decode()))
        loop = read_wav(os.path.join(folder, "heard.wav"))
        check_heard("the loop twice", heard, np.concatenate([loop, loop]))

        # Ctrl-C while it plays: a track of two minutes stops at once, ended by the interrupt.
        player = start_long_play(binary, kit, folder, srv.env)
        out = interrupt(player, "while it plays")
        if b"Press any key" in out:
            fail("Ctrl-C went on to the pause")
        if len(read_wav(os.path.join(folder, "long.wav"))) < 44100 * 30:
            fail("the long track's file is not whole after Ctrl-C")

        # Ctrl-C while the server is stalled (stopped, so that every call on it waits): the run
        # still ends at once, as SIGTERM ends it, with its line of where it stopped.
        os.remove(os.path.join(folder, "long.wav"))
        player = start_long_play(binary, kit, folder, srv.env)
        srv.process.send_signal(signal.SIGSTOP)
        try:
            time.sleep(1.0)  # the queue of a fifth of a second runs dry, and the run waits on the server
            interrupt(player, "on a stalled server")
        finally:
            srv.process.send_signal(signal.SIGCONT)
    finally:
        srv.stop()
        if os.environ.get("KEEP"): print(folder)
        else: shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
