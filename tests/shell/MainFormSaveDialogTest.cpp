// The main window's save dialog: it starts on the filter of the format asked for, a name
// typed without an extension gets that format's, the format of the chosen filter comes back,
// and cancelling it cancels the save.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "shell/DocDispatcher.h"
#include "shell/MainFormHosts.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace main_form_save_dialog_test {

using platform::Application;

TEST(MainFormSaveDialogTest, ChoosesANameAndAFormat) {
    test::TempDir Dir;
    TMainFormSaveHost Host;
    struct TCase {
        int32_t Format;   // asked for
        const char* Name; // typed
        const char* Chosen;
        int32_t Result;
    };
    const TCase Cases[] = {
        {0, "letter", "letter.rtf", 0},
        {6, "notes", "notes.txt", 6},
        {0, "kept.rtf", "kept.rtf", 0},
        // A format the dialog cannot offer starts on RTF.
        {3, "odf", "odf.rtf", 0},
        {99, "far", "far.rtf", 0},
    };
    for (const TCase& C : Cases) {
        int Index = 0;
        std::string Title;
        Application->OnModalBegin = [&](platform::TComponent* M) {
            auto* D = dynamic_cast<platform::TSaveDialog*>(M);
            ASSERT_NE(D, nullptr);
            Index = D->FilterIndex;
            Title = D->Title;
            EXPECT_EQ(D->Filter, SaveDocumentFilter());
            EXPECT_EQ(D->InitialDir, Dir.path().string());
            D->CloseDialog(true, (Dir / C.Name).string());
        };
        TSaveHost::TSaveDialog Dialog;
        Dialog.Folder = Dir.path().string();
        Dialog.Format = C.Format;
        ASSERT_TRUE(Host.SaveDialog(Dialog)) << C.Name;
        EXPECT_EQ(Title, "Save Document As");
        EXPECT_EQ(Index, FormatToSaveFilterIndex(C.Result)) << C.Name;
        EXPECT_EQ(Dialog.FileName, (Dir / C.Chosen).string());
        EXPECT_EQ(Dialog.Format, C.Result) << C.Name;
    }
    Application->OnModalBegin = [](platform::TComponent* M) {
        static_cast<platform::TSaveDialog*>(M)->CloseDialog(false);
    };
    TSaveHost::TSaveDialog Dialog;
    Dialog.Title = "Save Selection As";
    EXPECT_FALSE(Host.SaveDialog(Dialog));
    Application->OnModalBegin = nullptr;
}

} // namespace main_form_save_dialog_test
} // namespace mv
