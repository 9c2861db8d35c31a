#include <gtest/gtest.h>

#include "document/Hooks.h"
#include "document/Services.h"

namespace mv {
namespace {

struct TPagesOnly : TPagination {};
struct TLinesAndCaret : TLineBuilding, TCaretGeometry {};
struct TDpiOnly : TDesktopQueries {
    int32_t ScreenDpi() override { return 144; }
};

// Installing an object points every role of its family that it takes at it and puts the
// family's other roles back to their defaults, so a replaced fake is never called again.
TEST(DocumentServices, SettingAFamilyInstallsTheRolesAnObjectTakesAndResetsTheRest) {
    const TDocumentHooks Old = DocumentHooks();
    TPagesOnly Pages;
    TLinesAndCaret Lines;
    TDpiOnly Dpi;
    TDocumentHooks H;
    H.SetLayout(&Pages);
    H.SetShell(&Dpi);
    SetDocumentHooks(H);
    EXPECT_EQ(&Pagination(), &Pages);
    EXPECT_EQ(DocumentHooks().LineBuilding, nullptr);
    EXPECT_EQ(DesktopQueries().ScreenDpi(), 144);
    EXPECT_EQ(DocumentHooks().OpenDocList, nullptr);

    H.SetLayout(&Lines);
    SetDocumentHooks(H);
    EXPECT_NE(&Pagination(), &Pages); // the default again
    EXPECT_EQ(DocumentHooks().Pagination, nullptr);
    EXPECT_EQ(DocumentHooks().LineBuilding, &Lines);
    EXPECT_EQ(DocumentHooks().CaretGeometry, &Lines);
    EXPECT_EQ(DesktopQueries().ScreenDpi(), 144); // the shell's roles stay
    SetDocumentHooks(Old);
}

} // namespace
} // namespace mv
