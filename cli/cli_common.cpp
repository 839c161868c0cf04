#include "cli/cli_common.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "library/import.h"
#include "report/text.h"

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

int UsageError(const CommandSpec& command, std::ostream& err, std::string_view reason) {
    err << "korvane-cli " << command.name << ": " << reason << '\n' << command.usage;
    return 2;
}

int SelectionError(const CommandSpec& command, std::ostream& err, const EntrySelection& selection) {
    if (selection.usageError)
        return UsageError(command, err, selection.error);
    err << "korvane-cli " << command.name << ": " << selection.error << '\n';
    return 1;
}

CommandLine ParseCommandLine(const Args& args, const CommandSpec& command, std::ostream& out,
                             std::ostream& err) {
    for (const std::string& arg : args) {
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h") {
            out << command.usage;
            return {std::nullopt, 0};
        }
    }
    ParseResult parsed = ParseArgs(args, command.options);
    if (!parsed.args)
        return {std::nullopt, UsageError(command, err, parsed.error)};
    if (const std::optional<std::string> listError = CheckEntryListSyntax(*parsed.args))
        return {std::nullopt, UsageError(command, err, *listError)};
    return {std::move(parsed.args), 0};
}

std::optional<std::string> OptionValue(const ParsedArgs& args, std::string_view option) {
    const auto value = args.values.find(option);
    if (value == args.values.end())
        return std::nullopt;
    return value->second;
}

std::optional<int> ParseInteger(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

namespace {

std::optional<int> ParseEntryNumber(std::string_view text) {
    const std::optional<int> value = ParseInteger(text);
    if (!value || *value < 1)
        return std::nullopt;
    return value;
}

constexpr std::string_view kSelectOption = "--select";

}  // namespace

std::optional<std::vector<EntryRange>> ParseEntryList(std::string_view list) {
    std::vector<EntryRange> ranges;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        const std::size_t dash = item.find('-');
        const std::optional<int> first = ParseEntryNumber(item.substr(0, dash));
        const std::optional<int> last =
            dash == std::string_view::npos ? first : ParseEntryNumber(item.substr(dash + 1));
        if (!first || !last || *last < *first)
            return std::nullopt;
        ranges.push_back({*first, *last});
        if (comma == std::string_view::npos)
            return ranges;
        list.remove_prefix(comma + 1);
    }
}

std::optional<std::string> CheckEntryListSyntax(const ParsedArgs& args) {
    const std::optional<std::string> list = OptionValue(args, kSelectOption);
    if (!list || ParseEntryList(*list))
        return std::nullopt;
    return "--select needs entry numbers from 1 and ranges, e.g. 1,3,5-8, not \"" + *list + "\"";
}

EntrySelection SelectEntries(const ParsedArgs& args, int count) {
    EntrySelection selection;
    const std::optional<std::string> list = OptionValue(args, kSelectOption);
    if (!list) {
        for (int position = 0; position < count; ++position)
            selection.positions.push_back(position);
        return selection;
    }
    const std::optional<std::vector<EntryRange>> ranges = ParseEntryList(*list);
    if (!ranges) {
        selection.error = *CheckEntryListSyntax(args);
        selection.usageError = true;
        return selection;
    }
    // Every range is checked against the entries before any is expanded: a range's length is
    // then bounded by the entries, whatever numbers were written.
    for (const EntryRange& range : *ranges) {
        if (range.last > count) {
            const int missing = std::max(range.first, count + 1);
            selection.error = "there is no entry " + std::to_string(missing) + ": the files gave " +
                              std::to_string(count) + (count == 1 ? " entry" : " entries");
            return selection;
        }
    }
    for (const EntryRange& range : *ranges) {
        for (int number = range.first; number <= range.last; ++number)
            selection.positions.push_back(number - 1);
    }
    return selection;
}

std::string PlainReport(std::string_view transcript) {
#ifdef _WIN32
    return std::string(transcript);
#else
    std::string text;
    text.reserve(transcript.size());
    for (std::size_t i = 0; i < transcript.size(); ++i) {
        if (transcript[i] == '\r' && i + 1 < transcript.size() && transcript[i + 1] == '\n')
            continue;
        text += transcript[i];
    }
    return text;
#endif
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

bool ImportFiles(PatchLibrary& library, std::span<const std::string> files) {
    bool allRead = true;
    for (const std::string& file : files)
        allRead = ImportDumpFile(library, AbsolutePath(file)) == ImportResult::Read && allRead;
    return allRead;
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
    return "{\"label\":" + JsonString(label) + ",\"selected\":" + (selected ? "true" : "false") +
           ",\"record\":\"" + LowerHex(record) + "\"}";
}

std::string StoreJson(const PatchStore& store) {
    const std::vector<int> selected = store.list.SelectedPositions();
    std::string json = "[";
    auto nextSelected = selected.begin();
    for (int i = 0; i < store.Count(); ++i) {
        while (nextSelected != selected.end() && *nextSelected < i)
            ++nextSelected;
        const bool isSelected = nextSelected != selected.end() && *nextSelected == i;
        if (i > 0)
            json += ',';
        json += EntryJson(EntryLabel(store[i]), isSelected, store.Record(i));
    }
    json += ']';
    return json;
}

}  // namespace korvane::cli
