// List labels ("[%03d] %S"), reading them back, and the name file beside a dump file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

class PatchList;

// "[%03d] " followed by the name. `name` is UTF-8.
std::string EntryLabel(int entryNumber, std::string_view name);

struct ParsedLabel {
    std::string prefix;  // "[007]"
    std::string name;    // UTF-8, at most 63 characters
};
// Fails when the label holds no "]" or nothing follows it.
std::optional<ParsedLabel> ParseEntryLabel(std::string_view label);
std::optional<ParsedLabel> ParseEntryLabel(const PatchList& list, int position);

// bank.syx -> bank.txt; my.bank.syx -> my.txt; only the last component is cut.
std::filesystem::path DeriveNameFilePath(const std::filesystem::path& dumpPath);

}  // namespace korvane
