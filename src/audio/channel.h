// The storage of one audio channel: silence costs no memory until something is written to it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

// Large blocks come straight from the kernel, whose fresh pages read as zero without being
// touched. An element added without a value must read as zero: construct() only reads fresh
// storage, which is zero already, and zeroes what a shrink left behind. Reserving room for a
// long kit file then costs only the pages its values fill, and destroying a channel costs no
// pass over its values.
namespace channel_memory {

void* allocate_zeroed(std::size_t bytes);
void release(void* block, std::size_t bytes) noexcept;

// Asks the kernel to back [begin, end) now, in one call; faulting the pages in one by one
// costs twice as much on a virtual machine. Does nothing where it cannot.
void populate(void* begin, void* end) noexcept;

}  // namespace channel_memory

template <class T>
struct zeroed_allocator {
    static_assert(std::is_trivially_copyable_v<T>, "zero bytes must be a valid, silent value");
    using value_type = T;

    zeroed_allocator() = default;
    template <class U>
    zeroed_allocator(const zeroed_allocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(channel_memory::allocate_zeroed(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { channel_memory::release(p, n * sizeof(T)); }

    // A value-initialised element is all zero bytes: fresh storage is, and is only read here,
    // so that growing into reserved room commits no memory; a value that a shrink left is
    // cleared. A float is tested as one word, so that the loop stays a plain scan.
    template <class U>
    void construct(U* p) noexcept
    {
        if constexpr (sizeof(U) == sizeof(std::uint32_t)) {
            std::uint32_t bits;
            std::memcpy(&bits, p, sizeof bits);
            if (bits != 0) std::memset(static_cast<void*>(p), 0, sizeof(U));
            return;
        }
        unsigned char bytes[sizeof(U)];
        std::memcpy(bytes, p, sizeof(U));
        for (unsigned char b : bytes)
            if (b != 0) {
                std::memset(static_cast<void*>(p), 0, sizeof(U));
                return;
            }
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
    }
    // Nothing to undo: the values are trivially destructible, and whatever they leave in the
    // storage the next construct() clears.
    template <class U>
    void destroy(U*) noexcept
    {
    }

    template <class U>
    bool operator==(const zeroed_allocator<U>&) const noexcept
    {
        return true;
    }
};

// One channel of 32-bit float values, frame 0 first.
using channel = std::vector<float, zeroed_allocator<float>>;

namespace channel_memory {

// Backs the room for the next count values a channel will take, as far as it has room.
inline void prepare(channel& values, std::size_t count) noexcept
{
    float* const from = values.data() + values.size();
    float* const to = values.data() + std::min(values.capacity(), values.size() + count);
    if (from < to) populate(from, to);
}

}  // namespace channel_memory
