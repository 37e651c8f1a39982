// Zeroed blocks for channels: fresh anonymous pages for large ones, calloc for small ones.
#include "audio/channel.h"

#include <cstdlib>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Below this a block comes from the heap; above it, mapping it costs less than the pages
// it would otherwise touch.
constexpr std::size_t kMappedBytes = std::size_t{64} << 10;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargeBlocks = false;  // the heap is where bounds are checked
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMapLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
#endif
#else
constexpr bool kMapLargeBlocks = true;
#endif

bool mapped(std::size_t bytes) { return kMapLargeBlocks && bytes >= kMappedBytes; }

}  // namespace

namespace channel_memory {

void* allocate_zeroed(std::size_t bytes)
{
    if (bytes == 0) bytes = 1;
    if (mapped(bytes)) {
        void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
        return block;
    }
    void* block = std::calloc(bytes, 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void release(void* block, std::size_t bytes) noexcept
{
    if (bytes == 0) bytes = 1;
    if (mapped(bytes))
        ::munmap(block, bytes);
    else
        std::free(block);
}

}  // namespace channel_memory

void channel_memory::populate(void* begin, void* end) noexcept
{
#if defined(MADV_POPULATE_WRITE)
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(begin) / page * page;
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)end;
#endif
}
