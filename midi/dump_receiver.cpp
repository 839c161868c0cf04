#include "midi/dump_receiver.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include "files/atomic_file.h"
#include "library/entry_label.h"
#include "library/import.h"
#include "library/patch_file.h"
#include "report/output_sink.h"
#include "report/text.h"
#include "voice/dump.h"
#include "voice/dump_builder.h"

namespace korvane {

namespace fs = std::filesystem;
using files::PathText;

namespace {

constexpr std::size_t kBulkVoices = kMaxDumpVoices;
// Names tried for a received file before giving up: "... HHMMSS.syx", then "-2" to "-99".
constexpr int kFileNameAttempts = 99;

// A DX7-format single-voice or bulk dump on any channel, told by its first four bytes.
bool IsVoiceDump(std::span<const std::uint8_t> bytes) {
    return bytes.size() > kDumpFormatOffset && bytes[0] == kSysExStart && bytes[1] == kYamahaId &&
           (bytes[kDumpChannelOffset] & 0xF0) == 0 &&
           (bytes[kDumpFormatOffset] == kSingleVoiceFormat ||
            bytes[kDumpFormatOffset] == kBulkVoiceFormat);
}

bool IsBulk(std::span<const std::uint8_t> dump) {
    return dump[kDumpFormatOffset] == kBulkVoiceFormat;
}

std::string HeaderText(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && i < 4; ++i)
        text += Format(i == 0 ? "%02X" : " %02X", bytes[i]);
    return text;
}

// What is wrong with a voice dump that arrived whole, checked as an opened file is: its length,
// its byte count and its checksum. Empty when it is sound.
std::string DamageOf(std::span<const std::uint8_t> dump) {
    const bool bulk = IsBulk(dump);
    const std::size_t expectedSize = bulk ? kBulkDumpSize : kSingleDumpSize;
    const auto& header = bulk ? kBulkHeader : kSingleVoiceHeader;
    if (dump.size() != expectedSize) {
        return Format("%d bytes where %d were expected", static_cast<int>(dump.size()),
                      static_cast<int>(expectedSize));
    }
    if (dump[kDumpByteCountOffset] != header[kDumpByteCountOffset] ||
        dump[kDumpByteCountOffset + 1] != header[kDumpByteCountOffset + 1]) {
        return Format("byte count %d where %d was expected",
                      dump[kDumpByteCountOffset] * 128 + dump[kDumpByteCountOffset + 1],
                      header[kDumpByteCountOffset] * 128 + header[kDumpByteCountOffset + 1]);
    }
    const auto payload = dump.subspan(kDumpPayloadOffset, expectedSize - kDumpPayloadOffset - 2);
    const std::uint8_t expected = DumpChecksum(payload);
    const std::uint8_t sent = dump[expectedSize - 2];
    if (sent != expected)
        return Format("checksum %02X where %02X was expected", sent, expected);
    return {};
}

std::vector<PackedVoice> VoicesOf(std::span<const std::uint8_t> dump) {
    std::vector<PackedVoice> voices;
    if (IsBulk(dump)) {
        for (std::size_t k = 0; k < kBulkVoices; ++k) {
            PackedVoice voice;
            const auto source =
                dump.subspan(kDumpPayloadOffset + k * kPackedVoiceSize, kPackedVoiceSize);
            std::copy(source.begin(), source.end(), voice.begin());
            voices.push_back(voice);
        }
    } else {
        UnpackedVoice voice;
        const auto source = dump.subspan(kDumpPayloadOffset, kUnpackedVoiceSize);
        std::copy(source.begin(), source.end(), voice.begin());
        voices.push_back(PackVoice(voice));
    }
    return voices;
}

}  // namespace

CreateFileResult CreateNewFileAtomically(const fs::path& path,
                                         std::span<const std::uint8_t> bytes) {
    switch (files::CreateFileAtomically(files::SystemFileWriter(), path, bytes)) {
        case files::WriteOutcome::Written:
            return CreateFileResult::Created;
        case files::WriteOutcome::TargetExists:
            return CreateFileResult::Exists;
        case files::WriteOutcome::CannotCreate:
        case files::WriteOutcome::WriteFailed:
        case files::WriteOutcome::ReadOnly:  // a creating write never gives these two
        case files::WriteOutcome::NotRegular:
            break;
    }
    return CreateFileResult::Failed;
}

