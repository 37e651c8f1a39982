// Every character still goes through the stream's own buffer (kept in step with C's stdout);
// this one only passes them on and notes the errno of the first write or flush that fails.
#include "text/standard_output.h"

#include <cerrno>
#include <cstring>
#include <iostream>

standard_output_watch::standard_output_watch() : watched_(std::cout.rdbuf()), buffer_(watched_)
{
    std::cout.rdbuf(&buffer_);
}

standard_output_watch::~standard_output_watch()
{
    std::cout.flush();
    std::cout.rdbuf(watched_);
}

std::string standard_output_watch::failure()
{
    std::cout.flush();
    if (std::cout && buffer_.error == 0) return {};
    return buffer_.error > 0 ? std::strerror(buffer_.error) : "a write failed";
}

void standard_output_watch::noting_buffer::note(int error_number)
{
    if (error == 0) error = error_number != 0 ? error_number : -1;
}

standard_output_watch::noting_buffer::int_type standard_output_watch::noting_buffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    errno = 0;
    const int_type written = inner_->sputc(traits_type::to_char_type(c));
    if (traits_type::eq_int_type(written, traits_type::eof())) note(errno);
    return written;
}

std::streamsize standard_output_watch::noting_buffer::xsputn(const char* s, std::streamsize n)
{
    errno = 0;
    const std::streamsize written = inner_->sputn(s, n);
    if (written != n) note(errno);
    return written;
}

int standard_output_watch::noting_buffer::sync()
{
    errno = 0;
    const int result = inner_->pubsync();
    if (result != 0) note(errno);
    return result;
}
