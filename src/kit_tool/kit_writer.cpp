// The kit writer: the kit folder, and each file written whole or not at all.
#include "kit_tool/kit_writer.h"

#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "kit_tool/kit_error.h"
#include "kit_tool/sample_text_writer.h"
#include "text/printable.h"
#include "files/file_replace.h"

void prepare_kit_folder(const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_directory(status))
            throw kit_error(quoted_path(folder) + " is not a folder; name a folder for the kit (it is created if missing).");
        return;
    }
    std::filesystem::create_directories(folder, error);
    if (error)
        throw kit_error("cannot create the folder " + quoted_path(folder) + ": " + error.message() +
                        "; name a folder you can write to.");
}

void write_file_atomically(const std::filesystem::path& path, std::string_view text)
{
    const std::string failure = replace_file(path.string(), {{text.data(), text.size()}});
    if (!failure.empty())
        throw kit_error(failure + "; check that the folder is writable and the disk has room, then run again.");
}

void write_kit_texts(const std::filesystem::path& folder, const std::vector<std::size_t>& files_to_write,
                     const std::function<std::string(std::size_t)>& text_of)
{
    // All or nothing as a set: every file is written and flushed to disk beside its name
    // before the first is put in place. A kit replaced file by file up to a full disk would
    // be a mix of two kits, each file of which a check calls clean. On a failure the
    // temporaries go with their replacement_file objects, and the earlier kit is untouched.
    std::vector<std::unique_ptr<replacement_file>> files;
    for (const std::size_t k : files_to_write) {
        replacement_file& file =
            *files.emplace_back(std::make_unique<replacement_file>((folder / kit_file_entry(k).file_name).string()));
        std::string failure = file.create();
        if (failure.empty()) {
            const std::string text = text_of(k);
            failure = file.write(text.data(), text.size());
        }
        if (failure.empty()) failure = file.finish();
        if (!failure.empty())
            throw kit_error(failure + "; no kit file was replaced. Check that the folder is writable and the disk "
                                      "has room, then run again.");
    }
    for (const auto& file : files)
        if (const std::string failure = file->place(); !failure.empty())
            throw kit_error(failure + "; the kit in " + quoted_path(folder) +
                            " may now mix new and earlier files, so write it again.");
}

void write_kit(const std::filesystem::path& folder, const std::array<sample, kAllKitFiles>& kit)
{
    write_kit_texts(folder, kit_files_where([](drum) { return true; }),
                    [&](std::size_t k) { return sample_file_text(kit[k]); });
}
