// The DX9 at the far end of the virtual machine's MIDI cable (vm_remote_test.sh).
//   korvane_vm_dx9 play IN OUT TIMES TO-GUEST STATE
//       Copies the cable's output (the fifo IN) into OUT, as `korvane_vm_host tap` does, and
//       plays it into the DX9 in software in real time; what that DX9 sends goes into the
//       fifo TO-GUEST at the wire's pace. When IN closes, writes the DX9's state to STATE.
//   korvane_vm_dx9 expect SENT BACKUP
//       What korvane-cli receive --start and then korvane-cli prepare (without an input)
//       send to a DX9 just switched on, driven here against the same DX9 in software: the
//       bytes, without keep-alives, into SENT, and the bulk dump it sends back into BACKUP (with
//       the final F7 that the receiver adds).
//   korvane_vm_dx9 strip RAW OUT
//       The cable's bytes without the serial driver's port selects (F5 nn) and without the
//       keep-alives (F0 43 F7), whose number depends on timing.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "midi/backends/scripted/scripted_dx9.h"
#include "midi/dx9_remote.h"
#include "report/output_sink.h"
#include "voice/dump.h"

namespace {

using korvane::ScriptedDx9;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kPortSelect = 0xF5;

// Drops F5 nn pairs; with `keepAlives` false also every F0 43 F7.
Bytes Strip(std::span<const std::uint8_t> raw, bool keepAlives) {
    Bytes kept;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == kPortSelect) {
            ++i;
            continue;
        }
        if (!keepAlives && i + 2 < raw.size() && raw[i] == 0xF0 && raw[i + 1] == 0x43 &&
            raw[i + 2] == 0xF7) {
            i += 2;
            continue;
        }
        kept.push_back(raw[i]);
    }
    return kept;
}

bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string StateText(const ScriptedDx9& dx9) {
    const char* mode = dx9.CurrentMode() == ScriptedDx9::Mode::Play   ? "play"
                       : dx9.CurrentMode() == ScriptedDx9::Mode::Edit ? "edit"
                                                                      : "function";
    return "sysinfo=" + std::to_string(dx9.SysInfoAvail()) +
           " protect=" + std::to_string(dx9.MemoryProtect()) + " mode=" + mode +
           " channel=" + std::to_string(dx9.ReceiveChannel()) +
           " dumps=" + std::to_string(dx9.BulkDumpsSent()) +
           " overflow=" + std::to_string(dx9.RingOverflowed()) + "\n";
}

int Play(const std::string& in, const std::string& out, const std::string& times,
         const std::string& toGuest, const std::string& state) {
    const int fd = open(in.c_str(), O_RDONLY);
    const int guest = fd < 0 ? -1 : open(toGuest.c_str(), O_WRONLY);
    if (fd < 0 || guest < 0) {
        std::perror("open");
        return 1;
    }
    std::FILE* data = std::fopen(out.c_str(), "wb");
    std::FILE* log = std::fopen(times.c_str(), "w");
    if (!data || !log)
        return 1;
    ScriptedDx9 dx9;
    std::deque<std::uint8_t> outgoing;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    std::chrono::microseconds writeCredit{0};
    bool pendingPortSelect = false;
    long offset = 0;
    std::uint8_t buffer[4096];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 1) < 0)
            break;
        const Clock::time_point now = Clock::now();
        if (ready.revents & (POLLIN | POLLHUP)) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            std::fwrite(buffer, 1, static_cast<std::size_t>(got), data);
            std::fprintf(log, "%ld %.6f\n", offset,
                         std::chrono::duration<double>(now - start).count());
            std::fflush(data);
            std::fflush(log);
            offset += got;
            for (ssize_t i = 0; i < got; ++i) {
                // The driver's port selects are not on a DX9's cable.
                if (pendingPortSelect) {
                    pendingPortSelect = false;
                    continue;
                }
                if (buffer[i] == kPortSelect) {
                    pendingPortSelect = true;
                    continue;
                }
                dx9.Receive(std::span(&buffer[i], 1));
            }
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - last);
        last = now;
        dx9.Advance(elapsed);
        const Bytes sent = dx9.TakeSent();
        outgoing.insert(outgoing.end(), sent.begin(), sent.end());
        writeCredit = outgoing.empty() ? std::chrono::microseconds(0) : writeCredit + elapsed;
        Bytes piece;
        while (!outgoing.empty() && writeCredit >= ScriptedDx9::kWireTimePerByte) {
            piece.push_back(outgoing.front());
            outgoing.pop_front();
            writeCredit -= ScriptedDx9::kWireTimePerByte;
        }
        if (!piece.empty() && write(guest, piece.data(), piece.size()) < 0)
            break;
    }
    close(fd);
    close(guest);
    std::fclose(data);
    std::fclose(log);
    std::ofstream(state) << StateText(dx9);
    return 0;
}

