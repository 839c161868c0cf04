// The library window without a window: its layout, Add Folder on its worker, and taking its
// voices into both lists with the main window's limits and messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/library_window.h"
#include "app/user_commands.h"
#include "collection/background_work.h"
#include "support/dx9_bank.h"
#include "support/set_fixture.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace korvane {
namespace {

TEST(LibraryWindowLayout, EveryControlOnceInsideTheWindowAndNoneOverlapping) {
    const auto layout = LibraryWindowLayout();
    std::set<LibraryControlId> ids;
    for (const LibraryControl& c : layout) {
        EXPECT_TRUE(ids.insert(c.id).second) << c.text;
        EXPECT_GE(c.x, 0) << c.text;
        EXPECT_GE(c.y, 0) << c.text;
        EXPECT_LE(c.x + c.width, kLibraryWindowWidth) << c.text;
        EXPECT_LE(c.y + c.height, kLibraryWindowHeight) << c.text;
        for (const LibraryControl& d : layout) {
            if (&c == &d)
                continue;
            const bool apart = c.x + c.width <= d.x || d.x + d.width <= c.x ||
                               c.y + c.height <= d.y || d.y + d.height <= c.y;
            EXPECT_TRUE(apart) << c.text << " overlaps " << d.text;
        }
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(LibraryControlId::Status) + 1);
}

class LibraryWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        library_ = collection::VoiceLibrary::Open(folder_.path / "Korvane.library", error);
        ASSERT_TRUE(library_) << error;
        window_ = std::make_unique<LibraryWindow>(*library_);
        std::filesystem::create_directories(folder_.path / "banks");
        testing::WriteBytes(folder_.path / "banks" / "a.syx", testing::Dx9KindsBank("LRC"));
        ASSERT_TRUE(window_->StartAdd({folder_.path / "banks"}));
        const collection::AddSummary summary = window_->Finish();
        EXPECT_EQ(summary.filesRead, 1);
        EXPECT_FALSE(window_->Adding());
        EXPECT_EQ(window_->Progress().filesDone, 1);
        ASSERT_TRUE(window_->Search({}));
        ASSERT_EQ(window_->Rows().size(), 3u);
    }
    testing::TempFolder folder_;
    std::unique_ptr<collection::VoiceLibrary> library_;
    std::unique_ptr<LibraryWindow> window_;
    set_test::TestLibrary test_;
};

TEST_F(LibraryWindowTest, RowsShowNameFilesAndWhatTheDx9MakesOfThem) {
    EXPECT_EQ(window_->RowLabels(),
              (std::vector<std::string>{"CVOICE 3  (1 file)  DX9 changes it",
                                        "LVOICE 1  (1 file)  DX9 ready", "RVOICE 2  (1 file)"}));
    EXPECT_EQ(window_->RecordOf(1), library_->Record(window_->Rows()[1].id));
    EXPECT_FALSE(window_->RecordOf(3));
}

TEST_F(LibraryWindowTest, AvailableStopsAt1024WithTheImportsMessage) {
    test_.AddAvailable(kAvailableCapacity - 1);
    const std::vector<int> rows{1, 0, 2};
    EXPECT_EQ(window_->AddToAvailable(test_.lib, rows), 1);
    EXPECT_EQ(test_.lib.AvailableStore().Count(), kAvailableCapacity);
    EXPECT_EQ(test_.lib.AvailableStore()[kAvailableCapacity - 1].name, "LVOICE 1  ");
    EXPECT_EQ(test_.lib.AvailableStore()[kAvailableCapacity - 1].origin.voice, 1);
    EXPECT_NE(test_.pane.Transcript().find("Max number of DX9 bulk patches loaded\r\n"),
              std::string::npos);
}

TEST_F(LibraryWindowTest, TheSetStopsAt20WithTheBoxAddToSetShows) {
    test_.AddSet(kSetCapacity - 1);
    const std::vector<int> rows{2, 0};
    EXPECT_EQ(window_->AddToSet(test_.lib, test_.dialogs, rows), 1);
    EXPECT_EQ(test_.lib.SetStore().Count(), kSetCapacity);
    ASSERT_EQ(test_.dialogs.boxes.size(), 1u);
    EXPECT_EQ(test_.dialogs.boxes[0].text, SetFullText(1));
    EXPECT_TRUE(test_.lib.setModified);
}

TEST_F(LibraryWindowTest, FindSimilarPutsTheVoiceFirstAndItsNeighboursAfter) {
    ASSERT_TRUE(window_->FindSimilar(1, 5));
    ASSERT_EQ(window_->Rows().size(), 1u);  // no other voice has a signature yet
    collection::DoBackgroundWork(*library_, 0);
    ASSERT_TRUE(window_->Search({}));
    ASSERT_TRUE(window_->FindSimilar(1, 5));
    ASSERT_EQ(window_->Rows().size(), 3u);
    EXPECT_EQ(window_->Rows()[0].name, "LVOICE 1");
}

}  // namespace
}  // namespace korvane
