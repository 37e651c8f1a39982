// drumdice-bench-kit DIR: writes a stand-in kit of decaying noise, for benchmarking where the
// real kit maker is not built.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "audio/drum_kit.h"
#include "decaying_noise.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: drumdice-bench-kit DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    for (int k = 0; k < kKitFiles; ++k) {
        const std::string text = sample_text(stand_in_hit(k));
        const std::filesystem::path path = dir / kKitLoadOrder[static_cast<std::size_t>(k)].file_name;
        std::ofstream file(path, std::ios::binary);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.close();
        if (!file) {
            std::fprintf(stderr, "drumdice-bench-kit: cannot write '%s'\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
