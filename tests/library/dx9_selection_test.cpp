#include "library/dx9_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/entry_label.h"
#include "report/output_sink.h"
#include "support/store_entries.h"

namespace korvane {
namespace {

constexpr std::size_t kAlgorithmByte = 110;
constexpr std::size_t kOperator1Level = 85 + 14;  // dropped by the DX9
constexpr std::size_t kOperator6Level = 14;       // kept

// Each entry: a change to a common base voice (offset, value; offset 0 with value 0 for none)
// and a name, so that entries can differ in what the DX9 keeps, drops, or only in name.
struct EntrySpec {
    std::size_t offset;
    std::uint8_t value;
    const char* name;
};

struct SelectionCase {
    const char* name;
    std::vector<EntrySpec> entries;
    std::vector<int> ready;
    std::vector<int> duplicates;
    friend void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }
};

class Dx9Selections : public ::testing::TestWithParam<SelectionCase> {
  protected:
    void SetUp() override {
        for (const EntrySpec& wanted : GetParam().entries) {
            PackedVoice voice{};
            voice[kAlgorithmByte] = 4;
            voice[kOperator6Level] = 90;
            voice[wanted.offset] = wanted.value == 0 ? voice[wanted.offset] : wanted.value;
            const std::string name = wanted.name;
            std::copy(name.begin(), name.end(), voice.begin() + packed::kName);
            testing::AddEntry(store, store.Count() + 1, name, voice);
        }
    }
    PatchStore& Store() { return store; }

    MemoryPatchList list;
    EntryId lastId = 0;
    PatchStore store{list, 1024, lastId};
};

TEST_P(Dx9Selections, FindTheReadyEntriesAndTheLaterCopies) {
    EXPECT_EQ(Dx9ReadyPositions(Store()), GetParam().ready);
    EXPECT_EQ(DuplicatePositions(Store()), GetParam().duplicates);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dx9Selections,
    ::testing::Values(
        SelectionCase{"EmptyList", {}, {}, {}},
        SelectionCase{
            "RefusedEntriesAreNotReady",
            {{0, 0, "A"}, {kAlgorithmByte, 17, "B"}, {0, 0, "C"}, {kAlgorithmByte, 0x7F, "D"}},
            {0, 2},
            {2}},  // C is A under another name
        SelectionCase{"NameOnlyDifferenceIsADuplicate", {{0, 0, "A"}, {0, 0, "B"}}, {0, 1}, {1}},
        SelectionCase{"DifferenceInADroppedFieldIsADuplicate",
                      {{kOperator1Level, 99, "A"}, {0, 0, "A"}, {kOperator1Level, 50, "A"}},
                      {0, 1, 2},
                      {1, 2}},
        SelectionCase{"DifferenceInAKeptFieldIsNot",
                      {{kOperator6Level, 91, "A"},
                       {kOperator6Level, 92, "A"},
                       {0, 0, "A"},
                       {kOperator6Level, 91, "B"}},
                      {0, 1, 2, 3},
                      {3}},
        SelectionCase{"RefusedCopiesAreDuplicatesToo",
                      {{kAlgorithmByte, 17, "A"}, {kAlgorithmByte, 17, "B"}},
                      {},
                      {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dx9Selection, SelectExactlyReplacesTheSelectionAndRefreshes) {
    MemoryPatchList available;
    MemoryPatchList set;
    TextPane pane;
    OutputSink out(pane);
    PatchLibrary lib(available, set, out);
    int refreshes = 0;
    lib.refreshControlStates = [&] { ++refreshes; };
    for (int i = 0; i < 8; ++i)
        testing::AddEntry(lib.AvailableStore(), i + 1, "V");
    available.Select(0);
    available.Select(4);

    SelectExactly(lib, available, {1, 2, 3, 5, 7});
    EXPECT_EQ(available.SelectedPositions(), (std::vector<int>{1, 2, 3, 5, 7}));
    EXPECT_EQ(refreshes, 1);
    SelectExactly(lib, available, {});
    EXPECT_TRUE(available.SelectedPositions().empty());
}

}  // namespace
}  // namespace korvane
