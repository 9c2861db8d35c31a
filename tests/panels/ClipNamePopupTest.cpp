#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/Options.h"
#include "panels/ClipNamePopup.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// The request read from the text before the caret: mode, where the replaced range starts and
// the name.
TEST(ClipNamePopupTest, ReadsTheRequestBeforeTheCaret) {
    const std::string Long = std::string(300, 'x') + "*abc";
    struct TCase {
        std::string Text;
        int32_t Mode, Start;
        std::string Name;
    } const Cases[] = {
        {"Dear *ab", 0, 0, ""},                     // two letters are not enough
        {"Dear *abc", cmFiles, 5, "abc"},           // three are
        {"Dear **ima", cmFolders, 5, "ima"},        // folders
        {"**im", 0, 0, ""},                         // folders need three letters too
        {"***", cmCurrentFolder, 0, ""},            // the whole current folder
        {"a ***b", cmCurrentFolder, 2, "b"},        //
        {"****abc", 0, 0, ""},                      // four asterisks are no request
        {"no request", 0, 0, ""},                   //
        {"*old *new", cmFiles, 5, "new"},           // the last asterisk counts
        {"*abc def", cmFiles, 0, "abc def"},        // the name runs to the caret
        {Long, cmFiles, 300, "abc"},                // offsets of the whole text
        {"*abc" + std::string(257, 'y'), 0, 0, ""}, // the asterisk lies 261 characters back
        {"*ab" + std::string(257, 'y'), cmFiles, 0, "ab" + std::string(257, 'y')}, // 260 back
    };
    for (const TCase& C : Cases) {
        const TClipRequest R = ReadClipRequest(C.Text);
        EXPECT_EQ(R.Mode, C.Mode) << C.Text;
        if (R.Mode == 0) continue;
        EXPECT_EQ(R.Start, C.Start) << C.Text;
        EXPECT_EQ(R.Name, C.Name) << C.Text;
    }
}

// The entries each request lists from a library tree, sorted; the current folder is the one
// of the last clip used when no panel shows one.
TEST(ClipNamePopupTest, EntriesOfEachRequest) {
    test::TempDir Dir;
    const fs::path Lib = Dir.path() / "Lib";
    for (const char* F : {"Letters/Address.rtf", "Letters/addendum.rtf", "Adverts/adv.rtf",
                          "Images/adorn.png", "Images/Admin/x.png"}) {
        fs::create_directories((Lib / F).parent_path());
        std::ofstream(Lib / F) << "x";
    }
    TClipLibrary L;
    L.Reload(Lib.string());
    const std::string Saved = Options.ClipLib.RecentClip;
    SetPanelClipFolder(FindClipFolder(L.Root(), (Lib / "Letters").string()));
    const std::string R = Lib.string() + "/";
    struct TCase {
        std::string Typed;
        std::vector<std::string> Entries;
    } const Cases[] = {
        {"*add", {R + "Letters/Address.rtf", R + "Letters/addendum.rtf"}},
        {"*ADV", {R + "Adverts/adv.rtf"}},
        {"**adm", {R + "Images/Admin/"}},
        {"**ima", {R + "Images/"}},
        {"***", {R + "Letters/Address.rtf", R + "Letters/addendum.rtf"}},
        {"***addr", {R + "Letters/Address.rtf"}},
        {"*zzz", {}},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(ClipRequestEntries(ReadClipRequest(C.Typed), L.Root()), C.Entries) << C.Typed;
    SetPanelClipFolder(nullptr);
    Options.ClipLib.RecentClip = Saved;
}

TEST(ClipNamePopupTest, ListRows) {
    EXPECT_EQ(ClipPopupRows(768, 16, 200), 19);
    EXPECT_EQ(ClipPopupRows(768, 40, 200), 7);
    EXPECT_EQ(ClipPopupRows(768, 16, 3), 3);
}

} // namespace
} // namespace mv
