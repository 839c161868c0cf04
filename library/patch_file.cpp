#include "library/patch_file.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "app/output/output_sink.h"
#include "app/output/text.h"
#include "library/entry_label.h"
#include "voice/dump_builder.h"

namespace korvane {

namespace {

// Saves always go out on MIDI channel 1, whatever the send channel.
inline constexpr int kSaveChannel = 1;
// A bare file name longer than this (in UTF-8 bytes) is written into the name file as empty.
inline constexpr std::size_t kMaxBareNameBytes = 63;

std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string BareName(const std::filesystem::path& path) {
    std::string name = PathText(path.filename());
    if (name.size() > kMaxBareNameBytes)
        name.clear();
    return name;
}

#ifdef _WIN32
inline constexpr bool kDropsTrailingDotsAndBlanks = true;
#else
inline constexpr bool kDropsTrailingDotsAndBlanks = false;
#endif

// The path's text without the trailing '.' and ' ' of its last component.
std::string_view WithoutTrailingDotsAndBlanks(std::string_view text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

enum class WriteOutcome { Written, CannotCreate, WriteFailed };

// Writes the bytes to a new file beside `target` and only then puts it in the target's place,
// so the target is either the old file or the whole new one.
WriteOutcome ReplaceFileWith(FileWriter& writer, const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes) {
    std::unique_ptr<OutputFile> file = writer.CreateTemporaryBeside(target);
    if (!file)
        return WriteOutcome::CannotCreate;
    const std::filesystem::path temporary = file->Path();
    bool written = file->Write(bytes);
    written = file->Finish() && written;
    file.reset();
    if (written)
        written = writer.Replace(temporary, target);
    if (!written) {
        writer.Remove(temporary);
        return WriteOutcome::WriteFailed;
    }
    return WriteOutcome::Written;
}

}  // namespace

bool IsPatchFilePathTooLong(const std::filesystem::path& path) {
    return Utf8CharacterCount(PathText(path)) > kMaxPatchFilePathLength;
}

// Letter case is taken as the case-blind file systems (Windows, macOS) take it; on the others
// this refuses a few names that would have been harmless.
bool NamesSameFile(const std::filesystem::path& a, const std::filesystem::path& b,
                   bool dropsTrailingDotsAndBlanks) {
    const std::string leftText = PathText(a);
    const std::string rightText = PathText(b);
    std::string_view left = leftText;
    std::string_view right = rightText;
    if (dropsTrailingDotsAndBlanks) {
        left = WithoutTrailingDotsAndBlanks(left);
        right = WithoutTrailingDotsAndBlanks(right);
    }
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool SavePatchFile(PatchLibrary& lib, DialogHost& dialogs, bool saveAs, FileWriter& writer) {
    std::filesystem::path target;
    if (lib.currentPatchFile.known && !saveAs) {
        target = lib.currentPatchFile.path;
    } else {
        std::optional<std::filesystem::path> chosen = ChoosePatchFile(lib, dialogs);
        if (!chosen)
            return false;
        target = std::move(*chosen);
    }
    lib.out.AppendOutput(Format("Save File : %s \r\n", PathText(target).c_str()));
    const bool written = WritePatchFile(lib, target, writer);
    lib.setModified = !written;
    return written;
}

std::optional<std::filesystem::path> ChoosePatchFile(PatchLibrary& lib, DialogHost& dialogs) {
    const std::string initialName =
        lib.currentPatchFile.known ? lib.currentPatchFile.displayName : std::string("*.syx");
    std::optional<SaveDialogChoice> choice = dialogs.RunSaveDialog(initialName);
    if (!choice || choice->path.empty())
        return std::nullopt;
    if (IsPatchFilePathTooLong(choice->path)) {
        lib.out.AppendOutput(
            "**** Unable to save: the chosen file's path is longer than 1023 characters\r\n");
        return std::nullopt;
    }
    lib.currentPatchFile.path = choice->path;
    if (choice->displayName)
        lib.currentPatchFile.displayName = *choice->displayName;
    lib.currentPatchFile.known = true;
    return choice->path;
}

std::string MakeNameFileText(const PatchList& setList, const std::filesystem::path& dumpPath,
                             const std::filesystem::path& nameFilePath) {
    std::vector<NumberedName> names;
    for (int k = 1; k <= setList.Count(); ++k) {
        const std::optional<ParsedLabel> parsed = ParseEntryLabel(setList, k - 1);
        names.push_back({k, parsed ? parsed->name : std::string()});
    }
    return MakeNameFileText(names, dumpPath, nameFilePath);
}

std::string MakeNameFileText(std::span<const NumberedName> names,
                             const std::filesystem::path& dumpPath,
                             const std::filesystem::path& nameFilePath) {
    std::string text =
        Format("-------------\r\n  Sysex File : %s\r\n  Patch File : %s\r\n-------------\r\n",
               BareName(dumpPath).c_str(), BareName(nameFilePath).c_str());
    text += "\r\n     Patches\r\n=================\r\n";
    for (const NumberedName& entry : names)
        text += Format("%02d - ", entry.number) + entry.name + "\r\n";
    return text;
}

bool WritePatchFile(PatchLibrary& lib, const std::filesystem::path& dumpPath, FileWriter& writer) {
    const std::filesystem::path nameFilePath = DeriveNameFilePath(dumpPath);
    lib.out.AppendOutput(Format("Patch Filename: %s\r\n", PathText(nameFilePath).c_str()));

    const int count = lib.set.Count();
    if (count == 0)
        return false;
    // A dump file named like bank.txt is its own name file: writing the names would destroy
    // the dump just written.
    if (NamesSameFile(nameFilePath, dumpPath, kDropsTrailingDotsAndBlanks)) {
        lib.out.AppendOutput(Format(
            "**** Patch file %s would be overwritten by its own name file, choose another name\r\n",
            PathText(dumpPath).c_str()));
        return false;
    }

    const std::string names = MakeNameFileText(lib.set, dumpPath, nameFilePath);
    std::vector<std::uint8_t> dump(kDumpBufferSize);
    const int length = BuildVoiceDump(lib.set, kSaveChannel, dump, count, {}, lib.setRecords);

    bool dumpWritten = false;
    if (length > 0) {
        dumpWritten = WriteDumpFile(
            lib.out, dumpPath, std::span(dump).first(static_cast<std::size_t>(length)), writer);
    } else {
        lib.out.AppendOutput(Format("**** Unable to build the dump of the patch set for %s\r\n",
                                    PathText(dumpPath).c_str()));
    }
    // The name file is written whatever became of the dump.
    const bool namesWritten = WriteNameFile(lib.out, nameFilePath, names, writer);
    return dumpWritten && namesWritten;
}

bool WriteDumpFile(OutputSink& out, const std::filesystem::path& path,
                   std::span<const std::uint8_t> bytes, FileWriter& writer) {
    switch (ReplaceFileWith(writer, path, bytes)) {
        case WriteOutcome::Written:
            return true;
        case WriteOutcome::CannotCreate:
            out.AppendOutput(Format("Unable to create output file %s\r\n", PathText(path).c_str()));
            return false;
        case WriteOutcome::WriteFailed:
            break;
    }
    out.AppendOutput(Format("Failed to write to output file %s\r\n", PathText(path).c_str()));
    return false;
}

bool WriteNameFile(OutputSink& out, const std::filesystem::path& path, std::string_view text,
                   FileWriter& writer) {
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    switch (ReplaceFileWith(writer, path, bytes)) {
        case WriteOutcome::Written:
            return true;
        case WriteOutcome::CannotCreate:
            out.AppendOutput(
                Format("**** Unable to create output file %s\r\n", PathText(path).c_str()));
            return false;
        case WriteOutcome::WriteFailed:
            break;
    }
    out.AppendOutput(Format("**** Failed to write to output file %s\r\n", PathText(path).c_str()));
    return false;
}

}  // namespace korvane
