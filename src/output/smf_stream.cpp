// Standard MIDI File chunks streamed through a buffer, every write and seek checked.
#include "output/smf_stream.h"

#include <algorithm>
#include <cstring>

namespace {

// "MThd" and its length, six; "MTrk" and a length to be filled in.
constexpr unsigned char kHeaderTag[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
constexpr unsigned char kTrackTag[] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
constexpr std::size_t kTagBytes = 4;

void put_u32_be(unsigned char* to, std::uint32_t value)
{
    to[0] = static_cast<unsigned char>(value >> 24);
    to[1] = static_cast<unsigned char>(value >> 16);
    to[2] = static_cast<unsigned char>(value >> 8);
    to[3] = static_cast<unsigned char>(value);
}

}  // namespace

smf_stream::smf_stream(replacement_file& file) : file_(file), buffer_(new unsigned char[kBufferBytes]) {}

void smf_stream::flush()
{
    if (!failure_.empty() || used_ == 0) return;
    failure_ = file_.write(buffer_.get(), used_);
    flushed_ += static_cast<std::int64_t>(used_);
    used_ = 0;
}

void smf_stream::byte(unsigned char value)
{
    if (used_ == kBufferBytes) flush();
    if (!failure_.empty()) return;
    buffer_[used_++] = value;
}

void smf_stream::bytes(const void* data, std::size_t size)
{
    const auto* from = static_cast<const unsigned char*>(data);
    while (size > 0 && failure_.empty()) {
        if (used_ == kBufferBytes) flush();
        const std::size_t n = std::min(size, kBufferBytes - used_);
        std::memcpy(buffer_.get() + used_, from, n);
        used_ += n;
        from += n;
        size -= n;
    }
}

void smf_stream::header(int format, int tracks, int division)
{
    bytes(kHeaderTag, sizeof kHeaderTag);
    for (const int field : {format, tracks, division}) {
        byte(static_cast<unsigned char>(field >> 8));
        byte(static_cast<unsigned char>(field));
    }
}

void smf_stream::begin_track()
{
    length_field_ = flushed_ + static_cast<std::int64_t>(used_) + static_cast<std::int64_t>(kTagBytes);
    bytes(kTrackTag, sizeof kTrackTag);
}

// Seven bits a byte, the most significant first, every byte but the last with its top bit set.
// The format allows four bytes (up to 0x0FFFFFFF): a track of the longest run drumdice makes
// at the fastest tempo, three hours at 500 BPM, ends before tick 86.4 million.
void smf_stream::variable_length(std::uint32_t value)
{
    unsigned char digits[5];
    int n = 0;
    do {
        digits[n++] = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) byte(static_cast<unsigned char>(digits[--n] | 0x80));
    byte(digits[0]);
}

void smf_stream::delta(std::uint32_t ticks) { variable_length(ticks); }

void smf_stream::meta(std::uint32_t ticks, unsigned char type, const void* data, std::size_t size)
{
    delta(ticks);
    byte(0xFF);
    byte(type);
    variable_length(static_cast<std::uint32_t>(size));
    bytes(data, size);
}

void smf_stream::end_track()
{
    if (!failure_.empty()) return;
    const std::int64_t end = flushed_ + static_cast<std::int64_t>(used_);
    unsigned char length[4];
    put_u32_be(length, static_cast<std::uint32_t>(end - length_field_ - 4));
    if (length_field_ >= flushed_) {
        std::memcpy(buffer_.get() + (length_field_ - flushed_), length, sizeof length);
        return;
    }
    // The field reached the file already: written there, then on at the end.
    flush();
    if (failure_.empty()) failure_ = file_.seek(length_field_);
    if (failure_.empty()) failure_ = file_.write(length, sizeof length);
    if (failure_.empty()) failure_ = file_.seek(end);
}

std::string smf_stream::finish()
{
    flush();
    return failure_;
}
