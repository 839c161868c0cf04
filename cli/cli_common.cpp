#include "cli/cli_common.h"

#include <system_error>

#include "app/output/text.h"
#include "library/import.h"

namespace korvane::cli {

ParseResult ParseArgs(const Args& args, const OptionSpec& accepted) {
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (accepted.flags.contains(arg)) {
            parsed.flags.insert(arg);
        } else if (accepted.valueOptions.contains(arg)) {
            if (i + 1 == args.size())
                return {std::nullopt, "option " + arg + " needs a value"};
            parsed.values[arg] = args[++i];
        } else {
            return {std::nullopt, "unknown option " + arg};
        }
    }
    return {std::move(parsed), {}};
}

CliLibrary::CliLibrary(const Settings& settings)
    : sink_(pane_), library_(std::make_unique<PatchLibrary>(available_, set_, sink_)) {
    library_->settings = settings;
}

std::filesystem::path AbsolutePath(const std::string& file) {
    // Arguments are UTF-8; a narrow string would be read in the ANSI code page on Windows.
    const std::filesystem::path path(std::u8string(file.begin(), file.end()));
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute;
}

void ImportFiles(PatchLibrary& library, std::span<const std::string> files) {
    for (const std::string& file : files)
        ImportDumpFile(library, AbsolutePath(file));
}

namespace {

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            secondLow = 0xA0;  // no overlong forms
        if (lead == 0xED)
            secondHigh = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            secondLow = 0x90;
        if (lead == 0xF4)
            secondHigh = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    if (byte(1) < secondLow || byte(1) > secondHigh)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    while (!text.empty()) {
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0) {
            json += "\\ufffd";
            text.remove_prefix(1);
            continue;
        }
        const char c = text[0];
        switch (c) {
            case '"':
                json += "\\\"";
                break;
            case '\\':
                json += "\\\\";
                break;
            case '\b':
                json += "\\b";
                break;
            case '\f':
                json += "\\f";
                break;
            case '\n':
                json += "\\n";
                break;
            case '\r':
                json += "\\r";
                break;
            case '\t':
                json += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    json += Format("\\u%04x", static_cast<unsigned>(c));
                } else {
                    json.append(text.substr(0, length));
                }
        }
        text.remove_prefix(length);
    }
    json += '"';
    return json;
}

std::string EntryJson(std::string_view label, bool selected, const PackedVoice& record) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(record.size() * 2);
    for (const std::uint8_t byte : record) {
        hex += kHexDigits[byte >> 4];
        hex += kHexDigits[byte & 0x0F];
    }
    return "{\"label\":" + JsonString(label) + ",\"selected\":" + (selected ? "true" : "false") +
           ",\"record\":\"" + hex + "\"}";
}

std::string StoreJson(const PatchList& list, std::span<const PackedVoice> records) {
    const std::vector<int> selected = list.SelectedPositions();
    std::string json = "[";
    auto nextSelected = selected.begin();
    for (int i = 0; i < list.Count() && static_cast<std::size_t>(i) < records.size(); ++i) {
        while (nextSelected != selected.end() && *nextSelected < i)
            ++nextSelected;
        const bool isSelected = nextSelected != selected.end() && *nextSelected == i;
        if (i > 0)
            json += ',';
        json += EntryJson(list.Label(i), isSelected, records[static_cast<std::size_t>(i)]);
    }
    json += ']';
    return json;
}

}  // namespace korvane::cli
