// Digests through nettle's SHA-256.
#include "batch/file_digest.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "text/printable.h"

namespace {

// Both digests end here, whether the bytes came from memory through sha256_hex or from a file
// through digest_file. Each feeds nettle's context, takes the digest and has it written as two
// lower-case digits a byte, high half first, so 0x3f becomes "3f".
std::string hex_of(const std::uint8_t* bytes, std::size_t n)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t k = 0; k < n; ++k) {
        text.push_back(kDigits[bytes[k] >> 4]);
        text.push_back(kDigits[bytes[k] & 15]);
    }
    return text;
}

}  // namespace

std::string sha256_hex(std::string_view data)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, data.size(), reinterpret_cast<const std::uint8_t*>(data.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    return hex_of(digest, sizeof digest);
}

std::string digest_file(const std::filesystem::path& path, file_digest& digest)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot open " + quoted_path(path) + ": " + std::strerror(errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        // Saved before close, which may set errno itself.
        const int error = errno;
        ::close(fd);
        return "cannot read " + quoted_path(path) + ": " + std::strerror(error);
    }
    sha256_ctx context;
    sha256_init(&context);
    // Zeroed first because the reading loop adds to it, and the caller's digest may hold an older
    // size.
    digest.size = 0;
    // Mapped rather than read: the pages are hashed where the page cache holds them, without
    // a copy, which is a third of the time the digest of a file just written takes.
    const auto size = static_cast<std::size_t>(status.st_size);
    // A mapping of length 0 is an error, so an empty file goes to the reading loop, as does a file
    // that cannot be mapped. For the empty file the first read returns 0, which gives size 0 and
    // the digest of no bytes.
    void* mapped = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    if (mapped != MAP_FAILED) {
        ::madvise(mapped, size, MADV_SEQUENTIAL);
        sha256_update(&context, size, static_cast<const std::uint8_t*>(mapped));
        ::munmap(mapped, size);
        digest.size = size;
    } else {
        std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            // A signal interrupted the read before it brought any bytes, so it is simply tried
            // again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int error = errno;
                ::close(fd);
                return "cannot read " + quoted_path(path) + ": " + std::strerror(error);
            }
            if (n == 0) break;
            sha256_update(&context, static_cast<std::size_t>(n), buffer.data());
            // Counts the bytes that were hashed, so size and digest speak of the same content.
            digest.size += static_cast<std::uint64_t>(n);
        }
    }
    ::close(fd);
    std::uint8_t bytes[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof bytes, bytes);
    digest.sha256 = hex_of(bytes, sizeof bytes);
    return {};
}
