// The files under a folder, found without following a link back into a folder already
// walked, however the links loop, and without recursion, however deep the folders go.
#pragma once

#include <filesystem>
#include <vector>

#include "collection/voice_library.h"

namespace korvane::collection {

struct Walk {
    std::vector<std::filesystem::path> files;  // regular files, in name order within a folder
    std::vector<SkippedFile> skipped;          // what could not be looked at, and why
    // False when the path itself could not be walked: the library then keeps what it holds
    // under it instead of taking it out.
    bool complete = true;
};

// `root` may be a folder or a single file. Only regular files are listed (links to them
// followed); a folder reached twice through links is walked once.
Walk WalkFiles(const std::filesystem::path& root);

}  // namespace korvane::collection
