#include "app/ids.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string_view>

namespace korvane {
namespace {

// Within a window no two entries share a number or a name, and each number and name leads
// back to its id.
template <WindowId Id>
void ExpectConsistent(std::string_view window) {
    SCOPED_TRACE(window);
    std::set<int> numbers;
    std::set<std::string_view> names;
    for (const NamedId<Id>& entry : IdsOf(Id{})) {
        SCOPED_TRACE(entry.name);
        EXPECT_FALSE(entry.name.empty());
        EXPECT_TRUE(numbers.insert(ToInt(entry.id)).second) << "number given twice";
        EXPECT_TRUE(names.insert(entry.name).second) << "name given twice";
        EXPECT_EQ(IdFrom<Id>(ToInt(entry.id)), entry.id);
        EXPECT_EQ(NameOf(entry.id), entry.name);
    }
}

TEST(Ids, EachWindowsTableIsConsistent) {
    ExpectConsistent<MainWindowId>("main window");
    ExpectConsistent<RenameId>("rename");
    ExpectConsistent<SettingsId>("settings");
    ExpectConsistent<AboutId>("about");
    ExpectConsistent<FindId>("find");
    ExpectConsistent<ReceiveId>("receive");
    ExpectConsistent<ChoiceId>("choice");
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
