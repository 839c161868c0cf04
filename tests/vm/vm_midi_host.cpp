// The host side of the virtual machine MIDI test.
//   korvane_vm_host dump --channel C --select FIRST-LAST FILE OUT
//       Writes the dump that `korvane-cli send` builds for those entries of FILE.
//   korvane_vm_host tap IN OUT TIMES
//       Copies the MIDI cable's output (the fifo IN) into OUT until it closes, and writes one
//       line "offset seconds" to TIMES for each read, the time counted from the first byte.
//   korvane_vm_host unframe RAW RAW_TIMES OUT OUT_TIMES
//       Drops the port-select pairs F5 nn that the serial MIDI driver's generic adaptor puts
//       into the cable's output, and moves the read times' offsets to match. F5 is an
//       undefined status byte: no message of ours contains it.
//   korvane_vm_host rename BULK OUT
//       Writes a bank that holds the first 20 voices of the bulk dump BULK in reverse order,
//       each named "MY VOICEnn" after its number in BULK, the other slots empty: the user's
//       own copy of voices that an instrument sends back under names of its own.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "library/import.h"
#include "library/patch_library.h"
#include "library/patch_list.h"
#include "library/store_dump.h"
#include "report/output_sink.h"
#include "report/text.h"
#include "voice/dump.h"
#include "voice/voice.h"

namespace {

int Dump(int channel, int first, int last, const std::string& file, const std::string& out) {
    korvane::TextPane pane;
    korvane::OutputSink sink(pane);
    korvane::MemoryPatchList available;
    korvane::MemoryPatchList set;
    const auto library = std::make_unique<korvane::PatchLibrary>(available, set, sink);
    korvane::ImportDumpFile(*library, file);
    std::vector<int> positions;
    for (int number = first; number <= last; ++number)
        positions.push_back(number - 1);
    const korvane::PatchStore& store = library->AvailableStore();
    if (last > store.list.Count()) {
        std::cerr << file << " gave " << store.list.Count() << " entries\n";
        return 1;
    }
    std::vector<std::uint8_t> dump(korvane::kDumpBufferSize);
    const std::optional<korvane::MidiChannel> midiChannel =
        korvane::MidiChannel::FromNumber(channel);
    if (!midiChannel)
        return 1;
    const korvane::BuiltDump built = korvane::BuildStoreDump(
        store, static_cast<int>(positions.size()), positions, *midiChannel, dump);
    if (built.result != korvane::DumpBuild::Built)
        return 1;
    std::ofstream stream(out, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(dump.data()),
                 static_cast<std::streamsize>(built.length));
    return stream ? 0 : 1;
}

int Tap(const std::string& in, const std::string& out, const std::string& times) {
    const int fd = open(in.c_str(), O_RDONLY);
    if (fd < 0) {
        std::perror(in.c_str());
        return 1;
    }
    std::FILE* data = std::fopen(out.c_str(), "wb");
    std::FILE* log = std::fopen(times.c_str(), "w");
    if (!data || !log)
        return 1;
    using Clock = std::chrono::steady_clock;
    Clock::time_point start{};
    bool started = false;
    long offset = 0;
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        const Clock::time_point now = Clock::now();
        if (!started)
            start = now;
        started = true;
        std::fwrite(buffer, 1, static_cast<std::size_t>(got), data);
        std::fprintf(log, "%ld %.6f\n", offset, std::chrono::duration<double>(now - start).count());
        std::fflush(data);
        std::fflush(log);
        offset += got;
    }
    close(fd);
    std::fclose(data);
    std::fclose(log);
    return 0;
}

int Unframe(const std::string& raw, const std::string& rawTimes, const std::string& out,
            const std::string& outTimes) {
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    constexpr char kPortSelect = static_cast<char>(0xF5);
    std::vector<char> kept;
    // kept.size() before each raw offset.
    std::vector<long> keptBefore(bytes.size() + 1, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        keptBefore[i] = static_cast<long>(kept.size());
        if (bytes[i] == kPortSelect && i + 1 < bytes.size()) {
            keptBefore[i + 1] = static_cast<long>(kept.size());
            ++i;
            continue;
        }
        kept.push_back(bytes[i]);
    }
    keptBefore[bytes.size()] = static_cast<long>(kept.size());
    std::ofstream(out, std::ios::binary).write(kept.data(), static_cast<long>(kept.size()));

    std::ifstream times(rawTimes);
    std::ofstream moved(outTimes);
    long offset = 0;
    std::string seconds;
    while (times >> offset >> seconds) {
        if (offset >= 0 && static_cast<std::size_t>(offset) <= bytes.size())
            moved << keptBefore[static_cast<std::size_t>(offset)] << ' ' << seconds << '\n';
    }
    return moved ? 0 : 1;
}

int Rename(const std::string& bulk, const std::string& out) {
    std::ifstream in(bulk, std::ios::binary);
    const std::vector<std::uint8_t> sent{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    // The instrument's dump may lack its final 0xF7.
    if (sent.size() + 1 < korvane::kBulkDumpSize ||
        !std::equal(korvane::kBulkHeader.begin(), korvane::kBulkHeader.end(), sent.begin())) {
        std::cerr << bulk << " is not a 32-voice bulk dump\n";
        return 1;
    }
    constexpr int kRenamed = 20;
    constexpr std::uint8_t kEmptySlot = 0x2E;
    std::vector<std::uint8_t> bank(sent.begin(), sent.begin() + korvane::kDumpPayloadOffset);
    for (int number = kRenamed; number >= 1; --number) {
        const auto record = sent.begin() + static_cast<long>(korvane::kDumpPayloadOffset) +
                            static_cast<long>(korvane::kPackedVoiceSize) * (number - 1);
        bank.insert(bank.end(), record, record + korvane::packed::kName);
        const std::string name = korvane::Format("MY VOICE%02d", number);
        bank.insert(bank.end(), name.begin(), name.end());
    }
    bank.resize(korvane::kDumpPayloadOffset + korvane::kBulkPayloadSize, kEmptySlot);
    bank.push_back(korvane::DumpChecksum(
        std::span<const std::uint8_t>(bank).subspan(korvane::kDumpPayloadOffset)));
    bank.push_back(korvane::kSysExEnd);
    std::ofstream stream(out, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(bank.data()),
                 static_cast<std::streamsize>(bank.size()));
    return stream ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 7 && args[0] == "dump" && args[1] == "--channel" && args[3] == "--select") {
        const std::string& range = args[4];
        const std::size_t dash = range.find('-');
        const int first = std::stoi(range.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
        return Dump(std::stoi(args[2]), first, last, args[5], args[6]);
    }
    if (args.size() == 4 && args[0] == "tap")
        return Tap(args[1], args[2], args[3]);
    if (args.size() == 5 && args[0] == "unframe")
        return Unframe(args[1], args[2], args[3], args[4]);
    if (args.size() == 3 && args[0] == "rename")
        return Rename(args[1], args[2]);
    std::cerr << "usage: korvane_vm_host dump --channel C --select FIRST-LAST FILE OUT\n"
                 "       korvane_vm_host tap IN OUT TIMES\n"
                 "       korvane_vm_host unframe RAW RAW_TIMES OUT OUT_TIMES\n"
                 "       korvane_vm_host rename BULK OUT\n";
    return 2;
}
