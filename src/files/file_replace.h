// Writing a file whole or not at all: a temporary file beside it, renamed into place when complete.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

// The system calls a replacement file writes and moves in its file with: the system's own,
// unless a test puts in ones that fail at a chosen call. Process-wide: every replacement file
// of the process uses them.
struct file_calls {
    ssize_t (*write)(int fd, const void* data, std::size_t size) = ::write;
    off_t (*seek)(int fd, off_t offset, int whence) = ::lseek;
    int (*rename)(const char* from, const char* to) = ::rename;
};
// Sets the calls that replacement files use from now on; returns those they used before.
file_calls set_file_calls(const file_calls& calls);

// A new file written piece by piece beside its final name and renamed over it by commit(),
// so a failure never leaves a partial file nor harms an earlier file of that name. Every
// write and seek, the flush to disk, the close and the rename are checked. Until commit() or
// destruction, any signal whose default action ends the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGUSR1, ...) removes the temporary file and then ends the process as
// the signal would have; up to 32 files may be open at once. The temporary is locked
// (flock) from its making to its rename, and creating one removes the temporaries of the
// same target whose lock is free: their writer has ended, however it ended.
class replacement_file {
public:
    explicit replacement_file(std::string target);
    ~replacement_file();
    replacement_file(const replacement_file&) = delete;
    replacement_file& operator=(const replacement_file&) = delete;

    // Each returns the empty text on success, otherwise
    // "cannot <step> '<target>': <the system's reason>"; after a failure the temporary file
    // is gone and later calls fail.
    std::string create();
    std::string write(const void* data, std::size_t size);
    // Moves to offset from the file's start, where the next write goes.
    std::string seek(std::int64_t offset);
    // finish() then place(): several files can be finished first and placed together.
    std::string commit();
    // Flushes the file to disk and closes it.
    std::string finish();
    // Renames the finished file over the target.
    std::string place();

    // What flushes the file to disk in finish(): fsync, unless a test puts a failing one in.
    using sync_function = int (*)(int fd);
    void set_sync(sync_function sync) { sync_ = sync; }

    // For libraries that write a file themselves: its descriptor and its name until finish().
    int fd() const { return fd_; }
    const std::string& temporary_path() const { return temporary_; }
    const std::string& target() const { return target_; }

private:
    std::string fail(const char* step, int error);
    void discard();
    void release_lock();

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    int lock_fd_ = -1;  // holds the lock from create() to place() or the end
    int slot_ = -1;  // where an interrupt finds the temporary name
    sync_function sync_ = ::fsync;
    // The disk is asked to start writing every this many bytes written.
    static constexpr std::uint64_t kEarlyFlushBytes = std::uint64_t{2} << 20;
    std::uint64_t written_ = 0;
    std::uint64_t flush_requested_ = 0;  // the bytes before this are being written to disk
};

// Held while a run puts the files of one name in place (NAME.wav, its MIDI file, its stems),
// so that two runs on one name never leave a mixed set: an exclusive lock (flock) on the
// folder the target is in, waited for. Another run's renames wait while it is held, and only
// they do: it is held for the renames alone. A folder that cannot be opened or locked leaves
// the renames unguarded by the lock, as they were. Once it is taken, an interrupt (SIGINT,
// SIGTERM, SIGHUP, ...) that would end the run waits until it is let go, so that a signal
// never leaves some files of the set new and the rest old; the run then ends as the signal
// ends it. Only one is held at a time.
class placement_lock {
public:
    explicit placement_lock(const std::string& target);
    ~placement_lock();
    placement_lock(const placement_lock&) = delete;
    placement_lock& operator=(const placement_lock&) = delete;

private:
    int fd_ = -1;
};

// A temporary's name: "TARGET.part-" and sixteen hex digits, eight drawn at random and
// eight that check them against the target's file name, so that no file a user names can
// pass for one by accident.
std::string temporary_name(const std::string& target, std::uint32_t random);
// Whether name, a file name in the target's folder, is one that temporary_name() makes for
// the target. Only such files are ever removed as abandoned.
bool is_temporary_name_of(const std::string& target, std::string_view name);

struct file_piece {
    const void* data;
    std::size_t size;
};

// Writes the pieces in order through a replacement_file. Returns the empty text on success,
// otherwise the message of the step that failed.
std::string replace_file(const std::string& path, std::initializer_list<file_piece> pieces);
