// The voice library against a real SQLite file in a fresh folder: adding folders again and
// again, duplicates across folders, searches, marks, and libraries it must leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/collection_reader.h"
#include "collection/sqlite_db.h"
#include "collection/voice_library.h"
#include "support/dx9_bank.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace korvane::collection {
namespace {

namespace fs = std::filesystem;

// The members depend on their order: collection_ is built from folder_, and library_ comes last so
// that it is destroyed, and the library closed, before the folder object goes.
class VoiceLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        // The library file lies beside the collection folder, not in it, so adding the collection
        // does not come across it.
        library_ = VoiceLibrary::Open(folder_.path / kLibraryFileName, error);
        ASSERT_TRUE(library_) << error;
        fs::create_directories(collection_);
    }

    // Each letter of kinds stands for one place in the bank and a dash skips a place. A voice is
    // named by its letter and place: "-D" gives DVOICE 2, and "--L-R" gives LVOICE 3 and RVOICE 5.
    void WriteBank(const fs::path& path, const std::string& kinds) {
        fs::create_directories(path.parent_path());
        testing::WriteBytes(path, testing::Dx9KindsBank(kinds));
    }

    AddSummary Add(const fs::path& path) {
        const std::vector<fs::path> paths{path};
        return library_->Add(paths, ReadAsImportDoes);
    }

    std::vector<std::string> Names(Query query) {
        query.limit = 1000;
        std::vector<std::string> names;
        for (const FoundVoice& voice : library_->Find(query))
            names.push_back(voice.name);
        return names;
    }

    testing::TempFolder folder_;
    fs::path collection_ = folder_.path / "collection";
    std::unique_ptr<VoiceLibrary> library_;
};

TEST_F(VoiceLibraryTest, AddingAgainReadsOnlyNewChangedAndRemovedFiles) {
    WriteBank(collection_ / "a.syx", "LRC");
    WriteBank(collection_ / "b.syx", "-D");
    testing::WriteText(collection_ / "notes.txt", "not a dump");

    AddSummary first = Add(collection_);
    EXPECT_EQ(first.filesRead, 2);
    EXPECT_EQ(first.voicesFound, 4);
    EXPECT_EQ(first.newVoices, 3);  // the D voice is the L voice under another name
    ASSERT_EQ(first.skipped.size(), 1u);
    EXPECT_EQ(first.skipped[0].reason, "Not a MIDI Sysex file");
    const std::vector<FoundVoice> l = library_->Find({.name = "LVOICE"});
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].names, (std::vector<std::string>{"LVOICE 1", "DVOICE 2"}));
    EXPECT_EQ(l[0].files, 2);

    AddSummary again = Add(collection_);
    EXPECT_EQ(again.filesRead, 0);
    // The three are both banks and notes.txt: a file that was refused is remembered too and not
    // read again.
    EXPECT_EQ(again.filesUnchanged, 3);
    EXPECT_EQ(again.newVoices, 0);

    fs::remove(collection_ / "a.syx");
    WriteBank(collection_ / "b.syx", "-R");
    // A rewrite so soon after the first may get the same time stamp on a coarse file system, so
    // the time is moved on to make the change visible.
    fs::last_write_time(collection_ / "b.syx",
                        fs::last_write_time(collection_ / "b.syx") + std::chrono::seconds(5));
    WriteBank(collection_ / "new" / "c.syx", "L");
    AddSummary changed = Add(collection_);
    // b.syx and new/c.syx are read, a.syx is gone and notes.txt is unchanged. The C voice was only
    // in a.syx and goes with it, while L is found again in c.syx. The file count of 3 includes
    // notes.txt.
    EXPECT_EQ(changed.filesRead, 2);
    EXPECT_EQ(changed.filesRemoved, 1);
    EXPECT_EQ(changed.filesUnchanged, 1);
    EXPECT_EQ(Names({}), (std::vector<std::string>{"LVOICE 1", "RVOICE 2"}));
    EXPECT_EQ(library_->FileCount(), 3);
}