// The DX9 in software on the other end of a cable that carries bytes at the wire's pace.
class ModelLink : public korvane::Dx9Link {
  public:
    ModelLink(ScriptedDx9& dx9, bool listening) : dx9_(dx9), listening_(listening) {}
    bool Send(std::span<const std::uint8_t> message) override {
        sent.insert(sent.end(), message.begin(), message.end());
        for (const std::uint8_t byte : message) {
            dx9_.Receive(std::span(&byte, 1));
            Pass(ScriptedDx9::kWireTimePerByte);
        }
        return true;
    }
    void Wait(std::chrono::milliseconds time) override { Pass(time); }
    Clock::time_point Now() override { return now_; }
    bool Listening() const override { return listening_; }
    Bytes TakeReceived() override {
        Bytes got = dx9_.TakeSent();
        received.insert(received.end(), got.begin(), got.end());
        return got;
    }
    void Pass(std::chrono::microseconds time) {
        dx9_.Advance(time);
        now_ += time;
    }

    Bytes sent;
    Bytes received;

  private:
    ScriptedDx9& dx9_;
    bool listening_;
    Clock::time_point now_{};
};

int Expect(const std::string& sentFile, const std::string& backupFile) {
    ScriptedDx9 dx9;
    korvane::TextPane pane;
    korvane::OutputSink out(pane);
    ModelLink backup(dx9, true);
    korvane::Dx9Remote first(backup, korvane::MidiChannel(), out);
    if (!korvane::RemoteDone(first.StartBulkTransmit()))
        return 1;
    backup.Pass(std::chrono::seconds(2));
    backup.TakeReceived();
    const auto dump = std::search(backup.received.begin(), backup.received.end(),
                                  korvane::kBulkHeader.begin(), korvane::kBulkHeader.end());
    if (backup.received.end() - dump < static_cast<long>(korvane::kBulkDumpSize - 1))
        return 1;
    // The receiver keeps the dump with the final F7 the DX9 leaves out.
    Bytes bulk(dump, dump + static_cast<long>(korvane::kBulkDumpSize - 1));
    bulk.push_back(korvane::kSysExEnd);

    ModelLink blind(dx9, false);
    korvane::Dx9Remote second(blind, korvane::MidiChannel(), out);
    if (second.Prepare() != korvane::RemoteResult::Unchecked)
        return 1;
    Bytes sent = backup.sent;
    sent.insert(sent.end(), blind.sent.begin(), blind.sent.end());
    std::cout << StateText(dx9);
    return WriteFile(sentFile, Strip(sent, false)) && WriteFile(backupFile, bulk) ? 0 : 1;
}

int StripFile(const std::string& raw, const std::string& out) {
    std::ifstream in(raw, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return WriteFile(out, Strip(bytes, false)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 6 && args[0] == "play")
        return Play(args[1], args[2], args[3], args[4], args[5]);
    if (args.size() == 3 && args[0] == "expect")
        return Expect(args[1], args[2]);
    if (args.size() == 3 && args[0] == "strip")
        return StripFile(args[1], args[2]);
    std::cerr << "usage: korvane_vm_dx9 play IN OUT TIMES TO-GUEST STATE\n"
                 "       korvane_vm_dx9 expect SENT BACKUP\n"
                 "       korvane_vm_dx9 strip RAW OUT\n";
    return 2;
}
