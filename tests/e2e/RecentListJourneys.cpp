// Journeys with the lists the toolbar buttons' drop-downs show: the recent documents under
// Open, the favourites under Add to Favorites, the inserted files under Insert File and the
// inserted pictures under Insert Picture; a choice there opens or inserts the file. An idle
// refresh while such a menu is open leaves it open and working.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/CommandIds.h"
#include "foundation/Links.h"
#include "foundation/Options.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/e2e/ToolbarDropDownJourney.h"

namespace mv::journey {
namespace {

namespace fs = std::filesystem;

// Opens and inserts files through toolbar drop-downs and checks the items, their order and the
// resulting text. The lists and the favourites folder are shared by the whole program, so the
// fields copy them when the fixture is built and TearDown writes them back. A test first sets the
// lists it is about to look at, then opens a menu, finds an item by its caption and clicks it by
// index. An index belongs to the menu that is open at that moment.
class RecentListJourney : public ToolbarDropDownJourney {
protected:
    std::string KeptFavorites = Options.Internal.FavFolder;
    std::vector<std::string> KeptRecent = TDocDispatcher::RecentDocs().Items;
    std::vector<std::string> KeptInserted = TDocDispatcher::InsertedDocs().Items;
    std::vector<std::string> KeptPictures = TDocDispatcher::InsertedPictures().Items;
    // The test framework also runs this after a failed ASSERT or a skip in the test body, so the
    // shared lists are restored on those ways out too.
    void TearDown() override {
        Options.Internal.FavFolder = KeptFavorites;
        TDocDispatcher::RecentDocs().Items = KeptRecent;
        TDocDispatcher::InsertedDocs().Items = KeptInserted;
        TDocDispatcher::InsertedPictures().Items = KeptPictures;
        TJourney::TearDown();
    }
    // The captions of the open drop-down's items.
    std::vector<std::string> Captions() {
        std::vector<std::string> Out;
        for (const TDropDownItem& I : Menu_()->Items())
            Out.push_back(I.Caption);
        return Out;
    }
    // The index of the open drop-down's item whose caption ends with Name (-1 when none).
    int ItemNamed(const std::string& Name) {
        const auto& Items = Menu_()->Items();
        for (size_t i = 0; i < Items.size(); ++i) {
            const std::string& C = Items[i].Caption;
            // The size test must come first: the sizes are unsigned, and for a caption shorter
            // than Name the difference would wrap round to a huge offset. Matching the end allows
            // for text before the file's name.
            if (C.size() >= Name.size() &&
                C.compare(C.size() - Name.size(), Name.size(), Name) == 0)
                return int(i);
        }
        // Callers have to rule out -1 before they use the result as an index.
        return -1;
    }
};

TEST_F(RecentListJourney, ReopenFromTheOpenButtonAndFavourites) {
    // Emptied so that entries from earlier work cannot be taken for the letter.
    TDocDispatcher::RecentDocs().Items.clear();
    const std::string Letter = WriteRtf("letter.rtf", "Dear Ann");
    const std::string Notes = WriteRtf("notes.rtf", "Notes kept");
    const fs::path Fav = PathOf("Favorites");
    fs::create_directories(Fav / "Work");
    Options.Internal.FavFolder = Fav.string();
    // The shortcut is called notes.desktop, yet the item is looked for as "notes.rtf", so the
    // caption must come from the shortcut's target.
    CreateShortcut((Fav / "Work" / "notes.desktop").string(), Notes, "", "");

    Step("open a letter with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(Letter)});
        Key('O', Ctrl);
    });
    // Closed first, so that choosing the letter has to open it anew and the count goes from 0 to
    // 1.
    Step("close it with Ctrl+W", [&] { Key('W', Ctrl); });
    ASSERT_EQ(DocCount(), 0);

    Step("open the drop-down of the Open button", [&] { ClickArrow(0, cmOpenDocument); });
    ASSERT_TRUE(Menu_()->Visible());
    const std::vector<std::string> Shown = Captions();
    const int Recent = ItemNamed("letter.rtf");
    ASSERT_GE(Recent, 0) << "the closed letter is listed";
    EXPECT_TRUE(std::find(Shown.begin(), Shown.end(), "Remove Obsolete") != Shown.end());
    EXPECT_TRUE(std::find(Shown.begin(), Shown.end(), "Remove All") != Shown.end());
    EXPECT_TRUE(Menu_()->Items()[size_t(Recent) - 1].Separator) << "the list starts a group";
    EXPECT_FALSE(Menu_()->Items().back().Separator);