TEST_F(VoiceLibraryTest, AVoiceInSeveralFoldersIsStoredOnceWithEveryPlace) {
    WriteBank(collection_ / "x" / "bank.syx", "LR");
    WriteBank(collection_ / "y" / "copy.syx", "LR");
    Add(collection_);
    EXPECT_EQ(library_->VoiceCount(), 2);
    const std::vector<FoundVoice> found = library_->Find({});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].files, 2);
    const std::vector<Place> places = library_->Places(found[0].id);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[1].file, StoredPathText(collection_ / "y" / "copy.syx"));
    EXPECT_EQ(places[1].position, 1);
    EXPECT_EQ(library_->VoiceAt(collection_ / "y" / "copy.syx", 2), found[1].id);
    EXPECT_EQ(Names({.folder = collection_ / "x"}).size(), 2u);
    EXPECT_TRUE(Names({.folder = collection_ / "z"}).empty());
}

// A folder of more than 300 files is searched voice by voice instead of gathered first.
TEST_F(VoiceLibraryTest, ALargeFolderFindsWhatASmallOneFinds) {
    // 301 is the first number above that bound. All the banks hold the same voice, so the search
    // must still give one voice and not one for each file.
    for (int i = 0; i < 301; ++i)
        WriteBank(collection_ / "large" / ("bank " + std::to_string(i) + ".syx"), "L");
    WriteBank(collection_ / "small" / "bank.syx", "-R");
    Add(collection_);
    EXPECT_EQ(Names({.folder = collection_ / "large"}), (std::vector<std::string>{"LVOICE 1"}));
    EXPECT_EQ(Names({.folder = collection_ / "small"}), (std::vector<std::string>{"RVOICE 2"}));
    EXPECT_EQ(Names({.name = "voice", .folder = collection_ / "small"}),
              (std::vector<std::string>{"RVOICE 2"}));
    EXPECT_EQ(library_->Find({.name = "LVOICE"})[0].files, 301);
}

TEST_F(VoiceLibraryTest, SearchesByEveryFilter) {
    WriteBank(collection_ / "keys" / "pianos.syx", "LRC");
    // These are the same L and R voices at other places, so they add the names LVOICE 3 and RVOICE
    // 5 but no voice; three are held in all.
    WriteBank(collection_ / "other" / "more.syx", "--L-R");
    Add(collection_);
    const std::vector<FoundVoice> all = library_->Find({});
    ASSERT_EQ(all.size(), 3u);
    const VoiceId c = library_->Find({.name = "cvoice"})[0].id;
    ASSERT_TRUE(library_->SetFavourite(c, true));
    ASSERT_TRUE(library_->AddTag(c, "warm"));
    const VoiceId r = library_->Find({.name = "RVOICE"})[0].id;
    ASSERT_TRUE(library_->SetHidden(r, true));

    struct Case {
        const char* what;
        Query query;
        std::vector<std::string> names;
    };
    // A match on a later name returns the voice under its first one: "5" is found in RVOICE 5 and
    // gives RVOICE 2. R is hidden, so cases that expect it ask for hidden voices. The last case is
    // empty because only L is DX9 ready and only C is a favourite.
    const std::vector<Case> cases = {
        {"every visible voice", {}, {"CVOICE 3", "LVOICE 1"}},
        {"hidden too", {.withHidden = true}, {"CVOICE 3", "LVOICE 1", "RVOICE 2"}},
        {"a name, any case", {.name = "voice 1"}, {"LVOICE 1"}},
        {"any of its names", {.name = "LVOICE 3", .withHidden = true}, {"LVOICE 1"}},
        {"one character", {.name = "5", .withHidden = true}, {"RVOICE 2"}},
        {"no such name", {.name = "ZZZ"}, {}},
        {"DX9 ready", {.dx9Ready = true, .withHidden = true}, {"LVOICE 1"}},
        {"algorithm", {.algorithm = 18, .withHidden = true}, {"RVOICE 2"}},
        {"tag", {.tag = "WARM"}, {"CVOICE 3"}},
        {"favourite", {.favourite = true}, {"CVOICE 3"}},
        {"folder", {.folder = collection_ / "keys"}, {"CVOICE 3", "LVOICE 1"}},
        {"filters together", {.name = "voice", .dx9Ready = true, .favourite = true}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(c.query), c.names) << c.what;
}

TEST_F(VoiceLibraryTest, AMarkedVoiceOutlivesItsFiles) {
    WriteBank(collection_ / "a.syx", "LR");
    Add(collection_);
    const VoiceId l = library_->Find({.name = "LVOICE"})[0].id;
    // The tag is the mark that keeps L. R has none, so it leaves the library with its last file.
    library_->AddTag(l, "keep");
    fs::remove(collection_ / "a.syx");
    EXPECT_EQ(Add(collection_).filesRemoved, 1);
    const std::vector<FoundVoice> left = library_->Find({});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, l);
    EXPECT_EQ(left[0].files, 0);
    EXPECT_TRUE(library_->Record(l));
}

