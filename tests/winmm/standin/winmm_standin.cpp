// A stand-in for the system's winmm.dll, loaded in its place under Wine (which has no MIDI
// devices) so that the WinMM backend's calls can be tested. It acts as two output and two input
// devices, writes every call and every callback it makes to a log, one line each, and checks the
// rules the system lays down for headers and handles, logging a line that starts with "FAULT"
// for each one broken. The environment steers it:
//   KORVANE_WINMM_LOG      the log file, made anew by each process (no log without it)
//   KORVANE_WINMM_FAIL     NAME=CODE,... : each call NAME answers CODE (an MMRESULT) and does
//                          nothing else
//   KORVANE_WINMM_DONE_MS  how long a long message plays before MOM_DONE (default 50);
//                          "never": only midiOutReset ends it
//   KORVANE_WINMM_INPUT    what an input plays once started: items separated by ',', each either
//                          hex bytes (one short message, given as MIM_DATA) or @FILE[:N] (the
//                          first N bytes of FILE, or all of it, into the queued buffers)
//   KORVANE_WINMM_FAIL also makes waveOut calls fail; it and the three below are read anew at
//   each waveOutOpen (or call), so that one test program can try several:
//   KORVANE_WINMM_WAVE_DEVICES  how many wave outputs there are (default 1)
//   KORVANE_WINMM_WAVE_FILE     where an opened wave output writes the samples of each buffer
//                               it plays to the end, made anew by each waveOutOpen
//   KORVANE_WINMM_WAVE_MS       how long each wave buffer plays (default 0: at once)
// Log lines: "NAME ARGUMENTS -> RESULT" for a call, "MOM_DONE LENGTH: BYTES" for a long message
// played (its bytes as read from the caller's buffer at that moment), "MIM_DATA BYTES",
// "MIM_LONGDATA RECORDED: BYTES", "WOM_DONE LENGTH" for a wave buffer played ("WOM_DONE LENGTH
// reset" for one handed back unplayed), and MOM_OPEN, MOM_CLOSE, MIM_OPEN, MIM_CLOSE, WOM_OPEN,
// WOM_CLOSE.
#define _WINMM_  // defines the functions here rather than importing them

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

struct Device {
    const wchar_t* name;
    WORD technology;  // outputs only
};

// Names beyond ASCII, one outside the Basic Multilingual Plane, so that the UTF-16 path shows.
const Device kOutputs[] = {{L"K\u00f6rvan\u00e9 DX9 Out \U0001F3B9", MOD_MIDIPORT},
                           {L"Software Synth \u2603", MOD_SWSYNTH}};
const Device kInputs[] = {{L"K\u00f6rvan\u00e9 DX9 In \U0001F3B9", 0}, {L"Second In", 0}};
constexpr UINT kOutputCount = 2;
constexpr UINT kInputCount = 2;

constexpr DWORD kDefaultDoneMs = 50;

