// Reading a file for the voice library exactly as File > Open's import reads it: the same
// kinds, the same name files, four-operator voices converted, the same voices skipped.
#pragma once

#include <filesystem>

#include "collection/voice_library.h"

namespace korvane {

// The voices the import would add from the file, or why it adds none.
collection::FileRead ReadAsImportDoes(const std::filesystem::path& path);

}  // namespace korvane
