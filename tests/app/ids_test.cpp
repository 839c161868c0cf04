#include "app/ids.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_files.h"

namespace korvane {
namespace {

const std::filesystem::path kSourceDir = KORVANE_SOURCE_DIR;

// An entry of any window's table, with what the lookups give for it.
struct Entry {
    int number;
    std::string_view name;
    IdKind kind;
    std::optional<int> numberLeadsTo;  // the id IdFrom gives for the number
    std::string_view idNamed;          // what NameOf gives for the id
};

template <WindowId Id>
std::vector<Entry> EntriesOf() {
    std::vector<Entry> entries;
    for (const NamedId<Id>& entry : IdsOf(Id{})) {
        const std::optional<Id> back = IdFrom<Id>(ToInt(entry.id));
        entries.push_back({ToInt(entry.id), entry.name, entry.kind,
                           back ? std::optional<int>(ToInt(*back)) : std::nullopt,
                           NameOf(entry.id)});
    }
    return entries;
}

// What the resource script declares, each id read through the names of the resource header.
struct Script {
    std::map<int, std::set<int>> templateControls;  // by template; fixed labels left out
    std::set<int> menuItems;
    std::set<int> accelerators;
    std::vector<std::string> unnamed;  // ids written as a number, or a name the header lacks
};

std::map<std::string, int> HeaderNames() {
    std::map<std::string, int> names;
    std::istringstream header(testing::ReadText(kSourceDir / "app/resource_ids.h"));
    const std::regex define(R"(#define (\w+) \(?(-?\d+)\)?)");
    std::smatch match;
    for (std::string line; std::getline(header, line);) {
        if (std::regex_match(line, match, define))
            names[match[1]] = std::stoi(match[2]);
    }
    return names;
}

Script ReadScript() {
    const std::map<std::string, int> names = HeaderNames();
    EXPECT_FALSE(names.empty()) << "no names read from the resource header";
    Script script;
    const auto resolve = [&](const std::string& token) -> std::optional<int> {
        const auto found = names.find(token);
        if (found == names.end()) {
            script.unnamed.push_back(token);
            return std::nullopt;
        }
        return found->second;
    };
    const std::regex resource(R"((\w+) (DIALOGEX|MENU|ACCELERATORS)\b.*)");
    const std::regex control(R"(\s+CONTROL\s+(?:"[^"]*"|\w+),\s*([-\w]+),.*)");
    const std::regex menuItem(R"(\s+MENUITEM\s+"[^"]*",\s*([-\w]+)\s*)");
    const std::regex accelerator(R"(\s+"[^"]*",\s*([-\w]+),.*)");
    std::istringstream rc(testing::ReadText(kSourceDir / "app/resources/korvane_windows.rc"));
    std::string kind;
    std::optional<int> current;
    std::smatch match;
    for (std::string line; std::getline(rc, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (std::regex_match(line, match, resource)) {
            current = resolve(match[1]);
            kind = match[2];
        } else if (kind == "DIALOGEX" && std::regex_match(line, match, control)) {
            const std::optional<int> id = resolve(match[1]);
            if (current && id && *id != -1)
                script.templateControls[*current].insert(*id);
        } else if (kind == "MENU" && std::regex_match(line, match, menuItem)) {
            if (const std::optional<int> id = resolve(match[1]))
                script.menuItems.insert(*id);
        } else if (kind == "ACCELERATORS" && std::regex_match(line, match, accelerator)) {
            if (const std::optional<int> id = resolve(match[1]))
                script.accelerators.insert(*id);
        }
    }
    return script;
}

std::set<int> NumbersOf(const std::vector<Entry>& entries, IdKind kind) {
    std::set<int> numbers;
    for (const Entry& entry : entries) {
        if (entry.kind == kind)
            numbers.insert(entry.number);
    }
    return numbers;
}

struct WindowCase {
    const char* name;
    int resource;  // its template
    std::vector<Entry> (*entries)();
    std::set<int> madeByTheWindow;  // controls the window makes itself, not its template
};

void PrintTo(const WindowCase& window, std::ostream* out) {
    *out << window.name;
}

class WindowIds : public ::testing::TestWithParam<WindowCase> {};

// Within a window no two entries share a number or a name, and each number and name leads
// back to its id.
TEST_P(WindowIds, TableIsConsistent) {
    std::set<int> numbers;
    std::set<std::string_view> names;
    for (const Entry& entry : GetParam().entries()) {
        SCOPED_TRACE(entry.name);
        EXPECT_FALSE(entry.name.empty());
        EXPECT_TRUE(numbers.insert(entry.number).second) << "number given twice";
        EXPECT_TRUE(names.insert(entry.name).second) << "name given twice";
        EXPECT_EQ(entry.numberLeadsTo, entry.number);
        EXPECT_EQ(entry.idNamed, entry.name);
    }
}

// The template has a control for every control of the table and none besides; keys have
// none.
TEST_P(WindowIds, TemplateDeclaresTheTablesControls) {
    const Script script = ReadScript();
    const std::vector<Entry> entries = GetParam().entries();
    std::set<int> expected = NumbersOf(entries, IdKind::Control);
    for (const int made : GetParam().madeByTheWindow)
        EXPECT_EQ(expected.erase(made), 1U) << made << " is no control of the table";
    ASSERT_TRUE(script.templateControls.contains(GetParam().resource));
    EXPECT_EQ(script.templateControls.at(GetParam().resource), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowIds,
    ::testing::Values(WindowCase{"MainWindow",
                                 IDD_MAIN_WINDOW,
                                 EntriesOf<MainWindowId>,
                                 {IDC_MAIN_SEND_PROGRESS}},
                      WindowCase{"Rename", IDD_RENAME, EntriesOf<RenameId>, {}},
                      WindowCase{"Settings", IDD_SETTINGS, EntriesOf<SettingsId>, {}},
                      WindowCase{"About", IDD_ABOUT, EntriesOf<AboutId>, {}},
                      WindowCase{"Find", IDD_FIND, EntriesOf<FindId>, {}},
                      WindowCase{"Receive", IDD_RECEIVE, EntriesOf<ReceiveId>, {}},
                      WindowCase{"Choice", IDD_CHOICE, EntriesOf<ChoiceId>, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The script writes no number for an id: each is a name from the resource header.
TEST(Ids, ScriptNamesEveryId) {
    EXPECT_EQ(ReadScript().unnamed, std::vector<std::string>{});
}

// The menu has an item for every menu item of the main window's table and none besides, and
// each accelerator gives one of them.
TEST(Ids, MenuDeclaresTheMainWindowsMenuItems) {
    const Script script = ReadScript();
    const std::set<int> items = NumbersOf(EntriesOf<MainWindowId>(), IdKind::MenuItem);
    EXPECT_EQ(script.menuItems, items);
    EXPECT_FALSE(script.accelerators.empty());
    for (const int accelerator : script.accelerators)
        EXPECT_TRUE(items.contains(accelerator)) << accelerator;
}

// A number from the window system, as the main window and the settings dialog read it.
struct IncomingRow {
    const char* name;
    int number;
    std::optional<MainWindowId> mainWindow;
    std::optional<SettingsId> settings;
};

const IncomingRow kIncoming[] = {
    {"a button", 1010, MainWindowId::Transfer, std::nullopt},
    {"a menu item", 32778, MainWindowId::MenuSaveAs, std::nullopt},
    {"Enter gives OK", 1, MainWindowId::Enter, SettingsId::Ok},
    {"Esc gives Cancel", 2, MainWindowId::Escape, SettingsId::Cancel},
    {"one number, a control in each window", 1004, MainWindowId::SetSend,
     SettingsId::ConfirmListClear},
    {"a settings control only", 1031, std::nullopt, SettingsId::Channel},
    {"no id", 0, std::nullopt, std::nullopt},
    {"a static text without id", -1, std::nullopt, std::nullopt},
    {"an unknown number", 9999, std::nullopt, std::nullopt},
};

TEST(Ids, IncomingNumbersBecomeIdsOnlyInTheirWindow) {
    for (const IncomingRow& row : kIncoming) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IdFrom<MainWindowId>(row.number), row.mainWindow);
        EXPECT_EQ(IdFrom<SettingsId>(row.number), row.settings);
    }
    EXPECT_EQ(NameOf(static_cast<MainWindowId>(9999)), "");
}

}  // namespace
}  // namespace korvane