std::string EnvText(const char* name) {
    char value[4096];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text.push_back(' ');
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

std::vector<std::uint8_t> ParseHex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::string digits;
    for (char c : text) {
        if (c != ' ')
            digits.push_back(c);
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(
            static_cast<std::uint8_t>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
    return bytes;
}

struct InputItem {
    bool shortMessage = false;
    std::vector<std::uint8_t> bytes;
};

struct Config {
    std::map<std::string, MMRESULT> failures;
    std::optional<DWORD> doneMs = kDefaultDoneMs;  // nothing: never
    std::vector<InputItem> input;

    Config() {
        std::string fail = EnvText("KORVANE_WINMM_FAIL");
        for (std::size_t start = 0; start < fail.size();) {
            std::size_t end = fail.find(',', start);
            if (end == std::string::npos)
                end = fail.size();
            const std::string item = fail.substr(start, end - start);
            const std::size_t equals = item.find('=');
            if (equals != std::string::npos) {
                failures[item.substr(0, equals)] =
                    static_cast<MMRESULT>(std::strtoul(item.c_str() + equals + 1, nullptr, 10));
            }
            start = end + 1;
        }
        const std::string done = EnvText("KORVANE_WINMM_DONE_MS");
        if (done == "never")
            doneMs.reset();
        else if (!done.empty())
            doneMs = static_cast<DWORD>(std::strtoul(done.c_str(), nullptr, 10));
        const std::string script = EnvText("KORVANE_WINMM_INPUT");
        for (std::size_t start = 0; start < script.size();) {
            std::size_t end = script.find(',', start);
            if (end == std::string::npos)
                end = script.size();
            input.push_back(ParseItem(script.substr(start, end - start)));
            start = end + 1;
        }
    }

    static InputItem ParseItem(std::string item) {
        if (item.empty() || item[0] != '@')
            return {true, ParseHex(item)};
        item.erase(0, 1);
        std::optional<std::size_t> limit;
        // A drive letter's colon is not a length.
        const std::size_t colon = item.rfind(':');
        if (colon != std::string::npos && colon > 1 &&
            item.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
            limit = std::strtoul(item.c_str() + colon + 1, nullptr, 10);
            item.erase(colon);
        }
        std::ifstream file(item, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
        if (limit && *limit < bytes.size())
            bytes.resize(*limit);
        return {false, bytes};
    }
};

const Config& Settings() {
    static const Config config;
    return config;
}

class Log {
  public:
    static Log& Get() {
        static Log log;
        return log;
    }
    void Line(const std::string& text) {
        if (file_ == INVALID_HANDLE_VALUE)
            return;
        const std::string line = text + "\n";
        EnterCriticalSection(&lock_);
        DWORD written = 0;
        WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        LeaveCriticalSection(&lock_);
    }

  private:
    Log() {
        InitializeCriticalSection(&lock_);
        const std::string path = EnvText("KORVANE_WINMM_LOG");
        if (!path.empty()) {
            // Anew: a run made again (Wine lost the first's exit status) logs only its own calls.
            file_ = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        }
    }
    CRITICAL_SECTION lock_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

void LogLine(const std::string& text) {
    Log::Get().Line(text);
}

// The result of a call, logged with its arguments; a call made to fail says so.
MMRESULT Logged(const char* name, const std::string& arguments, MMRESULT result) {
    LogLine(std::string(name) + (arguments.empty() ? "" : " ") + arguments + " -> " +
            std::to_string(result));
    return result;
}

std::optional<MMRESULT> MadeToFail(const char* name, const std::string& arguments) {
    const auto& failures = Settings().failures;
    const auto found = failures.find(name);
    if (found == failures.end())
        return std::nullopt;
    return Logged(name, arguments + " (made to fail)", found->second);
}

// A misuse the system would refuse or that would lose data: logged, and answered as the system
// answers it.
MMRESULT Fault(const char* name, const std::string& arguments, MMRESULT result,
               const std::string& why) {
    LogLine("FAULT " + std::string(name) + ": " + why);
    return Logged(name, arguments, result);
}

DWORD Milliseconds() {
    static const DWORD start = GetTickCount();
    return GetTickCount() - start;
}

// Which way a MIDI device carries messages.
enum class Side { Output, Input };

// One open device. Its handle is its address.
struct Port {
    Side side = Side::Output;
    UINT device = 0;
    DWORD_PTR callback = 0;
    DWORD_PTR instance = 0;
    DWORD openFlags = 0;

    CRITICAL_SECTION lock;
    CONDITION_VARIABLE changed;
    // Output: the long messages queued, each with its bytes as given, the front one playing.
    // Input: the buffers queued, the front one filling.
    std::deque<MIDIHDR*> queue;                    // guarded by lock
    std::deque<std::vector<std::uint8_t>> copies;  // guarded by lock (output)
    std::set<MIDIHDR*> prepared;                   // guarded by lock
    bool resetting = false;                        // guarded by lock
    bool stopping = false;                         // guarded by lock
    bool callbackRunning = false;                  // guarded by lock (output)
    bool started = false;                          // input: the script has begun
    HANDLE worker = nullptr;
    DWORD workerId = 0;

    Port() {
        InitializeCriticalSection(&lock);
        InitializeConditionVariable(&changed);
    }

    void Callback(UINT message, DWORD_PTR param1, DWORD_PTR param2) {
        if ((openFlags & CALLBACK_TYPEMASK) != CALLBACK_FUNCTION)
            return;
        reinterpret_cast<DRVCALLBACK*>(callback)(reinterpret_cast<HDRVR>(this), message, instance,
                                                 param1, param2);
    }
};

CRITICAL_SECTION& PortsLock() {
    struct Lock {
        Lock() { InitializeCriticalSection(&section); }
        CRITICAL_SECTION section;
    };
    static Lock lock;
    return lock.section;
}
std::set<Port*>& Ports() {
    static std::set<Port*> ports;
    return ports;
}

Port* Find(void* handle, Side side) {
    EnterCriticalSection(&PortsLock());
    Port* port = nullptr;
    for (Port* open : Ports()) {
        if (open == handle && open->side == side)
            port = open;
    }
    LeaveCriticalSection(&PortsLock());
    return port;
}

bool DeviceOpen(UINT device, Side side) {
    EnterCriticalSection(&PortsLock());
    bool open = false;
    for (Port* port : Ports()) {
        if (port->device == device && port->side == side)
            open = true;
    }
    LeaveCriticalSection(&PortsLock());
    return open;
}

std::string CallbackKind(DWORD flags) {
    switch (flags & CALLBACK_TYPEMASK) {
        case CALLBACK_NULL:
            return "null";
        case CALLBACK_FUNCTION:
            return "function";
        case CALLBACK_WINDOW:
            return "window";
        case CALLBACK_THREAD:
            return "thread";
        case CALLBACK_EVENT:
            return "event";
        default:
            return "unknown";
    }
}

// Waits for the input worker to end, unless it is the caller: a callback stopping its own
// device.
void JoinWorker(Port& port, const char* name) {
    if (!port.worker)
        return;
    if (GetCurrentThreadId() == port.workerId) {
        LogLine(std::string("FAULT ") + name + ": called from the device's own callback");
        return;
    }
    WaitForSingleObject(port.worker, INFINITE);
    CloseHandle(port.worker);
    port.worker = nullptr;
}

// Plays the queued long messages in turn: each after the playing time, or at once on a reset.
DWORD WINAPI PlayOutput(void* parameter) {
    Port& port = *static_cast<Port*>(parameter);
    const std::optional<DWORD> playMs = Settings().doneMs;
    EnterCriticalSection(&port.lock);
    for (;;) {
        while (!port.stopping && port.queue.empty())
            SleepConditionVariableCS(&port.changed, &port.lock, INFINITE);
        if (port.queue.empty())
            break;
        const DWORD begun = GetTickCount();
        while (!port.resetting) {
            const DWORD elapsed = GetTickCount() - begun;
            if (playMs && elapsed >= *playMs)
                break;
            SleepConditionVariableCS(&port.changed, &port.lock,
                                     playMs ? *playMs - elapsed : INFINITE);
        }
        MIDIHDR* header = port.queue.front();
        const std::vector<std::uint8_t> given = port.copies.front();
        port.queue.pop_front();
        port.copies.pop_front();
        port.callbackRunning = true;
        LeaveCriticalSection(&port.lock);

        // The system reads the caller's buffer while it plays: it must hold the bytes given.
        const auto* played = reinterpret_cast<const std::uint8_t*>(header->lpData);
        const std::size_t length = header->dwBufferLength;
        if (length != given.size() || !std::equal(given.begin(), given.end(), played))
            LogLine("FAULT MOM_DONE: the buffer changed while the message played");
        LogLine("MOM_DONE " + std::to_string(length) + ": " + Hex(played, length));
        header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
        port.Callback(MOM_DONE, reinterpret_cast<DWORD_PTR>(header), 0);

        EnterCriticalSection(&port.lock);
        port.callbackRunning = false;
        WakeAllConditionVariable(&port.changed);
    }
    LeaveCriticalSection(&port.lock);
    return 0;
}

// Returns the front input buffer to the caller as filled so far.
void ReturnFront(Port& port) {
    MIDIHDR* header = port.queue.front();
    port.queue.pop_front();
    header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    LeaveCriticalSection(&port.lock);
    LogLine("MIM_LONGDATA " + std::to_string(header->dwBytesRecorded) + ": " +
            Hex(reinterpret_cast<const std::uint8_t*>(header->lpData), header->dwBytesRecorded));
    port.Callback(MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(header), Milliseconds());
    EnterCriticalSection(&port.lock);
}

// Plays the input script into the opened device: short messages as MIM_DATA, SysEx bytes into
// the queued buffers, each handed back when full or at the end of the message.
DWORD WINAPI PlayInput(void* parameter) {
    Port& port = *static_cast<Port*>(parameter);
    EnterCriticalSection(&port.lock);
    std::size_t lost = 0;
    for (const InputItem& item : Settings().input) {
        if (port.stopping)
            break;
        if (item.shortMessage) {
            DWORD packed = 0;
            for (std::size_t i = 0; i < item.bytes.size() && i < 3; ++i)
                packed |= static_cast<DWORD>(item.bytes[i]) << (8 * i);
            LeaveCriticalSection(&port.lock);
            LogLine("MIM_DATA " + Hex(item.bytes.data(), item.bytes.size()));
            port.Callback(MIM_DATA, packed, Milliseconds());
            EnterCriticalSection(&port.lock);
            continue;
        }
        for (const std::uint8_t byte : item.bytes) {
            if (port.stopping)
                break;
            if (port.queue.empty()) {
                ++lost;
                continue;
            }
            MIDIHDR* header = port.queue.front();
            header->lpData[header->dwBytesRecorded++] = static_cast<char>(byte);
            if (header->dwBytesRecorded == header->dwBufferLength || byte == 0xF7)
                ReturnFront(port);
        }
    }
    LeaveCriticalSection(&port.lock);
    if (lost > 0)
        LogLine("FAULT input: " + std::to_string(lost) + " bytes lost with no buffer queued");
    return 0;
}

template <typename Caps>
MMRESULT FillCaps(const char* name, UINT_PTR device, Caps* caps, UINT size, Side side) {
    const std::string arguments = std::to_string(device);
    if (auto failed = MadeToFail(name, arguments))
        return *failed;
    if (device >= (side == Side::Output ? kOutputCount : kInputCount))
        return Logged(name, arguments, MMSYSERR_BADDEVICEID);
    if (!caps)
        return Fault(name, arguments, MMSYSERR_INVALPARAM, "no capabilities given");
    const Device& entry = side == Side::Output ? kOutputs[device] : kInputs[device];
    Caps filled{};
    filled.wMid = 0xFFFF;  // no maker
    filled.wPid = 1;
    filled.vDriverVersion = 0x0100;
    lstrcpynW(filled.szPname, entry.name, MAXPNAMELEN);
    if constexpr (std::is_same_v<Caps, MIDIOUTCAPSW>) {
        filled.wTechnology = entry.technology;
        filled.wChannelMask = 0xFFFF;
    }
    memcpy(caps, &filled, size < sizeof filled ? size : sizeof filled);
    return Logged(name, arguments, MMSYSERR_NOERROR);
}

MMRESULT ErrorText(const char* name, MMRESULT code, LPWSTR text, UINT length) {
    const std::string arguments = std::to_string(code);
    if (auto failed = MadeToFail(name, arguments))
        return *failed;
    if (!text || length == 0)
        return Fault(name, arguments, MMSYSERR_INVALPARAM, "no room for the text");
    const std::wstring message =
        L"St\u00e4nd-in error " + std::to_wstring(code) + L" \u2192 \U0001F3B9 not ready";
    lstrcpynW(text, message.c_str(), static_cast<int>(length));
    return Logged(name, arguments, MMSYSERR_NOERROR);
}

MMRESULT Open(const char* name, void** handle, UINT device, DWORD_PTR callback, DWORD_PTR instance,
              DWORD flags, Side side) {
    const std::string arguments = std::to_string(device) + " callback=" + CallbackKind(flags);
    if (auto failed = MadeToFail(name, arguments))
        return *failed;
    if (!handle)
        return Fault(name, arguments, MMSYSERR_INVALPARAM, "no handle to fill");
    if (device >= (side == Side::Output ? kOutputCount : kInputCount))
        return Logged(name, arguments, MMSYSERR_BADDEVICEID);
    if (DeviceOpen(device, side))
        return Logged(name, arguments, MMSYSERR_ALLOCATED);
    const DWORD kind = flags & CALLBACK_TYPEMASK;
    if (kind != CALLBACK_FUNCTION && kind != CALLBACK_NULL)
        LogLine(std::string("FAULT ") + name + ": the stand-in only calls functions back");
    auto* port = new Port;
    port->side = side;
    port->device = device;
    port->callback = callback;
    port->instance = instance;
    port->openFlags = flags;
    EnterCriticalSection(&PortsLock());
    Ports().insert(port);
    LeaveCriticalSection(&PortsLock());
    *handle = port;
    if (side == Side::Output)
        port->worker = CreateThread(nullptr, 0, PlayOutput, port, 0, &port->workerId);
    Logged(name, arguments, MMSYSERR_NOERROR);
    LogLine(side == Side::Output ? "MOM_OPEN" : "MIM_OPEN");
    port->Callback(side == Side::Output ? MOM_OPEN : MIM_OPEN, 0, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT Close(const char* name, void* handle, Side side) {
    if (auto failed = MadeToFail(name, ""))
        return *failed;
    Port* port = Find(handle, side);
    if (!port)
        return Fault(name, "", MMSYSERR_INVALHANDLE, "not an open device");
    EnterCriticalSection(&port->lock);
    const bool queued = !port->queue.empty();
    const std::size_t prepared = port->prepared.size();
    if (!queued)
        port->stopping = true;
    WakeAllConditionVariable(&port->changed);
    LeaveCriticalSection(&port->lock);
    if (queued)
        return Fault(name, "", MIDIERR_STILLPLAYING, "headers are still in the queue");
    if (prepared > 0) {
        LogLine(std::string("FAULT ") + name + ": " + std::to_string(prepared) +
                " headers still prepared");
    }
    // As with the system, a callback may still be running on the worker when the device is
    // closed (the caller has to wait for it itself): the worker ends on its own, and the port
    // is never freed, so that the worker can still read it.
    if (port->worker)
        CloseHandle(port->worker);
    port->worker = nullptr;
    EnterCriticalSection(&PortsLock());
    Ports().erase(port);
    LeaveCriticalSection(&PortsLock());
    Logged(name, "", MMSYSERR_NOERROR);
    LogLine(side == Side::Output ? "MOM_CLOSE" : "MIM_CLOSE");
    port->Callback(side == Side::Output ? MOM_CLOSE : MIM_CLOSE, 0, 0);
    return MMSYSERR_NOERROR;
}

// Checks shared by the calls that take a header; nothing when they pass.
std::optional<MMRESULT> HeaderRefused(const char* name, const std::string& arguments, Port* port,
                                      MIDIHDR* header, UINT size) {
    if (!port)
        return Fault(name, arguments, MMSYSERR_INVALHANDLE, "not an open device");
    if (!header || size != sizeof(MIDIHDR))
        return Fault(name, arguments, MMSYSERR_INVALPARAM, "no header, or not of MIDIHDR's size");
    return std::nullopt;
}

std::string LengthOf(const MIDIHDR* header) {
    return header ? std::to_string(header->dwBufferLength) : "none";
}

MMRESULT Prepare(const char* name, void* handle, MIDIHDR* header, UINT size, Side side) {
    const std::string arguments = LengthOf(header);
    if (auto failed = MadeToFail(name, arguments))
        return *failed;
    Port* port = Find(handle, side);
    if (auto refused = HeaderRefused(name, arguments, port, header, size))
        return *refused;
    if (!header->lpData || header->dwBufferLength == 0)
        return Fault(name, arguments, MMSYSERR_INVALPARAM, "an empty buffer");
    EnterCriticalSection(&port->lock);
    header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_PREPARED;
    port->prepared.insert(header);
    LeaveCriticalSection(&port->lock);
    return Logged(name, arguments, MMSYSERR_NOERROR);
}

MMRESULT Unprepare(const char* name, void* handle, MIDIHDR* header, UINT size, Side side) {
    const std::string arguments = LengthOf(header);
    if (auto failed = MadeToFail(name, arguments))
        return *failed;
    Port* port = Find(handle, side);
    if (auto refused = HeaderRefused(name, arguments, port, header, size))
        return *refused;
    EnterCriticalSection(&port->lock);
    const bool queued = (header->dwFlags & MHDR_INQUEUE) != 0;
    if (!queued) {
        header->dwFlags &= ~MHDR_PREPARED;
        port->prepared.erase(header);
    }
    LeaveCriticalSection(&port->lock);
    if (queued)
        return Fault(name, arguments, MIDIERR_STILLPLAYING, "the header is still in the queue");
    return Logged(name, arguments, MMSYSERR_NOERROR);
}

// Puts a prepared header in the device's queue: a long message to play, or a buffer to fill.
MMRESULT Enqueue(const char* name, void* handle, MIDIHDR* header, UINT size, Side side) {
    const std::string arguments = LengthOf(header);
    if (auto failed = MadeToFail(name, arguments))
        return *failed;
    Port* port = Find(handle, side);
    if (auto refused = HeaderRefused(name, arguments, port, header, size))
        return *refused;
    if (!(header->dwFlags & MHDR_PREPARED))
        return Fault(name, arguments, MIDIERR_UNPREPARED, "the header is not prepared");
    if (header->dwFlags & MHDR_INQUEUE)
        return Fault(name, arguments, MIDIERR_STILLPLAYING, "the header is already queued");
    EnterCriticalSection(&port->lock);
    header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
    header->dwBytesRecorded = 0;
    port->queue.push_back(header);
    if (side == Side::Output) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(header->lpData);
        port->copies.emplace_back(bytes, bytes + header->dwBufferLength);
    }
    // Logged before the player can answer it.
    Logged(name, arguments, MMSYSERR_NOERROR);
    WakeAllConditionVariable(&port->changed);
    LeaveCriticalSection(&port->lock);
    return MMSYSERR_NOERROR;
}

// --- waveOut -------------------------------------------------------------------------------

std::optional<MMRESULT> WaveMadeToFail(const char* name, const std::string& arguments) {
    const std::string fail = "," + EnvText("KORVANE_WINMM_FAIL") + ",";
    const std::string key = "," + std::string(name) + "=";
    const std::size_t at = fail.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    const auto code =
        static_cast<MMRESULT>(std::strtoul(fail.c_str() + at + key.size(), nullptr, 10));
    return Logged(name, arguments + " (made to fail)", code);
}

DWORD EnvNumber(const char* name, DWORD otherwise) {
    const std::string text = EnvText(name);
    return text.empty() ? otherwise : static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
}

// One open wave output. Its handle is its address; like the MIDI ports it is never freed.
struct WavePort {
    DWORD_PTR callback = 0;
    DWORD_PTR instance = 0;
    DWORD openFlags = 0;
    DWORD playMs = 0;
    HANDLE record = INVALID_HANDLE_VALUE;

    CRITICAL_SECTION lock;
    CONDITION_VARIABLE changed;
    std::deque<WAVEHDR*> queue;    // guarded by lock; the front one playing
    std::set<WAVEHDR*> prepared;   // guarded by lock
    bool resetting = false;        // guarded by lock
    bool stopping = false;         // guarded by lock
    bool callbackRunning = false;  // guarded by lock
    HANDLE worker = nullptr;
    DWORD workerId = 0;

    WavePort() {
        InitializeCriticalSection(&lock);
        InitializeConditionVariable(&changed);
    }

    void Notify(UINT message, WAVEHDR* header) {
        switch (openFlags & CALLBACK_TYPEMASK) {
            case CALLBACK_EVENT:
                SetEvent(reinterpret_cast<HANDLE>(callback));
                break;
            case CALLBACK_FUNCTION:
                reinterpret_cast<DRVCALLBACK*>(callback)(reinterpret_cast<HDRVR>(this), message,
                                                         instance,
                                                         reinterpret_cast<DWORD_PTR>(header), 0);
                break;
            default:
                break;
        }
    }
};

std::set<WavePort*>& WavePorts() {
    static std::set<WavePort*> ports;
    return ports;
}

WavePort* FindWave(HWAVEOUT handle) {
    EnterCriticalSection(&PortsLock());
    WavePort* found = nullptr;
    for (WavePort* port : WavePorts()) {
        if (port == reinterpret_cast<WavePort*>(handle))
            found = port;
    }
    LeaveCriticalSection(&PortsLock());
    return found;
}

// The system forbids waveOut calls from the device's own callback.
void CheckNotFromCallback(const WavePort& port, const char* name) {
    if (GetCurrentThreadId() == port.workerId)
        LogLine(std::string("FAULT ") + name + ": called from the device's own callback");
}

// Plays the queued buffers in turn: each after the playing time, or handed back at once on a
// reset. Only a buffer played to the end is recorded.
DWORD WINAPI PlayWave(void* parameter) {
    WavePort& port = *static_cast<WavePort*>(parameter);
    EnterCriticalSection(&port.lock);
    for (;;) {
        while (!port.stopping && port.queue.empty())
            SleepConditionVariableCS(&port.changed, &port.lock, INFINITE);
        if (port.queue.empty())
            break;
        const DWORD begun = GetTickCount();
        while (!port.resetting && GetTickCount() - begun < port.playMs)
            SleepConditionVariableCS(&port.changed, &port.lock,
                                     port.playMs - (GetTickCount() - begun));
        WAVEHDR* header = port.queue.front();
        port.queue.pop_front();
        const bool played = !port.resetting;
        port.callbackRunning = true;
        LeaveCriticalSection(&port.lock);

        if (played && port.record != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(port.record, header->lpData, header->dwBufferLength, &written, nullptr);
        }
        LogLine("WOM_DONE " + std::to_string(header->dwBufferLength) + (played ? "" : " reset"));
        header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        port.Notify(WOM_DONE, header);

        EnterCriticalSection(&port.lock);
        port.callbackRunning = false;
        WakeAllConditionVariable(&port.changed);
    }
    LeaveCriticalSection(&port.lock);
    return 0;
}

std::optional<MMRESULT> WaveHeaderRefused(const char* name, const std::string& arguments,
                                          WavePort* port, WAVEHDR* header, UINT size) {
    if (!port)
        return Fault(name, arguments, MMSYSERR_INVALHANDLE, "not an open device");
    if (!header || size != sizeof(WAVEHDR))
        return Fault(name, arguments, MMSYSERR_INVALPARAM, "no header, or not of WAVEHDR's size");
    return std::nullopt;
}

std::string WaveLength(const WAVEHDR* header) {
    return header ? std::to_string(header->dwBufferLength) : "none";
}
}  // namespace

extern "C" {

UINT WINAPI midiOutGetNumDevs(void) {
    LogLine("midiOutGetNumDevs -> " + std::to_string(kOutputCount));
    return kOutputCount;
}

MMRESULT WINAPI midiOutGetDevCapsW(UINT_PTR device, LPMIDIOUTCAPSW caps, UINT size) {
    return FillCaps("midiOutGetDevCapsW", device, caps, size, Side::Output);
}

MMRESULT WINAPI midiOutGetErrorTextW(MMRESULT code, LPWSTR text, UINT length) {
    return ErrorText("midiOutGetErrorTextW", code, text, length);
}

MMRESULT WINAPI midiOutOpen(LPHMIDIOUT handle, UINT device, DWORD_PTR callback, DWORD_PTR instance,
                            DWORD flags) {
    return Open("midiOutOpen", reinterpret_cast<void**>(handle), device, callback, instance, flags,
                Side::Output);
}

MMRESULT WINAPI midiOutClose(HMIDIOUT handle) {
    return Close("midiOutClose", handle, Side::Output);
}

MMRESULT WINAPI midiOutPrepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size) {
    return Prepare("midiOutPrepareHeader", handle, header, size, Side::Output);
}

MMRESULT WINAPI midiOutUnprepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size) {
    return Unprepare("midiOutUnprepareHeader", handle, header, size, Side::Output);
}

MMRESULT WINAPI midiOutLongMsg(HMIDIOUT handle, LPMIDIHDR header, UINT size) {
    return Enqueue("midiOutLongMsg", handle, header, size, Side::Output);
}

MMRESULT WINAPI midiOutShortMsg(HMIDIOUT handle, DWORD message) {
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(message & 0xFF),
                                   static_cast<std::uint8_t>((message >> 8) & 0xFF),
                                   static_cast<std::uint8_t>((message >> 16) & 0xFF)};
    const std::string arguments = Hex(bytes, 3);
    if (auto failed = MadeToFail("midiOutShortMsg", arguments))
        return *failed;
    if (!Find(handle, Side::Output))
        return Fault("midiOutShortMsg", arguments, MMSYSERR_INVALHANDLE, "not an open device");
    return Logged("midiOutShortMsg", arguments, MMSYSERR_NOERROR);
}

// Ends every queued message at once, each with its MOM_DONE, and returns when all are done.
MMRESULT WINAPI midiOutReset(HMIDIOUT handle) {
    if (auto failed = MadeToFail("midiOutReset", ""))
        return *failed;
    Port* port = Find(handle, Side::Output);
    if (!port)
        return Fault("midiOutReset", "", MMSYSERR_INVALHANDLE, "not an open device");
    Logged("midiOutReset", "", MMSYSERR_NOERROR);
    EnterCriticalSection(&port->lock);
    port->resetting = true;
    WakeAllConditionVariable(&port->changed);
    while (!port->queue.empty() || port->callbackRunning)
        SleepConditionVariableCS(&port->changed, &port->lock, INFINITE);
    port->resetting = false;
    LeaveCriticalSection(&port->lock);
    return MMSYSERR_NOERROR;
}

UINT WINAPI midiInGetNumDevs(void) {
    LogLine("midiInGetNumDevs -> " + std::to_string(kInputCount));
    return kInputCount;
}

MMRESULT WINAPI midiInGetDevCapsW(UINT_PTR device, LPMIDIINCAPSW caps, UINT size) {
    return FillCaps("midiInGetDevCapsW", device, caps, size, Side::Input);
}

MMRESULT WINAPI midiInGetErrorTextW(MMRESULT code, LPWSTR text, UINT length) {
    return ErrorText("midiInGetErrorTextW", code, text, length);
}

MMRESULT WINAPI midiInOpen(LPHMIDIIN handle, UINT device, DWORD_PTR callback, DWORD_PTR instance,
                           DWORD flags) {
    return Open("midiInOpen", reinterpret_cast<void**>(handle), device, callback, instance, flags,
                Side::Input);
}

MMRESULT WINAPI midiInClose(HMIDIIN handle) {
    return Close("midiInClose", handle, Side::Input);
}

MMRESULT WINAPI midiInPrepareHeader(HMIDIIN handle, LPMIDIHDR header, UINT size) {
    return Prepare("midiInPrepareHeader", handle, header, size, Side::Input);
}

MMRESULT WINAPI midiInUnprepareHeader(HMIDIIN handle, LPMIDIHDR header, UINT size) {
    return Unprepare("midiInUnprepareHeader", handle, header, size, Side::Input);
}

MMRESULT WINAPI midiInAddBuffer(HMIDIIN handle, LPMIDIHDR header, UINT size) {
    return Enqueue("midiInAddBuffer", handle, header, size, Side::Input);
}

// Starts the input script, once for each opening.
MMRESULT WINAPI midiInStart(HMIDIIN handle) {
    if (auto failed = MadeToFail("midiInStart", ""))
        return *failed;
    Port* port = Find(handle, Side::Input);
    if (!port)
        return Fault("midiInStart", "", MMSYSERR_INVALHANDLE, "not an open device");
    Logged("midiInStart", "", MMSYSERR_NOERROR);
    if (!port->started) {
        port->started = true;
        port->worker = CreateThread(nullptr, 0, PlayInput, port, 0, &port->workerId);
    }
    return MMSYSERR_NOERROR;
}

// Stops the script; a buffer partly filled is handed back, the empty ones stay queued.
MMRESULT WINAPI midiInStop(HMIDIIN handle) {
    if (auto failed = MadeToFail("midiInStop", ""))
        return *failed;
    Port* port = Find(handle, Side::Input);
    if (!port)
        return Fault("midiInStop", "", MMSYSERR_INVALHANDLE, "not an open device");
    Logged("midiInStop", "", MMSYSERR_NOERROR);
    EnterCriticalSection(&port->lock);
    port->stopping = true;
    LeaveCriticalSection(&port->lock);
    JoinWorker(*port, "midiInStop");
    EnterCriticalSection(&port->lock);
    if (!port->queue.empty() && port->queue.front()->dwBytesRecorded > 0)
        ReturnFront(*port);
    LeaveCriticalSection(&port->lock);
    return MMSYSERR_NOERROR;
}

// Stops the script and hands every queued buffer back.
MMRESULT WINAPI midiInReset(HMIDIIN handle) {
    if (auto failed = MadeToFail("midiInReset", ""))
        return *failed;
    Port* port = Find(handle, Side::Input);
    if (!port)
        return Fault("midiInReset", "", MMSYSERR_INVALHANDLE, "not an open device");
    Logged("midiInReset", "", MMSYSERR_NOERROR);
    EnterCriticalSection(&port->lock);
    port->stopping = true;
    LeaveCriticalSection(&port->lock);
    JoinWorker(*port, "midiInReset");
    EnterCriticalSection(&port->lock);
    while (!port->queue.empty())
        ReturnFront(*port);
    LeaveCriticalSection(&port->lock);
    return MMSYSERR_NOERROR;
}

UINT WINAPI waveOutGetNumDevs(void) {
    const DWORD count = EnvNumber("KORVANE_WINMM_WAVE_DEVICES", 1);
    LogLine("waveOutGetNumDevs -> " + std::to_string(count));
    return count;
}

MMRESULT WINAPI waveOutGetErrorTextW(MMRESULT code, LPWSTR text, UINT length) {
    return ErrorText("waveOutGetErrorTextW", code, text, length);
}

MMRESULT WINAPI waveOutOpen(LPHWAVEOUT handle, UINT device, LPCWAVEFORMATEX format,
                            DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
    std::string arguments =
        (device == WAVE_MAPPER ? std::string("mapper") : std::to_string(device));
    if (format) {
        arguments += " format=" + std::to_string(format->wFormatTag) + " " +
                     std::to_string(format->nChannels) + "ch " +
                     std::to_string(format->nSamplesPerSec) + "Hz " +
                     std::to_string(format->wBitsPerSample) + "bit";
    }
    arguments += " callback=" + CallbackKind(flags);
    if (auto failed = WaveMadeToFail("waveOutOpen", arguments))
        return *failed;
    if (!handle || !format)
        return Fault("waveOutOpen", arguments, MMSYSERR_INVALPARAM, "no handle or format");
    const DWORD devices = EnvNumber("KORVANE_WINMM_WAVE_DEVICES", 1);
    if (devices == 0 || (device != WAVE_MAPPER && device >= devices))
        return Logged("waveOutOpen", arguments, MMSYSERR_BADDEVICEID);
    if (format->wFormatTag != WAVE_FORMAT_PCM ||
        format->nBlockAlign != format->nChannels * format->wBitsPerSample / 8 ||
        format->nAvgBytesPerSec != format->nSamplesPerSec * format->nBlockAlign)
        return Fault("waveOutOpen", arguments, WAVERR_BADFORMAT, "an inconsistent PCM format");
    const DWORD kind = flags & CALLBACK_TYPEMASK;
    if (kind != CALLBACK_FUNCTION && kind != CALLBACK_EVENT && kind != CALLBACK_NULL)
        LogLine("FAULT waveOutOpen: the stand-in only calls functions back or sets events");
    auto* port = new WavePort;
    port->callback = callback;
    port->instance = instance;
    port->openFlags = flags;
    port->playMs = EnvNumber("KORVANE_WINMM_WAVE_MS", 0);
    const std::string record = EnvText("KORVANE_WINMM_WAVE_FILE");
    if (!record.empty()) {
        port->record = CreateFileA(record.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    EnterCriticalSection(&PortsLock());
    WavePorts().insert(port);
    LeaveCriticalSection(&PortsLock());
    *handle = reinterpret_cast<HWAVEOUT>(port);
    port->worker = CreateThread(nullptr, 0, PlayWave, port, 0, &port->workerId);
    Logged("waveOutOpen", arguments, MMSYSERR_NOERROR);
    LogLine("WOM_OPEN");
    port->Notify(WOM_OPEN, nullptr);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    const std::string arguments = WaveLength(header);
    if (auto failed = WaveMadeToFail("waveOutPrepareHeader", arguments))
        return *failed;
    WavePort* port = FindWave(handle);
    if (auto refused = WaveHeaderRefused("waveOutPrepareHeader", arguments, port, header, size))
        return *refused;
    CheckNotFromCallback(*port, "waveOutPrepareHeader");
    if (!header->lpData || header->dwBufferLength == 0)
        return Fault("waveOutPrepareHeader", arguments, MMSYSERR_INVALPARAM, "an empty buffer");
    EnterCriticalSection(&port->lock);
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_PREPARED;
    port->prepared.insert(header);
    LeaveCriticalSection(&port->lock);
    return Logged("waveOutPrepareHeader", arguments, MMSYSERR_NOERROR);
}

MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    const std::string arguments = WaveLength(header);
    if (auto failed = WaveMadeToFail("waveOutUnprepareHeader", arguments))
        return *failed;
    WavePort* port = FindWave(handle);
    if (auto refused = WaveHeaderRefused("waveOutUnprepareHeader", arguments, port, header, size))
        return *refused;
    CheckNotFromCallback(*port, "waveOutUnprepareHeader");
    EnterCriticalSection(&port->lock);
    const bool queued = (header->dwFlags & WHDR_INQUEUE) != 0;
    if (!queued) {
        header->dwFlags &= ~WHDR_PREPARED;
        port->prepared.erase(header);
    }
    LeaveCriticalSection(&port->lock);
    if (queued) {
        return Fault("waveOutUnprepareHeader", arguments, WAVERR_STILLPLAYING,
                     "the header is still in the queue");
    }
    return Logged("waveOutUnprepareHeader", arguments, MMSYSERR_NOERROR);
}

MMRESULT WINAPI waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    const std::string arguments = WaveLength(header);
    if (auto failed = WaveMadeToFail("waveOutWrite", arguments))
        return *failed;
    WavePort* port = FindWave(handle);
    if (auto refused = WaveHeaderRefused("waveOutWrite", arguments, port, header, size))
        return *refused;
    CheckNotFromCallback(*port, "waveOutWrite");
    if (!(header->dwFlags & WHDR_PREPARED))
        return Fault("waveOutWrite", arguments, WAVERR_UNPREPARED, "the header is not prepared");
    if (header->dwFlags & WHDR_INQUEUE)
        return Fault("waveOutWrite", arguments, WAVERR_STILLPLAYING,
                     "the header is already queued");
    EnterCriticalSection(&port->lock);
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    port->queue.push_back(header);
    Logged("waveOutWrite", arguments, MMSYSERR_NOERROR);
    WakeAllConditionVariable(&port->changed);
    LeaveCriticalSection(&port->lock);
    return MMSYSERR_NOERROR;
}

// Hands every queued buffer back at once, each with its WOM_DONE, and returns when all are.
MMRESULT WINAPI waveOutReset(HWAVEOUT handle) {
    if (auto failed = WaveMadeToFail("waveOutReset", ""))
        return *failed;
    WavePort* port = FindWave(handle);
    if (!port)
        return Fault("waveOutReset", "", MMSYSERR_INVALHANDLE, "not an open device");
    CheckNotFromCallback(*port, "waveOutReset");
    Logged("waveOutReset", "", MMSYSERR_NOERROR);
    EnterCriticalSection(&port->lock);
    port->resetting = true;
    WakeAllConditionVariable(&port->changed);
    while (!port->queue.empty() || port->callbackRunning)
        SleepConditionVariableCS(&port->changed, &port->lock, INFINITE);
    port->resetting = false;
    LeaveCriticalSection(&port->lock);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutClose(HWAVEOUT handle) {
    if (auto failed = WaveMadeToFail("waveOutClose", ""))
        return *failed;
    WavePort* port = FindWave(handle);
    if (!port)
        return Fault("waveOutClose", "", MMSYSERR_INVALHANDLE, "not an open device");
    CheckNotFromCallback(*port, "waveOutClose");
    EnterCriticalSection(&port->lock);
    const bool queued = !port->queue.empty();
    const std::size_t prepared = port->prepared.size();
    if (!queued)
        port->stopping = true;
    WakeAllConditionVariable(&port->changed);
    LeaveCriticalSection(&port->lock);
    if (queued)
        return Fault("waveOutClose", "", WAVERR_STILLPLAYING, "buffers are still in the queue");
    if (prepared > 0) {
        LogLine("FAULT waveOutClose: " + std::to_string(prepared) + " headers still prepared");
    }
    WaitForSingleObject(port->worker, INFINITE);
    CloseHandle(port->worker);
    port->worker = nullptr;
    if (port->record != INVALID_HANDLE_VALUE)
        CloseHandle(port->record);
    port->record = INVALID_HANDLE_VALUE;
    EnterCriticalSection(&PortsLock());
    WavePorts().erase(port);
    LeaveCriticalSection(&PortsLock());
    Logged("waveOutClose", "", MMSYSERR_NOERROR);
    LogLine("WOM_CLOSE");
    port->Notify(WOM_CLOSE, nullptr);
    return MMSYSERR_NOERROR;
}

}  // extern "C"