std::vector<NamedVoice> LibraryVoices(PatchLibrary& lib) {
    std::vector<NamedVoice> voices;
    for (const PatchStore* store : {&lib.AvailableStore(), &lib.SetStore()}) {
        for (const Entry& entry : store->Entries())
            voices.push_back({entry.record, entry.name, EntryLabel(entry)});
    }
    return voices;
}

std::string ReceivedFileName(const LocalTime& time) {
    return Format("DX9 %04d-%02d-%02d %02d%02d%02d.syx", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
}

DumpReceiver::DumpReceiver(PatchLibrary& lib, MidiInputBackend& input, Notify notify,
                           ReceiveServices services)
    : lib_(lib), input_(input, std::move(notify)), services_(std::move(services)) {}

ReceiveState DumpReceiver::Start(int device, const std::string& deviceName, Destination destination,
                                 std::vector<NamedVoice> names) {
    if (state_ == ReceiveState::Waiting)
        return state_;
    destination_ = std::move(destination);
    names_ = std::move(names);
    receivedFile_.reset();
    OutputSink& out = lib_.out;
    out.AppendOutput("\r\n*************************\r\nReceive - Start \r\n");
    const InputOpenResult opened = input_.Open(device);
    if (opened.status != InputOpenStatus::Opened) {
        out.AppendOutput(Format("**** Unable to open MIDI input '%s': %s\r\n", deviceName.c_str(),
                                opened.text.c_str()));
        state_ = ReceiveState::Failed;
        return state_;
    }
    out.AppendOutput(Format("Waiting for a voice dump from '%s'\r\n", deviceName.c_str()));
    state_ = ReceiveState::Waiting;
    return state_;
}

ReceiveState DumpReceiver::Poll() {
    if (state_ == ReceiveState::Waiting)
        input_.TakeEvents([this](const SysExEvent& event) { OnEvent(event); });
    return state_;
}

void DumpReceiver::Cancel() {
    if (state_ != ReceiveState::Waiting)
        return;
    input_.Close();
    lib_.out.AppendOutput("Receive cancelled\r\n");
    state_ = ReceiveState::Cancelled;
}

ReceiveProgress DumpReceiver::Progress() const {
    ReceiveProgress progress{0, kBulkDumpSize};
    if (state_ != ReceiveState::Waiting)
        return progress;
    const std::span<const std::uint8_t> pending = input_.Pending();
    // Only a voice dump counts; other messages show no progress.
    const bool mayBeDump = pending.size() <= kDumpFormatOffset
                               ? pending.size() < 2 || pending[1] == kYamahaId
                               : IsVoiceDump(pending);
    if (!mayBeDump)
        return progress;
    progress.received = pending.size();
    if (input_.DeclaredLength())
        progress.total = std::max(*input_.DeclaredLength(), pending.size());
    return progress;
}

void DumpReceiver::OnEvent(const SysExEvent& event) {
    if (state_ != ReceiveState::Waiting)
        return;
    OutputSink& out = lib_.out;
    const int size = static_cast<int>(event.bytes.size());
    switch (event.kind) {
        case SysExEventKind::Message:
            if (IsVoiceDump(event.bytes)) {
                Finish(event.bytes);
            } else {
                out.AppendOutput(Format("Ignored a SysEx message of %d bytes (%s ...)\r\n", size,
                                        HeaderText(event.bytes).c_str()));
            }
            break;
        case SysExEventKind::Incomplete:
            if (IsVoiceDump(event.bytes)) {
                out.AppendOutput(
                    Format("**** Incomplete voice dump ignored (%d bytes), waiting for another\r\n",
                           size));
            } else {
                out.AppendOutput(
                    Format("Ignored an incomplete SysEx message of %d bytes\r\n", size));
            }
            break;
        case SysExEventKind::TooLong:
            out.AppendOutput(
                Format("**** Ignored a SysEx message longer than %d bytes (%s ...)\r\n",
                       static_cast<int>(kMaxSysExBytes), HeaderText(event.bytes).c_str()));
            break;
    }
}

void DumpReceiver::Finish(std::span<const std::uint8_t> dump) {
    input_.Close();
    OutputSink& out = lib_.out;
    out.AppendOutput(Format("Received a %s of %d bytes on MIDI channel %d\r\n",
                            IsBulk(dump) ? "bulk voice dump" : "single voice dump",
                            static_cast<int>(dump.size()), (dump[kDumpChannelOffset] & 0x0F) + 1));
    const std::string damage = DamageOf(dump);
    const std::optional<fs::path> file = WriteDump(dump);
    if (!file) {
        state_ = ReceiveState::Failed;
        return;
    }
    receivedFile_ = file;
    if (!damage.empty()) {
        out.AppendOutput(
            Format("**** The received dump is damaged (%s): kept in '%s', not "
                   "imported\r\n",
                   damage.c_str(), PathText(*file).c_str()));
        state_ = ReceiveState::Damaged;
        return;
    }
    GiveNamesBack(dump, *file);
    ImportDumpFile(lib_, *file);
    lib_.RefreshControlStates();
    state_ = ReceiveState::Received;
}

std::optional<fs::path> DumpReceiver::WriteDump(std::span<const std::uint8_t> dump) {
    OutputSink& out = lib_.out;
    std::vector<fs::path> candidates;
    if (destination_.file) {
        candidates.push_back(*destination_.file);
    } else {
        const std::string name = ReceivedFileName(services_.clock());
        const std::string stem = name.substr(0, name.size() - 4);
        candidates.push_back(destination_.folder / name);
        for (int n = 2; n <= kFileNameAttempts; ++n)
            candidates.push_back(destination_.folder / Format("%s-%d.syx", stem.c_str(), n));
    }
    for (const fs::path& path : candidates) {
        // A name file already beside the name would lend its names to the received voices.
        std::error_code error;
        if (!destination_.file && fs::exists(DeriveNameFilePath(path), error))
            continue;
        switch (services_.createFile(path, dump)) {
            case CreateFileResult::Created:
                out.AppendOutput(
                    Format("Received dump written to '%s'\r\n", PathText(path).c_str()));
                return path;
            case CreateFileResult::Exists:
                continue;
            case CreateFileResult::Failed:
                out.AppendOutput(Format("**** Unable to write the received dump to '%s'\r\n",
                                        PathText(path).c_str()));
                return std::nullopt;
        }
    }
    out.AppendOutput(Format("**** Unable to write the received dump: '%s' already exists\r\n",
                            PathText(candidates.front()).c_str()));
    return std::nullopt;
}

void DumpReceiver::GiveNamesBack(std::span<const std::uint8_t> dump, const fs::path& file) {
    OutputSink& out = lib_.out;
    std::vector<std::uint64_t> known;
    for (const NamedVoice& voice : names_)
        known.push_back(services_.fingerprint(voice.record));

    std::vector<NumberedName> given;
    const std::vector<PackedVoice> voices = VoicesOf(dump);
    for (std::size_t v = 0; v < voices.size(); ++v) {
        const std::uint64_t fingerprint = services_.fingerprint(voices[v]);
        std::vector<const NamedVoice*> matches;
        for (std::size_t k = 0; k < names_.size(); ++k) {
            if (known[k] == fingerprint)
                matches.push_back(&names_[k]);
        }
        if (matches.empty())
            continue;
        const int number = static_cast<int>(v) + 1;
        given.push_back({number, matches.front()->name});
        // Copies of one entry (a voice in both lists) name it alike: only real choices count.
        std::string others;
        for (const NamedVoice* match : matches) {
            if (match->name != matches.front()->name)
                others += ", " + match->label;
        }
        if (others.empty()) {
            out.AppendOutput(
                Format("Voice %02d is %s\r\n", number, matches.front()->label.c_str()));
        } else {
            out.AppendOutput(Format("Voice %02d matches %s%s: named after the first\r\n", number,
                                    matches.front()->label.c_str(), others.c_str()));
        }
    }
    if (given.empty()) {
        out.AppendOutput("No received voice matches an entry: the received names are kept\r\n");
        return;
    }
    const fs::path namePath = DeriveNameFilePath(file);
    const std::string text = MakeNameFileText(given, file, namePath, dump);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (services_.createFile(namePath, bytes) == CreateFileResult::Created) {
        out.AppendOutput(Format("Names written to '%s'\r\n", PathText(namePath).c_str()));
    } else {
        out.AppendOutput(
            Format("**** Unable to write the names to '%s'\r\n", PathText(namePath).c_str()));
    }
}

}  // namespace korvane
