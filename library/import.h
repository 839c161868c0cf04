// Import of one SysEx dump file into the available store, with the voice names of the name
// file that lies beside it. Every step reports through the library's output sink; an import
// never asks the user anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "voice/dump.h"

namespace korvane {

class OutputSink;
struct PatchLibrary;

// What became of one dump file; every case has been reported.
enum class ImportResult {
    Read,        // a voice dump was recognised and its voices read (none may have been kept)
    NotRead,     // opened, but it could not be read, holds no voice dump, or its data is short
    CannotOpen,  // the file could not be opened
    NoBuffers,   // no memory for the work buffers
};

inline constexpr std::size_t kInputBufferSize = 32768;  // the most of a dump file read
inline constexpr std::size_t kOutputBufferSize = 16384;
inline constexpr std::size_t kNameBufferSize = 1024;  // the most of a name file read
// The longest resolved dump path from which a name-file path is derived, in characters.
inline constexpr std::size_t kMaxResolvedPathLength = 1023;

// Reads one dump file (at most 32768 bytes), has it recognised, converts four-operator
// voices and appends every voice worth keeping to the available store, named from the
// name file when there is one. `path` is reported as handed. Callers need not act on the
// result: everything has been reported.
ImportResult ImportDumpFile(PatchLibrary& lib, const std::filesystem::path& path);

// The three buffers one import holds from its start to its end.
struct WorkBuffers {
    std::unique_ptr<std::uint8_t[]> input;  // kInputBufferSize: the bytes of the dump file
    // kOutputBufferSize, and unused: it is kept so that an import needs, and reports the lack
    // of, the same memory as it always has.
    std::unique_ptr<std::uint8_t[]> output;
    std::unique_ptr<std::uint8_t[]> names;  // kNameBufferSize: the text of the name file
};

// Gives a buffer of `size` bytes, or null when there is no memory for it.
using BufferSource = std::function<std::unique_ptr<std::uint8_t[]>(std::size_t size)>;
std::unique_ptr<std::uint8_t[]> AllocateBuffer(std::size_t size);

// Obtains the input, output and name buffers in that order. At the first one refused it
// reports which, gives back those already obtained and returns nothing.
std::optional<WorkBuffers> ObtainWorkBuffers(OutputSink& out,
                                             const BufferSource& source = AllocateBuffer);

// A dump file that is open, with the bytes read from it.
struct OpenDump {
    std::FILE* file;
    const std::filesystem::path& path;    // as handed to the import
    std::span<const std::uint8_t> bytes;  // at most kInputBufferSize
};

// The full path of an open file as the system resolves it (links resolved), or nothing when
// it cannot be had or is longer than kMaxResolvedPathLength characters.
std::optional<std::filesystem::path> ResolvedPathOfOpenFile(std::FILE* file,
                                                            const std::filesystem::path& openedAs);

// The two readers differ in how a failed name-file read ends its line.
enum class NameReadErrorEnd { Lf, CrLf };

// Reports the path of the name file beside the dump, reads at most `buffer.size()` bytes of
// it into `buffer` and gives the bytes read: empty when there is no name file, it is not a
// regular file, it could not be read, it is empty, or its header says it was saved with
// another dump (reported).
std::span<const std::uint8_t> ReadNameFile(const OpenDump& dump, std::span<std::uint8_t> buffer,
                                           NameReadErrorEnd errorEnd, OutputSink& out);

// The name of voice `voiceNumber` (1..32) in a name-file text: the bytes after the first
// "%02d - " key below the header (NamesBelowHeader; the header names files, whose names may
// hold a key) up to a CR at most 10 bytes on, or else the next 10 bytes (fewer where the text
// ends). Points into `text`; nothing when the key is absent.
std::optional<std::span<const std::uint8_t>> LookupVoiceName(std::span<const std::uint8_t> text,
                                                             int voiceNumber);

// The readers of ImportDumpFile for the single-voice kinds (Dx7Single, FourOpSingle,
// SecondGenSingle) and the bulk kinds (Dx7Bulk, FourOpBulk). `nameBuffer` receives the text
// of the name file. False when the dump's voice data could not be read.
bool AddSingleVoice(PatchLibrary& lib, DumpKind kind, const OpenDump& dump,
                    std::span<std::uint8_t> nameBuffer);
bool AddBulkVoices(PatchLibrary& lib, DumpKind kind, const OpenDump& dump,
                   std::span<std::uint8_t> nameBuffer);

}  // namespace korvane
