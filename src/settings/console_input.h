// Buffered byte reader over a file descriptor, shared by the dialogue and the final pause.
#pragma once

#include <cstddef>
#include <string>

class console_input {
public:
    explicit console_input(int fd);

    // The next byte, or -1 at the end of the input (or when a read fails).
    int get();
    int peek();
    // Drops bytes up to and including the next line feed.
    void discard_line();
    // True once a read has returned no more bytes.
    bool ended() const { return ended_; }
    // errno of a failed read, 0 when the input simply ended.
    int read_error() const { return read_error_; }
    // Bytes read from the descriptor and not yet taken.
    std::size_t buffered() const { return end_ - pos_; }
    // Drops whatever is buffered.
    void drop_buffered() { pos_ = end_; }
    int fd() const { return fd_; }

private:
    bool fill();

    int fd_;
    bool ended_ = false;
    int read_error_ = 0;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    char buffer_[4096];
};
