// An anonymous in-memory file holding given bytes, readable through its descriptor or a path.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

class memory_file {
public:
    memory_file(const void* bytes, std::size_t size) : fd_(memfd_create("fuzz-input", MFD_CLOEXEC))
    {
        if (fd_ < 0) fail("memfd_create");
        const char* p = static_cast<const char*>(bytes);
        while (size > 0) {
            const ssize_t n = ::write(fd_, p, size);
            if (n <= 0) fail("write");
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        if (::lseek(fd_, 0, SEEK_SET) != 0) fail("lseek");
    }
    memory_file(const memory_file&) = delete;
    memory_file& operator=(const memory_file&) = delete;
    ~memory_file() { ::close(fd_); }

    int fd() const { return fd_; }
    // Opening this path opens the same bytes afresh, from the start.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    // The harness itself cannot go on; this is not a finding in the code under test.
    [[noreturn]] static void fail(const char* step)
    {
        std::perror(step);
        std::exit(2);
    }

    int fd_;
};
