// Envelopes take the look of their addresses from the address font document through the real
// RTF loader: a stored one when it has both envelope styles, else the built-in template,
// which then becomes the stored one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "files/LoadDocument.h"
#include "files/LoadState.h"
#include "foundation/Fonts.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

// Loads documents from memory with the program's loader.
class TLoaderFileServices : public TDocFileServices {
public:
    // Counts each call, including those whose load fails. The second test expects 0 here after it
    // has taken the loader hook away.
    int Loads = 0;
    bool LoadDocument(TDoc& Doc, const std::string& FileName, const TMemory* Buffer,
                      int32_t& Format, int32_t& ParCount) override {
        ++Loads;
        TDocOpeningOptions O;
        // A given buffer wins: Source 1 reads Buffer and Size, while without one Source is 0 and
        // only the file name says what to load.
        O.Source = Buffer ? 1 : 0;
        O.Format = Format;
        O.FileName = FileName;
        if (Buffer) {
            O.Buffer = Buffer->Data;
            O.Size = Buffer->Size;
        }
        const bool Ok = mv::LoadDocument(Doc, O);
        // Format is both input and output. It and ParCount are handed back even when the load
        // fails, so callers must go by the result.
        Format = O.Format;
        ParCount = O.ParCount;
        return Ok;
    }
};

using TMessages = test::TMessageRecorder;

class EnvelopeTemplateTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    TLoaderFileServices Files;
    TMessages Messages;
    // This and the other saved values are taken when the fixture is constructed, before SetUp
    // installs its own. Running SetUp twice therefore can't overwrite them with the fixture's
    // objects.
    TMsgDlgPresenter* OldPresenter = MsgDlgPresenter();
    TFontManager Fonts;
    TTabManager Tabs;
    TFontManager* OldFonts = FontManager;
    TTabManager* OldTabs = TabManager;
    TOptions SavedOptions = Options;
    std::unique_ptr<TDoc> Doc;

    // Must stay repeatable: the first test calls it again for each case, on top of the call the
    // framework makes.
    void SetUp() override {
        FontManager = &Fonts;
        TabManager = &Tabs;
        test::SetDocumentHook(&TDocumentHooks::Files, &Files);
        Messages.Answer = mbCancel;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
        TEnvelopeOptions& E = Options.Internal.Envelopes;
        E.Width = 9360;
        E.Height = 5220;
        E.DA_Left = 4000;
        E.DA_Top = 5000;
        E.RA_Left = 1000;
        E.RA_Top = 1000;
        E.AddrFont.clear();
        // Created last, so the document starts with the managers, hooks and envelope sizes already
        // in place.
        Doc = std::make_unique<TDoc>(false);
    }
    void TearDown() override {
        // The document goes first, while the global managers still point at the fixture's objects.
        // A second TearDown finds it null and merely restores the same values again.
        Doc.reset();
        test::SetDocumentHook(&TDocumentHooks::Files, nullptr);
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
        FontManager = OldFonts;
        TabManager = OldTabs;
        Options = SavedOptions;
    }
    const TStyle& EnvelopeStyle(int32_t Id) {
        const int32_t I = Doc->Styles->IndexOfBuiltIn(Id);
        EXPECT_GE(I, 0) << Id;
        // A missing style gives a negative index. The check above records the failure without
        // stopping, so the index is raised to 0 to stay off negative positions.
        return (*Doc->Styles)[std::max(0, I)];
    }
    static std::string BuiltIn() {
        const auto Bytes = GetResourceData("ENVADDRFNT", "DOCTEMPLATE");
        return std::string(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    }
};