TEST_F(VoiceLibraryTest, OddPathsDeepFoldersLinkLoopsAndOtherFiles) {
    // The quote, percent sign, underscore and brackets have a meaning in SQL or in search
    // patterns, and the extension is in capitals; the path must still be stored and found as it
    // is.
    const fs::path odd = collection_ / fs::path(u8"!Odd & (names)' \u00fc.d") / "bank [1] %_.SYX";
    WriteBank(odd, "L");
    fs::path deep = collection_;
    // Deep, yet short enough for every system's folder listing.
    for (int i = 0; i < 60; ++i)
        deep /= "d";
    WriteBank(deep / "deep.syx", "R");
    std::error_code error;
    // The link leads back to the folder that holds it, so following it would go round and meet the
    // same banks again. The error code is taken because a system may refuse to make links.
    fs::create_directory_symlink(collection_, collection_ / "loop", error);
    const bool linked = !error;
    AddSummary summary = Add(collection_);
    for (const SkippedFile& skipped : summary.skipped)
        ADD_FAILURE() << skipped.path << ": " << skipped.reason;
    EXPECT_EQ(summary.filesRead, 2);
    EXPECT_EQ(library_->VoiceCount(), 2);
    EXPECT_EQ(library_->VoiceAt(odd, 1).has_value(), true);
    // As a LIKE pattern %_ would match every name that is not empty; taken as plain text it
    // matches none.
    EXPECT_EQ(Names({.name = "%_"}).size(), 0u);
    // The skip comes last so that the checks above run even without a link.
    if (!linked)
        GTEST_SKIP() << "this system made no folder link";
}