    // The letter's index was found before this refresh and is used after it, so the items must
    // also keep their places.
    Step("an idle refresh with the menu open", [&] { MainServices().Refresh->RequestUpdateUI(); });
    EXPECT_TRUE(Menu_()->Visible()) << "the refresh leaves the open menu alone";
    Step("choose the letter", [&] { ClickItem(Recent); });
    ASSERT_EQ(DocCount(), 1);
    EXPECT_EQ(Text(Doc()), "Dear Ann");
    EXPECT_EQ(fs::path(Doc().FileName), fs::path(Letter));

    Step("open the drop-down of Add to Favorites", [&] { ClickArrow(0, cmAddToFavorites); });
    const int Folder = ItemNamed("Work");
    const int Favourite = ItemNamed("notes.rtf");
    ASSERT_GE(Folder, 0);
    ASSERT_EQ(Favourite, Folder + 1) << "the folder's favourites follow it";
    // The folder's item is only a heading for the favourites below it and cannot be chosen.
    EXPECT_FALSE(Menu_()->Items()[size_t(Folder)].Enabled);
    Step("choose the favourite", [&] { ClickItem(Favourite); });
    ASSERT_EQ(DocCount(), 2);
    EXPECT_EQ(Text(Doc()), "Notes kept");
}

TEST_F(RecentListJourney, InsertedFilesAndPicturesAreOffered) {
    TDocDispatcher::InsertedDocs().Items.clear();
    TDocDispatcher::InsertedPictures().Items.clear();
    const std::string Part = WriteRtf("part.rtf", "Inserted part");
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("the Insert File drop-down before any insertion", [&] { ClickArrow(2, cmInsertFile); });
    // The whole list is compared, so an empty list must not offer the items for removing entries
    // either.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"(Empty)"}));
    Step("close it with Escape", [&] { test::SendKey(Menu_(), platform::VK_ESCAPE, {}); });

    Step("Insert File from the menu", [&] {
        AnswerDialogs({AnswerFileDialog(Part)});
        Menu(cmInsertFile);
    });
    EXPECT_EQ(Text(Doc()), "Inserted part");
    Step("the Insert File drop-down lists the file", [&] { ClickArrow(2, cmInsertFile); });
    EXPECT_EQ(ItemNamed("part.rtf"), 0) << "the inserted files come first";
    // One file is listed at index 0, so the separator that ends the group is at 1.
    EXPECT_TRUE(Menu_()->Items()[1].Separator);
    EXPECT_GE(ItemNamed("Remove &All"), 0);
    Step("insert it again from there", [&] { ClickItem(0); });
    EXPECT_EQ(Text(Doc()), "Inserted part|Inserted part") << "as Insert File inserts it";
    const std::string Second = WriteRtf("second.rtf", "Second part");
    Step("Insert File with two files chosen at once", [&] {
        // Each name is in quotes with a space between, the way a file dialog takes several names
        // in one box.
        AnswerDialogs({AnswerFileDialog("\"" + Part + "\" \"" + Second + "\"")});
        Menu(cmInsertFile);
    });
    {
        const std::string All = Text(Doc());
        size_t Parts = 0;
        // Counts the occurrences, moving on one character after each hit. Three are due: one from
        // the menu, one from the drop-down and one from the pair just inserted.
        for (size_t At = All.find("Inserted part"); At != std::string::npos;
             At = All.find("Inserted part", At + 1))
            ++Parts;
        EXPECT_EQ(Parts, 3u) << All;
        EXPECT_NE(All.find("Second part"), std::string::npos) << "both files went in: " << All;
    }

    const fs::path Corpus = CorpusDir();
    // The skip stands after the file checks, so those still run where the pictures are absent.
    if (Corpus.empty()) GTEST_SKIP() << "the shared corpus is absent: no picture to insert";
    const fs::path Picture = Corpus / "images/png/basn2c08.png";
    // The list is filled directly, with no insertion beforehand, so the object that the click adds
    // is the only new one.
    TDocDispatcher::InsertedPictures().Items = {Picture.string()};
    const size_t Objects = Doc().Objects.size();
    Step("the Insert Picture drop-down lists the picture", [&] { ClickArrow(2, cmInsertPicture); });
    EXPECT_EQ(ItemNamed("basn2c08.png"), 0);
    EXPECT_GE(ItemNamed("Remove &All"), 0) << "the list can be emptied there";
    Step("insert the picture from there", [&] { ClickItem(0); });
    EXPECT_EQ(Doc().Objects.size(), Objects + 1) << "the picture went in";
}

} // namespace
} // namespace mv::journey
