// Loads the 25 kit files, two at a time where the machine has a second core.
#pragma once

#include <array>
#include <functional>

#include "audio/drum_kit.h"
#include "audio/sample.h"
#include "audio/sample_file.h"

// Fills kit[k] from kKitLoadOrder[k] and reports[k] with what the load met. loaded(k) is
// called on the calling thread for k = 0, 1, ... 24 in order, each once its file and every
// file before it are loaded. What the files hold decides the records, not which thread read
// them.
void load_kit_files(std::array<sample, kKitFiles>& kit, std::array<sample_file_report, kKitFiles>& reports,
                    const std::function<void(int)>& loaded);
