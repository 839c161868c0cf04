#include "app/settings_file.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/atomic_file.h"
#include "files/file_system.h"
#include "report/text.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFileName = "Korvane.ini";
constexpr std::string_view kSection = "GENERAL";
constexpr std::string_view kConfirmListClear = "ConfirmListClear";
constexpr std::string_view kConfirmRemove = "ConfirmRemove";
constexpr std::string_view kConfirmSend = "ConfirmSend";
constexpr std::string_view kAutoSelectLoaded = "AutoSelectLoaded";
constexpr std::string_view kSendMidiChannel = "SendMIDIChannel";
constexpr std::string_view kWarnDx9Refusals = "WarnDX9Refusals";
constexpr std::string_view kReceiveMidiDevice = "ReceiveMIDIDevice";
constexpr std::string_view kPressDx9Buttons = "PressDX9Buttons";
constexpr std::string_view kYes = "Yes";
constexpr std::string_view kNo = "No";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// A settings file is a few lines; one larger than this is not read, nor replaced.
constexpr std::size_t kMaxFileBytes = 1 << 20;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// An INI text kept line by line, so that writing a value changes that value and nothing else.
class IniDocument {
  public:
    explicit IniDocument(std::string_view content) {
        if (content.starts_with(kUtf8Bom)) {
            bom_ = kUtf8Bom;
            content.remove_prefix(kUtf8Bom.size());
        }
        while (!content.empty()) {
            const std::size_t lf = content.find('\n');
            Line line;
            if (lf == std::string_view::npos) {
                line.text = content;
                content = {};
            } else {
                const bool crlf = lf > 0 && content[lf - 1] == '\r';
                line.text = content.substr(0, crlf ? lf - 1 : lf);
                line.end = crlf ? "\r\n" : "\n";
                content.remove_prefix(lf + 1);
            }
            if (newline_.empty() && !line.end.empty())
                newline_ = line.end;
            lines_.push_back(std::move(line));
        }
        // New files get the line ends of the program's other text files.
        if (newline_.empty())
            newline_ = "\r\n";
    }

    std::optional<std::string> Get(std::string_view section, std::string_view key) const {
        const auto range = FindSection(section);
        if (!range)
            return std::nullopt;
        const auto index = FindKey(*range, key);
        if (!index)
            return std::nullopt;
        const std::string& text = lines_[*index].text;
        return std::string(Trim(std::string_view(text).substr(ValueStart(text))));
    }

    void Set(std::string_view section, std::string_view key, std::string_view value) {
        auto range = FindSection(section);
        if (!range) {
            EndLastLine();
            lines_.push_back(
                {Format("[%.*s]", static_cast<int>(section.size()), section.data()), newline_});
            range = SectionRange{lines_.size() - 1, lines_.size()};
        }
        if (const auto index = FindKey(*range, key)) {
            std::string& text = lines_[*index].text;
            text = text.substr(0, ValueStart(text)) + std::string(value);
            return;
        }
        // After the section's last non-blank line, so blank lines before the next section stay.
        std::size_t at = range->end;
        while (at > range->header + 1 && Trim(lines_[at - 1].text).empty())
            --at;
        if (lines_[at - 1].end.empty())
            lines_[at - 1].end = newline_;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                      Line{std::string(key) + "=" + std::string(value), newline_});
    }

    std::string Text() const {
        std::string text = bom_;
        for (const Line& line : lines_)
            text += line.text + line.end;
        return text;
    }

  private:
    struct Line {
        std::string text;  // without its line end
        std::string end;   // "\r\n", "\n", or empty for a last line without one
    };
    struct SectionRange {
        std::size_t header;  // the "[name]" line
        std::size_t end;     // the next section's header, or the end of the file
    };

    static std::optional<std::string_view> SectionName(std::string_view line) {
        line = Trim(line);
        if (!line.starts_with('['))
            return std::nullopt;
        const std::size_t close = line.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        return Trim(line.substr(1, close - 1));
    }

    static bool IsComment(std::string_view line) {
        line = Trim(line);
        return line.starts_with(';') || line.starts_with('#');
    }

    static std::optional<std::string_view> KeyName(std::string_view line) {
        if (IsComment(line))
            return std::nullopt;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        return Trim(line.substr(0, equals));
    }

    // Where a key line's value begins: after the "=" and the blanks that follow it.
    static std::size_t ValueStart(std::string_view line) {
        std::size_t at = line.find('=') + 1;
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        return at;
    }

    // The first section of that name; a later one of the same name is left alone.
    std::optional<SectionRange> FindSection(std::string_view section) const {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const auto name = SectionName(lines_[i].text);
            if (!name || !EqualsIgnoringCase(*name, section))
                continue;
            std::size_t end = i + 1;
            while (end < lines_.size() && !SectionName(lines_[end].text))
                ++end;
            return SectionRange{i, end};
        }
        return std::nullopt;
    }

    std::optional<std::size_t> FindKey(const SectionRange& range, std::string_view key) const {
        for (std::size_t i = range.header + 1; i < range.end; ++i) {
            const auto name = KeyName(lines_[i].text);
            if (name && EqualsIgnoringCase(*name, key))
                return i;
        }
        return std::nullopt;
    }

    void EndLastLine() {
        if (!lines_.empty() && lines_.back().end.empty())
            lines_.back().end = newline_;
    }

    std::string bom_;
    std::vector<Line> lines_;
    std::string newline_;
};

