// korvane-cli render --select N [--note 60] [--velocity 100] [--hold 1.0] [--release 0.5]
//                    [--as dx9|dx7] -o OUT.wav FILE...
// Imports the files as korvane-cli import does and renders one note of entry N to a WAV file,
// written as save writes its files: whole or not at all.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "files/atomic_file.h"
#include "sound/engine.h"
#include "sound/wav.h"

namespace korvane::cli {

const CommandSpec kRenderCommand{
    "render",
    "usage: korvane-cli render --select N [--note 60] [--velocity 100] [--hold 1.0] "
    "[--release 0.5] [--as dx9|dx7] -o OUT.wav FILE...\n"
    "  Renders one note of entry N (from 1) to OUT.wav, 16-bit mono at 44100 Hz: MIDI note\n"
    "  0-127 (60 is C3) at velocity 1-127, held for --hold seconds, then sounding for\n"
    "  --release seconds after key up (each 0 to 10). --as dx9 (the default) plays the voice\n"
    "  as the DX9 plays it, --as dx7 as the DX7 plays it (the record unchanged).\n",
    {{}, {"-o", "--select", "--note", "--velocity", "--hold", "--release", "--as"}},
    RunRender};

namespace {

constexpr int kMaxSeconds = 10;

// "1", "0.25", ".5", "10.0" as whole milliseconds (a fourth decimal rounds); nothing for
// anything else, signs and exponents included. Parsed by hand so that every system reads the
// same time.
std::optional<int> ParseMilliseconds(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digitsOnly = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if ((whole.empty() && fraction.empty()) || !digitsOnly(whole) || !digitsOnly(fraction))
        return std::nullopt;
    // Leading zeros aside, more than five digits is beyond any limit here.
    const std::string_view significant =
        whole.substr(std::min(whole.find_first_not_of('0'), whole.size()));
    if (significant.size() > 5)
        return std::nullopt;
    long milliseconds = significant.empty() ? 0 : std::stol(std::string(significant)) * 1000;
    for (std::size_t i = 0; i < 3; ++i) {
        const int digit = i < fraction.size() ? fraction[i] - '0' : 0;
        milliseconds += digit * (i == 0 ? 100 : i == 1 ? 10 : 1);
    }
    if (fraction.size() > 3 && fraction[3] >= '5')
        ++milliseconds;
    return static_cast<int>(milliseconds);
}

struct RenderOptions {
    int entry = 0;  // from 1
    sound::RenderRequest request;
    sound::Playback playback = sound::Playback::AsDx9;
    std::filesystem::path target;
    std::string error;  // a usage error, when not empty
};

RenderOptions CheckOptions(const ParsedArgs& options) {
    RenderOptions render;
    const auto fail = [&render](std::string reason) {
        render.error = std::move(reason);
        return render;
    };
    const std::optional<std::string> select = OptionValue(options, "--select");
    if (!select)
        return fail("--select N is required");
    const std::optional<int> entry = ParseInteger(*select);
    if (!entry || *entry < 1)
        return fail("--select needs one entry number from 1, not \"" + *select + "\"");
    render.entry = *entry;

    if (const std::optional<std::string> text = OptionValue(options, "--note")) {
        const std::optional<int> note = ParseInteger(*text);
        if (!note || *note < 0 || *note > 127)
            return fail("--note needs a MIDI note from 0 to 127");
        render.request.note = *note;
    }
    if (const std::optional<std::string> text = OptionValue(options, "--velocity")) {
        const std::optional<int> velocity = ParseInteger(*text);
        if (!velocity || *velocity < 1 || *velocity > 127)
            return fail("--velocity needs a velocity from 1 to 127");
        render.request.velocity = *velocity;
    }
    for (const auto& [option, milliseconds] :
         {std::pair{"--hold", &render.request.holdMilliseconds},
          std::pair{"--release", &render.request.releaseMilliseconds}}) {
        if (const std::optional<std::string> text = OptionValue(options, option)) {
            const std::optional<int> value = ParseMilliseconds(*text);
            if (!value || *value > kMaxSeconds * 1000)
                return fail(std::string(option) + " needs seconds from 0 to 10");
            *milliseconds = *value;
        }
    }
    if (const std::optional<std::string> as = OptionValue(options, "--as")) {
        if (*as == "dx7")
            render.playback = sound::Playback::Original;
        else if (*as != "dx9")
            return fail("--as takes dx9 or dx7, not \"" + *as + "\"");
    }

    const std::optional<std::string> output = OptionValue(options, "-o");
    if (!output || output->empty())
        return fail("no output file given (-o OUT.wav)");
    render.target = AbsolutePath(*output);
    if (render.target.filename().empty())
        return fail("the output file " + *output + " has no file name");
    if (std::error_code error; std::filesystem::is_directory(render.target, error))
        return fail("the output file " + *output + " is a folder");
    if (options.files.empty())
        return fail("no FILE given");
    return render;
}

}  // namespace

int RunRender(const Args& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(args, kRenderCommand, out, err);
    if (!line.args)
        return line.exitStatus;
    const RenderOptions render = CheckOptions(*line.args);
    if (!render.error.empty())
        return UsageError(kRenderCommand, err, render.error);

    CliLibrary cli;
    PatchLibrary& lib = cli.Library();
    const bool allRead = ImportFiles(lib, line.args->files);
    out << PlainReport(cli.Transcript());
    const int count = cli.Available().Count();
    if (render.entry > count) {
        err << "korvane-cli render: there is no entry " << render.entry << " (the files hold "
            << count << (count == 1 ? " entry" : " entries") << ")\n";
        return 1;
    }
    const int position = render.entry - 1;
    const PackedVoice voice =
        sound::VoiceToRender(lib.AvailableStore().Record(position), render.playback);
    const std::vector<std::int16_t> samples = sound::RenderNote(voice, render.request);
    const std::vector<std::uint8_t> wav = sound::EncodeWav(samples, render.request.sampleRate);
    const std::u8string name = render.target.u8string();
    const std::string shown(name.begin(), name.end());
    switch (files::ReplaceFileAtomically(files::SystemFileWriter(), render.target, wav)) {
        case files::WriteOutcome::Written:
            break;
        case files::WriteOutcome::ReadOnly:
            err << "korvane-cli render: " << shown << " is read-only\n";
            return 1;
        case files::WriteOutcome::NotRegular:
            err << "korvane-cli render: " << shown << " is not a regular file\n";
            return 1;
        case files::WriteOutcome::CannotCreate:
        case files::WriteOutcome::WriteFailed:
        case files::WriteOutcome::TargetExists:
            err << "korvane-cli render: " << shown << " could not be written\n";
            return 1;
    }
    out << "rendered " << cli.Available().Label(position)
        << (render.playback == sound::Playback::AsDx9 ? " as the DX9 plays it"
                                                      : " as the DX7 plays it")
        << " to " << shown << '\n';
    if (!out) {
        err << "korvane-cli render: the output could not be written\n";
        return 1;
    }
    return allRead ? 0 : 1;
}

}  // namespace korvane::cli
