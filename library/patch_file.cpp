#include "library/patch_file.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "files/file_system.h"
#include "library/entry_label.h"
#include "library/name_file.h"
#include "library/store_dump.h"
#include "report/output_sink.h"
#include "report/text.h"

namespace korvane {

namespace {

// Saves always go out on MIDI channel 1, whatever the send channel.
inline constexpr MidiChannel kSaveChannel{};
// A bare file name longer than this (in UTF-8 bytes) is written into the name file as empty.
inline constexpr std::size_t kMaxBareNameBytes = 63;

using files::FileWriter;
using files::PathText;
using files::WriteOutcome;

std::string BareName(const std::filesystem::path& path) {
    std::string name = PathText(path.filename());
    if (name.size() > kMaxBareNameBytes)
        name.clear();
    return name;
}

// The path's text without the trailing '.' and ' ' of its last component.
std::string_view WithoutTrailingDotsAndBlanks(std::string_view text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool IsPatchFilePathTooLong(const std::filesystem::path& path) {
    return Utf8CharacterCount(files::NativePathText(path)) > kMaxPatchFilePathLength;
}

// Letter case is taken as the case-blind file systems (Windows, macOS) take it; on the others
// this refuses a few names that would have been harmless.
bool NamesSameFile(const std::filesystem::path& a, const std::filesystem::path& b,
                   files::TrailingDotsAndBlanks trailing) {
    const std::string leftText = files::NativePathText(a);
    const std::string rightText = files::NativePathText(b);
    std::string_view left = leftText;
    std::string_view right = rightText;
    if (trailing == files::TrailingDotsAndBlanks::Dropped) {
        left = WithoutTrailingDotsAndBlanks(left);
        right = WithoutTrailingDotsAndBlanks(right);
    }
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string SaveDialogInitialName(const PatchLibrary& lib) {
    return lib.currentPatchFile.known ? lib.currentPatchFile.displayName : std::string("*.syx");
}

std::optional<std::filesystem::path> AcceptChosenPatchFile(PatchLibrary& lib,
                                                           const SaveDialogChoice& choice) {
    if (choice.path.empty())
        return std::nullopt;
    if (IsPatchFilePathTooLong(choice.path)) {
        lib.out.AppendOutput(
            "**** Unable to save: the chosen file's path is longer than 1023 characters\r\n");
        return std::nullopt;
    }
    lib.currentPatchFile.path = choice.path;
    if (choice.displayName)
        lib.currentPatchFile.displayName = *choice.displayName;
    lib.currentPatchFile.known = true;
    return choice.path;
}

bool SavePatchFileTo(PatchLibrary& lib, const std::filesystem::path& target, FileWriter& writer) {
    lib.out.AppendOutput(Format("Save File : %s \r\n", PathText(target).c_str()));
    const bool written = WritePatchFile(lib, target, writer);
    lib.setModified = !written;
    return written;
}

std::string MakeNameFileText(const PatchStore& set, const std::filesystem::path& dumpPath,
                             const std::filesystem::path& nameFilePath,
                             std::span<const std::uint8_t> dump) {
    std::vector<NumberedName> names;
    for (int k = 1; k <= set.Count(); ++k)
        names.push_back({k, set[k - 1].name});
    return MakeNameFileText(names, dumpPath, nameFilePath, dump);
}

std::string MakeNameFileText(std::span<const NumberedName> names,
                             const std::filesystem::path& dumpPath,
                             const std::filesystem::path& nameFilePath,
                             std::span<const std::uint8_t> dump) {
    std::string text = Format("-------------\r\n  Sysex File : %s\r\n  Patch File : %s\r\n",
                              BareName(dumpPath).c_str(), BareName(nameFilePath).c_str());
    text += std::string(kDumpCheckKey) + DumpFingerprint(dump) + "\r\n-------------\r\n";
    text += "\r\n     Patches\r\n=================\r\n";
    for (const NumberedName& entry : names)
        text += Format("%02d - ", entry.number) + entry.name + "\r\n";
    return text;
}

bool WritePatchFile(PatchLibrary& lib, const std::filesystem::path& dumpPath, FileWriter& writer) {
    const std::filesystem::path nameFilePath = DeriveNameFilePath(dumpPath);
    lib.out.AppendOutput(Format("Patch Filename: %s\r\n", PathText(nameFilePath).c_str()));

    const int count = lib.SetStore().Count();
    if (count == 0)
        return false;
    // A dump file named like bank.txt is its own name file: writing the names would destroy
    // the dump just written.
    if (NamesSameFile(nameFilePath, dumpPath, files::SystemTrailingDotsAndBlanks())) {
        lib.out.AppendOutput(Format(
            "**** Patch file %s would be overwritten by its own name file, choose another name\r\n",
            PathText(dumpPath).c_str()));
        return false;
    }

    std::vector<std::uint8_t> dump(kDumpBufferSize);
    const BuiltDump built = BuildStoreDump(lib.SetStore(), count, {}, kSaveChannel, dump);

    if (built.result != DumpBuild::Built) {
        lib.out.AppendOutput(Format("**** Unable to build the dump of the patch set for %s\r\n",
                                    PathText(dumpPath).c_str()));
        return false;
    }
    const std::span<const std::uint8_t> bytes = std::span(dump).first(built.length);
    return WritePatchPair(lib.out, dumpPath, bytes, nameFilePath,
                          MakeNameFileText(lib.SetStore(), dumpPath, nameFilePath, bytes), writer);
}

bool WritePatchPair(OutputSink& out, const std::filesystem::path& dumpPath,
                    std::span<const std::uint8_t> dump, const std::filesystem::path& nameFilePath,
                    std::string_view names, FileWriter& writer) {
    // The name file is replaced first: a save cut short between the two renames then leaves
    // the old dump beside a name file whose dump check tells it belongs to another, even
    // where the old name file, saved by an older version, has no check of its own.
    const files::FileContent pair[] = {
        {nameFilePath,
         std::span(reinterpret_cast<const std::uint8_t*>(names.data()), names.size())},
        {dumpPath, dump},
    };
    const files::FilesOutcome written = files::ReplaceFilesAtomically(writer, pair);
    if (written.outcome == WriteOutcome::Written)
        return true;
    ReportWriteFailure(out, pair[written.failed].target, written.outcome,
                       written.failed == 0 ? "**** " : "");
    return false;
}

void ReportWriteFailure(OutputSink& out, const std::filesystem::path& path, WriteOutcome outcome,
                        std::string_view mark) {
    const std::string shown = PathText(path);
    switch (outcome) {
        case WriteOutcome::Written:
            return;
        case WriteOutcome::CannotCreate:
            out.AppendOutput(Format("%sUnable to create output file %s\r\n",
                                    std::string(mark).c_str(), shown.c_str()));
            return;
        case WriteOutcome::ReadOnly:
            out.AppendOutput(
                Format("%s%s is read-only\r\n", std::string(mark).c_str(), shown.c_str()));
            return;
        case WriteOutcome::NotRegular:
            out.AppendOutput(
                Format("%s%s is not a regular file\r\n", std::string(mark).c_str(), shown.c_str()));
            return;
        case WriteOutcome::WriteFailed:
        case WriteOutcome::TargetExists:  // a replacing write never gives it
            break;
    }
    out.AppendOutput(Format("%sFailed to write to output file %s\r\n", std::string(mark).c_str(),
                            shown.c_str()));
}

}  // namespace korvane
