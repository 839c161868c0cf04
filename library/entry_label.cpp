#include "library/entry_label.h"

#include <algorithm>

#include "files/file_system.h"
#include "report/text.h"

namespace korvane {

std::string EntryLabel(int entryNumber, std::string_view name) {
    std::string label = Format("[%03d] ", entryNumber);
    label.append(name);
    return label;
}

std::filesystem::path DeriveNameFilePath(const std::filesystem::path& dumpPath) {
    using String = std::filesystem::path::string_type;
    using Char = String::value_type;
    String text = dumpPath.native();

    const auto lastSeparator = std::find_if(text.rbegin(), text.rend(), files::IsPathSeparator);
    const std::size_t nameStart = static_cast<std::size_t>(text.rend() - lastSeparator);
    const std::size_t dot = text.find(Char('.'), nameStart);
    if (dot != String::npos)
        text.resize(dot);
    text += String{Char('.'), Char('t'), Char('x'), Char('t')};
    return std::filesystem::path(std::move(text));
}

}  // namespace korvane
