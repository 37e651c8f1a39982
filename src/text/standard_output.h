// Whether everything a program printed reached standard output: checked once, at exit.
#pragma once

#include <streambuf>
#include <string>

// Watches std::cout for as long as it lives. A write that fails (a full disk, a closed
// pipe with SIGPIPE ignored) sets the stream's error state and later writes are dropped,
// and by the program's end the system's reason for the first failure is long gone; so it is
// noted as it happens. What reaches the output is unchanged, byte for byte.
class standard_output_watch {
public:
    standard_output_watch();
    ~standard_output_watch();
    standard_output_watch(const standard_output_watch&) = delete;
    standard_output_watch& operator=(const standard_output_watch&) = delete;

    // Flushes std::cout. Returns the empty text when every write reached its destination,
    // otherwise the system's reason ("No space left on device").
    std::string failure();

private:
    class noting_buffer : public std::streambuf {
    public:
        explicit noting_buffer(std::streambuf* inner) : inner_(inner) {}
        int error = 0;  // errno of the first failure; -1 when it gave none

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override;

    private:
        void note(int error_number);
        std::streambuf* inner_;
    };

    std::streambuf* watched_;
    noting_buffer buffer_;
};