std::optional<std::string> ReadWholeFile(const fs::path& path, bool* notRegular = nullptr) {
    files::WholeFile file = files::ReadWholeFile(path, kMaxFileBytes);
    if (notRegular != nullptr)
        *notRegular = file.status == files::ReadStatus::NotRegular;
    if (file.status != files::ReadStatus::Read)
        return std::nullopt;
    return std::move(file.bytes);
}

bool ReadFlag(const IniDocument& ini, std::string_view key, bool fallback) {
    const auto value = ini.Get(kSection, key);
    return value ? EqualsIgnoringCase(*value, kYes) : fallback;
}

MidiChannel ReadChannel(const IniDocument& ini) {
    const auto value = ini.Get(kSection, kSendMidiChannel);
    // A whole decimal number 1..16: a sign, a blank or any other character makes it unusable.
    const std::optional<MidiChannel> channel = value ? MidiChannel::Parse(*value) : std::nullopt;
    return channel.value_or(MidiChannel());
}

}  // namespace

fs::path SettingsPath(const fs::path& startDirectory) {
    return startDirectory / kFileName;
}

Settings LoadSettings(const fs::path& settingsPath, bool* notRegular) {
    const IniDocument ini(ReadWholeFile(settingsPath, notRegular).value_or(std::string()));
    const Settings defaults;
    Settings settings;
    settings.confirmListClear = ReadFlag(ini, kConfirmListClear, defaults.confirmListClear);
    settings.confirmRemove = ReadFlag(ini, kConfirmRemove, defaults.confirmRemove);
    settings.confirmSend = ReadFlag(ini, kConfirmSend, defaults.confirmSend);
    settings.autoSelectLoaded = ReadFlag(ini, kAutoSelectLoaded, defaults.autoSelectLoaded);
    settings.sendMidiChannel = ReadChannel(ini);
    settings.warnDx9Refusals = ReadFlag(ini, kWarnDx9Refusals, defaults.warnDx9Refusals);
    settings.receiveMidiDevice = ini.Get(kSection, kReceiveMidiDevice).value_or(std::string());
    if (ini.Get(kSection, kPressDx9Buttons)) {
        settings.pressDx9Buttons = ReadFlag(ini, kPressDx9Buttons, false)
                                       ? PressDx9Buttons::Allowed
                                       : PressDx9Buttons::Refused;
    }
    return settings;
}

bool SaveSettings(const fs::path& settingsPath, const Settings& settings,
                  files::FileWriter& writer) {
    std::error_code error;
    fs::path target = settingsPath;
    // Through a link to the file it names, rather than replacing the link.
    if (fs::is_symlink(fs::symlink_status(settingsPath, error))) {
        if (std::optional<fs::path> resolved = files::ResolvePath(settingsPath))
            target = std::move(*resolved);
    }

    std::string existing;
    const fs::file_status status = fs::status(target, error);
    if (status.type() != fs::file_type::not_found) {
        if (!fs::is_regular_file(status))
            return false;
        if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
            return false;
        auto content = ReadWholeFile(target);
        if (!content)
            return false;
        existing = std::move(*content);
    }

    IniDocument ini(existing);
    const auto flag = [](bool value) { return value ? kYes : kNo; };
    ini.Set(kSection, kConfirmListClear, flag(settings.confirmListClear));
    ini.Set(kSection, kConfirmRemove, flag(settings.confirmRemove));
    ini.Set(kSection, kConfirmSend, flag(settings.confirmSend));
    ini.Set(kSection, kAutoSelectLoaded, flag(settings.autoSelectLoaded));
    ini.Set(kSection, kSendMidiChannel, Format("%d", settings.sendMidiChannel.Number()));
    ini.Set(kSection, kWarnDx9Refusals, flag(settings.warnDx9Refusals));
    // Only once an input has been chosen, so files of those who never receive stay as they were.
    if (!settings.receiveMidiDevice.empty())
        ini.Set(kSection, kReceiveMidiDevice, settings.receiveMidiDevice);
    // Only once asked, for the same reason.
    if (settings.pressDx9Buttons != PressDx9Buttons::NotAsked) {
        ini.Set(kSection, kPressDx9Buttons,
                flag(settings.pressDx9Buttons == PressDx9Buttons::Allowed));
    }
    // The new file takes the permissions of the one it replaces (CreateTemporaryBeside).
    const std::string text = ini.Text();
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return files::ReplaceFileAtomically(writer, target, bytes) == files::WriteOutcome::Written;
}

}  // namespace korvane