TEST_F(EnvelopeTemplateTest, TheStoredAddressFontOrTheBuiltInTemplateGivesTheStyles) {
    // RTF counts \fs in half-points, so 40 and 16 mean 20 and 8 points. Both differ from the 24
    // and 20 expected of the built-in template, so the sizes show which source was used.
    const std::string Custom =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}{\\stylesheet{\\s0 Normal;}"
        "{\\s36\\f0\\fs40\\b envelope address;}{\\s37\\f0\\fs16\\i envelope return;}}x\\par}";
    struct TCase {
        const char* Name;
        std::string AddrFont;
        int32_t AddressSize, ReturnSize;
        bool StoredBecomesBuiltIn;
    } Cases[] = {
        {"none stored", "", 24, 20, true},
        {"stored", Custom, 40, 16, false},
        {"stored without the styles", "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}}x\\par}", 24, 20,
         true},
    };
    // With an empty resource, the first case's empty AddrFont would equal BuiltIn() even if
    // nothing had been stored.
    ASSERT_FALSE(BuiltIn().empty());
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Gives each case a new document and an empty AddrFont, so a template stored by one case
        // can't reach the next.
        SetUp();
        Options.Internal.Envelopes.AddrFont = C.AddrFont;
        const int32_t StylesBefore = Doc->Styles->Count();
        ASSERT_TRUE(Doc->PerformOperation(
                           opEnvelope, TOpArgs{std::string("Ann"), std::string("Me"), uint8_t(1)})
                        .Recorded());
        EXPECT_TRUE(Messages.Texts.empty());
        TCharFormat Address, Return;
        EnvelopeStyle(36).GetEffectiveFormats(&Address, nullptr, 0);
        EnvelopeStyle(37).GetEffectiveFormats(&Return, nullptr, 0);
        EXPECT_EQ(Address.Size, C.AddressSize);
        EXPECT_EQ(Return.Size, C.ReturnSize);
        EXPECT_EQ(Options.Internal.Envelopes.AddrFont,
                  C.StoredBecomesBuiltIn ? BuiltIn() : C.AddrFont);
        // The address texts carry their styles' sizes.
        const int32_t Last = Doc->StoryCounts[stBody] - 1;
        EXPECT_EQ(test::FormatAt(*Doc, Last, 0).Size, C.AddressSize);
        int32_t ReturnPar = -1;
        for (int32_t p = 0; p < Last; ++p)
            if (test::PlainText(*Doc, p) == "Me") ReturnPar = p;
        EXPECT_GE(ReturnPar, 0);
        // Guards against reading paragraph -1, since the check above doesn't end the test.
        if (ReturnPar >= 0) EXPECT_EQ(test::FormatAt(*Doc, ReturnPar, 0).Size, C.ReturnSize);
        Doc->Undo();
        EXPECT_EQ(Doc->Styles->Count(), StylesBefore);
        // Style 36 must be gone after the undo, so the operation had added it itself.
        EXPECT_LT(Doc->Styles->IndexOfBuiltIn(36), 0);
        TearDown();
    }
}

TEST_F(EnvelopeTemplateTest, WithoutALoaderTheDefaultStylesStandIn) {
    test::SetDocumentHook(&TDocumentHooks::Files, nullptr);
    ASSERT_TRUE(Doc->PerformOperation(opEnvelope,
                                      TOpArgs{std::string("Ann\r\n"), std::string(), uint8_t(1)})
                    .Recorded());
    EXPECT_EQ(Files.Loads, 0);
    // The return style is added even though the return address is empty.
    EXPECT_GE(Doc->Styles->IndexOfBuiltIn(37), 0);
    const int32_t Last = Doc->StoryCounts[stBody] - 1;
    // ParFormat.Style is an index into the document's style list, so it has to be looked up there
    // before comparing with the built-in id 36.
    EXPECT_EQ((*Doc->Styles)[Doc->Par(Last).ParFormat.Style].BuiltInId, 36);
    // The line break that ends "Ann\r\n" makes no extra empty paragraph.
    EXPECT_EQ(test::PlainText(*Doc, Last), "Ann");
    // Nothing stored: there was no template to store.
    EXPECT_TRUE(Options.Internal.Envelopes.AddrFont.empty());
}

} // namespace
} // namespace mv
