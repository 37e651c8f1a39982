// The kit writer: the kit folder, and each file written whole or not at all.
#include "kit/kit_writer.h"

#include <string>
#include <system_error>

#include "kit/kit_error.h"
#include "kit/sample_text_writer.h"
#include "wav/file_replace.h"

namespace {

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace

void prepare_kit_folder(const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_directory(status))
            throw kit_error(quoted(folder) + " is not a folder; name a folder for the kit (it is created if missing).");
        return;
    }
    std::filesystem::create_directories(folder, error);
    if (error)
        throw kit_error("cannot create the folder " + quoted(folder) + ": " + error.message() +
                        "; name a folder you can write to.");
}

void write_file_atomically(const std::filesystem::path& path, std::string_view text)
{
    const std::string failure = replace_file(path.string(), {{text.data(), text.size()}});
    if (!failure.empty())
        throw kit_error(failure + "; check that the folder is writable and the disk has room, then run again.");
}

void write_kit(const std::filesystem::path& folder, const std::array<sample, kKitFiles>& kit)
{
    for (std::size_t k = 0; k < kit.size(); ++k)
        write_file_atomically(folder / kKitLoadOrder[k].file_name, sample_file_text(kit[k]));
}
