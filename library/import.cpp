#include "library/import.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "convert/four_op.h"
#include "files/file_system.h"
#include "library/entry_label.h"
#include "library/name_file.h"
#include "library/patch_library.h"
#include "report/output_sink.h"
#include "report/text.h"
#include "voice/voice.h"
#include "voice/voice_name.h"

namespace korvane {

namespace {

constexpr std::string_view kImportStartMessage =
    "\r\n*************************\r\nImport - Start \r\n";
constexpr std::string_view kEntryLimitMessage = "Max number of DX9 bulk patches loaded\r\n";
constexpr std::string_view kNameFileReadMessage = "Sucessfully read patch name file\r\n";
constexpr std::string_view kNoResolvedPathMessage =
    "*** Unable to get the full path of the file - patch name file not read\r\n";

constexpr int kBulkVoiceCount = 32;
// Voices from this position on (voice 21 onwards) are dropped when they repeat the voice
// before them in every parameter but the name: a DX9 holds 20 voices, and its bulk dumps
// fill slots 21 to 32 with copies of one voice under other names.
constexpr int kFirstPositionCheckedForRepeat = 20;

// The end of the voice data of each kind: the bytes that must have been read.
constexpr std::size_t kDx7SingleDataEnd = kDumpPayloadOffset + kUnpackedVoiceSize;
constexpr std::size_t kFourOpSingleDataEnd = kDumpPayloadOffset + kFourOpUnpackedVoiceSize;
constexpr std::size_t kBulkDataEnd = kDumpPayloadOffset + kBulkPayloadSize;

// Unused slots of the dumps this program saves are filled with this byte.
constexpr std::uint8_t kEmptySlotByte = 0x2E;

using files::PathText;

bool IsEmptySlot(std::span<const std::uint8_t> voice) {
    return std::all_of(voice.begin(), voice.end(),
                       [](std::uint8_t byte) { return byte == kEmptySlotByte; });
}

bool HasInitVoiceName(std::span<const std::uint8_t> nameField) {
    return std::equal(nameField.begin(), nameField.end(), kInitVoiceName.begin(),
                      kInitVoiceName.end(),
                      [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

// A recognised dump is read at the fixed offsets of its kind; one that stops before the end
// of its voice data is refused rather than read past what was read.
bool HoldsVoiceData(std::span<const std::uint8_t> bytes, std::size_t dataEnd, OutputSink& out) {
    if (bytes.size() >= dataEnd)
        return true;
    out.AppendOutput(Format("**** Sysex file too short for its voice data (%d bytes), ignored\r\n",
                            static_cast<int>(bytes.size())));
    return false;
}

// The name of the entry made from `record`: the name file's name for `voiceNumber`, which
// then also replaces the record's name field, or else the record's own name.
std::string TakeEntryName(PackedVoice& record, std::span<const std::uint8_t> names,
                          int voiceNumber) {
    const std::span<std::uint8_t> field(record.data() + packed::kName, kNameLength);
    if (!names.empty()) {
        if (const auto found = LookupVoiceName(names, voiceNumber)) {
            std::fill(field.begin(), field.end(), std::uint8_t{0});
            std::copy(found->begin(), found->end(), field.begin());
        }
    }
    return NameBytesToLabelText(field);
}

ImportResult ReadAndAdd(PatchLibrary& lib, const std::filesystem::path& path,
                        WorkBuffers& buffers) {
    OutputSink& out = lib.out;
    const files::OpenedFile opened = files::OpenForReading(path);
    if (opened.status == files::OpenStatus::NotRegular) {
        out.AppendOutput(
            Format("\n***ERROR - %s is not a regular file\r\n", PathText(path).c_str()));
        return ImportResult::CannotOpen;
    }
    if (!opened.file) {
        out.AppendOutput(
            Format("\n***ERROR - Unable to open file '%s'\r\n", PathText(path).c_str()));
        return ImportResult::CannotOpen;
    }
    const files::InputFile& file = opened.file;

    const std::span<std::uint8_t> input(buffers.input.get(), kInputBufferSize);
    const files::ReadResult read = files::ReadAtMost(file.get(), input);
    if (read.failed) {
        out.AppendOutput(Format("Failed to read file - error %d\n", read.error));
        return ImportResult::NotRead;
    }
    const std::span<const std::uint8_t> bytes = input.first(read.count);

    const std::optional<DumpKind> kind = RecogniseDump(bytes, out);
    if (!kind)
        return ImportResult::NotRead;

    const OpenDump dump{file.get(), path, bytes};
    const std::span<std::uint8_t> nameBuffer(buffers.names.get(), kNameBufferSize);
    const bool voicesRead = *kind == DumpKind::Dx7Bulk || *kind == DumpKind::FourOpBulk
                                ? AddBulkVoices(lib, *kind, dump, nameBuffer)
                                : AddSingleVoice(lib, *kind, dump, nameBuffer);
    return voicesRead ? ImportResult::Read : ImportResult::NotRead;
}

}  // namespace

std::unique_ptr<std::uint8_t[]> AllocateBuffer(std::size_t size) {
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size]);
}

std::optional<WorkBuffers> ObtainWorkBuffers(OutputSink& out, const BufferSource& source) {
    WorkBuffers buffers;
    buffers.input = source(kInputBufferSize);
    if (!buffers.input) {
        out.AppendOutput("*** Unable to allocate input buffer\r\n");
        return std::nullopt;
    }
    buffers.output = source(kOutputBufferSize);
    if (!buffers.output) {
        out.AppendOutput("*** Unable to allocate output buffer\r\n");
        return std::nullopt;
    }
    buffers.names = source(kNameBufferSize);
    if (!buffers.names) {
        out.AppendOutput("*** Unable to allocate Name buffer\r\n");
        return std::nullopt;
    }
    return buffers;
}

ImportResult ImportDumpFile(PatchLibrary& lib, const std::filesystem::path& path) {
    OutputSink& out = lib.out;
    out.AppendOutput(kImportStartMessage);
    out.AppendOutput(Format("Opening File '%s'\r\n", PathText(path).c_str()));

    std::optional<WorkBuffers> buffers = ObtainWorkBuffers(out);
    if (!buffers)
        return ImportResult::NoBuffers;
    const ImportResult result = ReadAndAdd(lib, path, *buffers);
    // In the order obtained, not the reverse a destructor would take: the import gives its
    // memory back as it always has, step for step.
    buffers->input.reset();
    buffers->output.reset();
    buffers->names.reset();
    return result;
}

std::optional<std::filesystem::path> ResolvedPathOfOpenFile(std::FILE* file,
                                                            const std::filesystem::path& openedAs) {
    std::optional<std::filesystem::path> resolved = files::ResolvedPathOfOpenFile(file, openedAs);
    if (resolved && Utf8CharacterCount(files::NativePathText(*resolved)) > kMaxResolvedPathLength)
        return std::nullopt;
    return resolved;
}

std::span<const std::uint8_t> ReadNameFile(const OpenDump& dump, std::span<std::uint8_t> buffer,
                                           NameReadErrorEnd errorEnd, OutputSink& out) {
    const std::optional<std::filesystem::path> resolved =
        ResolvedPathOfOpenFile(dump.file, dump.path);
    if (!resolved) {
        out.AppendOutput(kNoResolvedPathMessage);
        return {};
    }
    const std::filesystem::path namePath = DeriveNameFilePath(*resolved);
    out.AppendOutput(PathText(namePath));
    out.AppendOutput("\r\n");

    const files::FileStart read = files::ReadFileStart(namePath, buffer);
    if (read.status == files::ReadStatus::CannotOpen)
        return {};
    if (read.status == files::ReadStatus::NotRegular) {
        out.AppendOutput(Format("**** %s is not a regular file: no names read from it\r\n",
                                PathText(namePath).c_str()));
        return {};
    }
    if (read.status != files::ReadStatus::Read) {
        out.AppendOutput(errorEnd == NameReadErrorEnd::Lf
                             ? Format("Failed to read file - error %d\n", read.error)
                             : Format("Failed to read file - error %d\r\n", read.error));
        return {};
    }
    const std::span<const std::uint8_t> text = buffer.first(read.count);
    // A kill or a failure between the two renames of a save leaves one file of the new pair
    // beside one of the old: the dump check in the name file's header tells.
    if (NameFileOwnerOf(text, dump.bytes) == NameFileOwner::OtherDump) {
        out.AppendOutput(Format("**** %s was saved with another dump: its names are ignored\r\n",
                                PathText(namePath).c_str()));
        return {};
    }
    out.AppendOutput(kNameFileReadMessage);
    return text;
}

std::optional<std::span<const std::uint8_t>> LookupVoiceName(std::span<const std::uint8_t> text,
                                                             int voiceNumber) {
    constexpr std::uint8_t kCarriageReturn = 0x0D;
    text = NamesBelowHeader(text);
    const std::string key = Format("%02d - ", voiceNumber);
    const auto found =
        std::search(text.begin(), text.end(), key.begin(), key.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    if (found == text.end())
        return std::nullopt;

    const std::span<const std::uint8_t> rest =
        text.subspan(static_cast<std::size_t>(found - text.begin()) + key.size());
    // A CR at most 10 bytes on ends the name; farther away, or none, the name is 10 bytes.
    const std::span<const std::uint8_t> name = rest.first(std::min(rest.size(), kNameLength));
    const auto end = std::find(name.begin(), name.end(), kCarriageReturn);
    return name.first(static_cast<std::size_t>(end - name.begin()));
}

namespace {

// The add step both readers share: the record becomes a new available entry, named from the
// name file (or else the record). Its position, or nothing when the list refused it.
std::optional<int> AppendEntry(PatchLibrary& lib, PackedVoice record,
                               std::span<const std::uint8_t> names, const OpenDump& dump,
                               int voiceNumber) {
    PatchStore& store = lib.AvailableStore();
    Entry entry;
    entry.number = store.Count() + 1;
    entry.name = TakeEntryName(record, names, voiceNumber);
    entry.record = record;
    entry.origin = {PathText(dump.path), voiceNumber};
    return store.Append(std::move(entry));
}

}  // namespace

bool AddSingleVoice(PatchLibrary& lib, DumpKind kind, const OpenDump& dump,
                    std::span<std::uint8_t> nameBuffer) {
    if (kind == DumpKind::Dx7Bulk || kind == DumpKind::FourOpBulk)
        return false;
    OutputSink& out = lib.out;
    const std::span<const std::uint8_t> names =
        ReadNameFile(dump, nameBuffer, NameReadErrorEnd::Lf, out);

    UnpackedVoice voice{};
    switch (kind) {
        case DumpKind::Dx7Single:
            if (!HoldsVoiceData(dump.bytes, kDx7SingleDataEnd, out))
                return false;
            std::copy_n(dump.bytes.begin() + kDumpPayloadOffset, kUnpackedVoiceSize, voice.begin());
            break;
        case DumpKind::FourOpSingle:
            if (!HoldsVoiceData(dump.bytes, kFourOpSingleDataEnd, out))
                return false;
            voice = ConvertFourOpSingleVoice(dump.bytes, {}, out);
            break;
        case DumpKind::SecondGenSingle:
            if (!ConvertSecondGenDump(dump.bytes, voice, out))
                return false;
            break;
        case DumpKind::Dx7Bulk:
        case DumpKind::FourOpBulk:
            return false;
    }

    PatchList& list = lib.available;
    if (list.Count() >= kAvailableCapacity) {
        out.AppendOutput(kEntryLimitMessage);
        return true;
    }
    if (IsEmptySlot(voice) ||
        HasInitVoiceName(std::span(voice).subspan(unpacked::kName, kNameLength))) {
        return true;
    }

    const std::optional<int> position = AppendEntry(lib, PackVoice(voice), names, dump, 1);
    if (!position)
        return true;
    if (lib.settings.autoSelectLoaded) {
        list.SetAllSelected(false);
        list.Select(*position);
    }
    lib.RefreshControlStates();
    return true;
}

bool AddBulkVoices(PatchLibrary& lib, DumpKind kind, const OpenDump& dump,
                   std::span<std::uint8_t> nameBuffer) {
    if (kind != DumpKind::Dx7Bulk && kind != DumpKind::FourOpBulk)
        return false;
    OutputSink& out = lib.out;
    const std::span<const std::uint8_t> names =
        ReadNameFile(dump, nameBuffer, NameReadErrorEnd::CrLf, out);
    if (!HoldsVoiceData(dump.bytes, kBulkDataEnd, out))
        return false;

    PatchList& list = lib.available;
    int count = list.Count();
    std::optional<int> lowest;
    std::optional<int> highest;
    PackedVoice previous{};
    for (int position = 0; position < kBulkVoiceCount; ++position) {
        // Tested before each voice: the message comes even when every voice left would have
        // been skipped.
        if (count >= kAvailableCapacity) {
            out.AppendOutput(kEntryLimitMessage);
            break;
        }
        const auto source = dump.bytes.subspan(kDumpPayloadOffset + kPackedVoiceSize * position)
                                .first<kPackedVoiceSize>();
        PackedVoice record;
        if (kind == DumpKind::FourOpBulk) {
            record = ConvertFourOpBulkVoice(source, static_cast<unsigned>(position), out);
        } else {
            std::copy(source.begin(), source.end(), record.begin());
        }

        const bool repeatsPrevious =
            position >= kFirstPositionCheckedForRepeat &&
            std::equal(record.begin(), record.begin() + packed::kName, previous.begin());
        previous = record;
        if (IsEmptySlot(record) ||
            HasInitVoiceName(std::span(record).subspan(packed::kName, kNameLength)) ||
            repeatsPrevious) {
            continue;
        }

        const std::optional<int> entry = AppendEntry(lib, record, names, dump, position + 1);
        if (!entry)
            continue;
        ++count;
        lowest = std::min(lowest.value_or(*entry), *entry);
        highest = std::max(highest.value_or(*entry), *entry);
    }

    if (lib.settings.autoSelectLoaded) {
        list.SetAllSelected(false);
        if (lowest)
            list.SelectRange(*lowest, *highest);
    }
    return true;
}

}  // namespace korvane
