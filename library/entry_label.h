// List labels ("[%03d] %S") and the name file beside a dump file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvane {

// "[%03d] " followed by the name. `name` is UTF-8.
std::string EntryLabel(int entryNumber, std::string_view name);

// bank.syx -> bank.txt; my.bank.syx -> my.txt; only the last component is cut.
std::filesystem::path DeriveNameFilePath(const std::filesystem::path& dumpPath);

}  // namespace korvane