TEST_F(VoiceLibraryTest, CategoriesComeFromTheRuleFile) {
    // Only two lines are rules: the comment, the line without an equals sign and the one with no
    // words give nothing, and the text after # is cut from the Bass line.
    const std::vector<CategoryRule> rules = ParseCategoryRules(
        "# comment\nKeys = PIANO|EP|RHODES\nBass=BASS # low\nnot a rule\nEmpty =\n");
    ASSERT_EQ(rules.size(), 2u);
    struct Case {
        std::vector<std::string> names;
        std::string category;
    };
    // A rule's word counts only where a word of the name begins with it, in any case: PIANOBASS is
    // Keys by PIANO, while DEEP and SYNBASS hold EP and BASS further in and get nothing. One
    // fitting name is enough, as with FAT and rhodes.
    const std::vector<Case> cases = {
        {{"E.PIANO 1"}, "Keys"}, {{"ep 2"}, "Keys"},      {{"DEEP"}, ""},
        {{"SYN BASS"}, "Bass"},  {{"SYNBASS"}, ""},       {{"FAT", "rhodes"}, "Keys"},
        {{"BASS 1"}, "Bass"},    {{"PIANOBASS"}, "Keys"}, {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CategoryOf(rules, c.names), c.category) << (c.names.empty() ? "" : c.names[0]);

    // SetUp has already opened the library, so this file has no effect until the rules are loaded
    // again.
    testing::WriteText(folder_.path / kCategoryRulesFileName, "Lows = LVOICE\n");
    WriteBank(collection_ / "a.syx", "LR");
    Add(collection_);
    EXPECT_TRUE(Names({.category = "Lows"}).empty());  // the rules read at open
    ASSERT_TRUE(library_->ReloadCategories());
    EXPECT_EQ(Names({.category = "Lows"}), (std::vector<std::string>{"LVOICE 1"}));
}

// Files the library must never write to: each is reported in one line and left as it was.
TEST(VoiceLibraryOpen, RefusesWhatItMustNotWrite) {
    testing::TempFolder folder;
    const fs::path path = folder.path / kLibraryFileName;
    struct Case {
        const char* what;
        void (*make)(const fs::path&);
        const char* says;
    };
    const std::vector<Case> cases = {
        {"damaged", [](const fs::path& p) { testing::WriteText(p, std::string(4096, 'x')); },
         "is damaged or no library"},
        {"another program's database",
         [](const fs::path& p) {
             std::string error;
             Database db = *Database::Open(p, true, error);
             db.Execute("CREATE TABLE t(x)");
         },
         "is no Korvane library"},
        {"a later Korvane's",
         [](const fs::path& p) {
             std::string error;
             // The library made here is destroyed at the end of this statement, which frees the
             // file for the plain database connection that raises the version.
             VoiceLibrary::Open(p, error);
             Database db = *Database::Open(p, false, error);
             db.Execute("PRAGMA user_version = 99");
         },
         "was made by a later Korvane (version 99)"},
    };
    for (const Case& c : cases) {
        fs::remove(path);
        c.make(path);
        const std::vector<std::uint8_t> before = testing::ReadBytes(path);
        std::string error;
        EXPECT_FALSE(VoiceLibrary::Open(path, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
        EXPECT_EQ(testing::ReadBytes(path), before) << c.what;
    }

    fs::remove(path);
    std::string error;
    // This library has to stay alive through the next open, as it is what keeps the file in use.
    const std::unique_ptr<VoiceLibrary> first = VoiceLibrary::Open(path, error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(VoiceLibrary::Open(path, error));
    EXPECT_NE(error.find("is in use by another Korvane"), std::string::npos) << error;
}

TEST(VoiceLibraryCollection, TheRealCollectionGoesInOnceAndThenStays) {
    const fs::path collection = fs::path(KORVANE_CORPUS_DIR).parent_path() / "collection";
    if (!fs::is_directory(collection))
        GTEST_SKIP() << "collection folder absent: " << collection;
    testing::TempFolder folder;
    std::string error;
    const std::unique_ptr<VoiceLibrary> library =
        VoiceLibrary::Open(folder.path / kLibraryFileName, error);
    ASSERT_TRUE(library) << error;
    const std::vector<fs::path> paths{collection};
    const AddSummary first = library->Add(paths, ReadAsImportDoes);
    EXPECT_TRUE(first.error.empty()) << first.error;
    // Read and skipped files together make up the whole collection, so the number has to follow
    // any change to that folder.
    EXPECT_EQ(first.filesRead + static_cast<int>(first.skipped.size()), 3942);
    EXPECT_GT(first.filesRead, 3400);
    // Most voices stand in several files under several names.
    EXPECT_GT(library->VoiceCount(), 25000);
    EXPECT_LT(library->VoiceCount() * 3, first.voicesFound);
    const AddSummary again = library->Add(paths, ReadAsImportDoes);
    EXPECT_EQ(again.filesUnchanged, 3942);
    EXPECT_EQ(again.filesRead, 0);
    // This test writes no rule file, so Keys has to come from rules the library has without one.
    EXPECT_FALSE(library->Find({.name = "PIANO", .category = "Keys"}).empty());
}

}  // namespace
}  // namespace korvane::collection
