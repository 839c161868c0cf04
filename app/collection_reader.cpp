/*
 * Runs the ordinary import against throwaway lists and an in-memory text pane, then copies what
 * landed in the available list into the result. When the import does not report Read, the last
 * line it wrote to the pane becomes the reason.
 */
#include "app/collection_reader.h"

#include <string>
#include <string_view>

#include "library/import.h"
#include "library/patch_library.h"
#include "library/patch_list.h"
#include "report/output_sink.h"

namespace korvane {

namespace {

// The import's last report line: why the file gave no voices.
std::string LastLine(std::string_view text) {
    // Trailing line ends go first, or the search below would stop at the closing one and give an
    // empty line: "a\r\n*** b\r\n" gives "b".
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    const std::size_t start = text.find_last_of("\r\n");
    std::string_view line = start == std::string_view::npos ? text : text.substr(start + 1);
    while (!line.empty() && (line.front() == '*' || line.front() == ' '))
        line.remove_prefix(1);
    return std::string(line);
}

}  // namespace

collection::FileRead ReadAsImportDoes(const std::filesystem::path& path) {
    MemoryPatchList available;
    MemoryPatchList set;
    TextPane pane;
    OutputSink sink(pane);
    PatchLibrary library(available, set, sink);
    const ImportResult result = ImportDumpFile(library, path);

    collection::FileRead read;
    read.read = result == ImportResult::Read;
    if (!read.read)
        read.reason = LastLine(pane.Transcript());
    for (const Entry& entry : library.AvailableStore().Entries())
        read.voices.push_back({entry.origin.voice, entry.name, entry.record});
    return read;
}

}  // namespace korvane
