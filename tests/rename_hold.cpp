// Preloaded into a run under test: once rename() has put a file at RENAME_HOLD_TARGET, the run
// is held there, between its renames, until the test lets it go. It makes the file "held" in
// RENAME_HOLD_FOLDER and waits for "go" there (a minute at most).
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

extern "C" int rename(const char* from, const char* to)
{
    using rename_function = int (*)(const char*, const char*);
    static const auto next = reinterpret_cast<rename_function>(dlsym(RTLD_NEXT, "rename"));
    const int result = next(from, to);
    const char* const target = std::getenv("RENAME_HOLD_TARGET");
    const char* const folder = std::getenv("RENAME_HOLD_FOLDER");
    if (result != 0 || target == nullptr || folder == nullptr || std::strcmp(to, target) != 0) return result;
    const std::string held = std::string(folder) + "/held";
    const std::string go = std::string(folder) + "/go";
    const int fd = ::open(held.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    for (int k = 0; k < 6000 && ::access(go.c_str(), F_OK) != 0; ++k) ::usleep(10000);
    return result;
}
