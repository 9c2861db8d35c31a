// What the program keeps for a user goes into the user's data folder, whatever folder it was
// started from: favourites, clips and address books at their default places. (Every step of
// every journey also checks that nothing lands in the working folder or the program's data.)
#include <filesystem>
#include <string>

#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "panels/AddressBook.h"
#include "platform/base/Folders.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"

namespace mv::journey {
namespace {

namespace fs = std::filesystem;

class UserFolders : public TJourney {};

TEST_F(UserFolders, FavoritesClipsAndAddressBooksLieInTheUsersDataFolder) {
    const fs::path Data = platform::UserDataFolder();
    const std::string File = WriteRtf("work.rtf", "Kind regards|from us");
    Step("open a document with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    Step("File > Favorites > Add to Favorites", [&] { Menu(cmAddToFavorites); });
    EXPECT_TRUE(fs::exists(Data / "Favorites" / "work.rtf.desktop"));
    Step("select the line with Shift+End", [&] { Key(platform::VK_END, Shift); });
    Step("Add to Clip Library under the name Regards", [&] {
        AnswerDialogs({AnswerFileDialog("Regards.rtf")});
        Menu(cmAddToClipLibrary);
    });
    EXPECT_TRUE(fs::exists(Data / "Clip Library" / "Regards.rtf"));
    EXPECT_EQ(fs::path(AddressBookFolder()), Data / "Address Books");
}

} // namespace
} // namespace mv::journey
