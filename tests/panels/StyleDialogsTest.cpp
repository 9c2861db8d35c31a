// The style editor as a user meets it: a new style based on Normal with bold 14 pt made
// through the Font dialog, applied, modified and taken back with Undo; Cancel changes
// nothing; and the checks of names, hot keys and deletion on an edited copy of the sheet.
#include <gtest/gtest.h>

#include <string>

#include "document/Doc.h"
#include "document/FormatSteps.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "files/DocFiles.h"
#include "files/WriterOutput.h"
#include "foundation/CommandIds.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/EditStyleForm.h"
#include "panels/FontFormatForm.h"
#include "panels/ImportStylesForm.h"
#include "panels/ListForm.h"
#include "panels/ListGallery.h"
#include "panels/PanelCommands.h"
#include "panels/StyleListForm.h"
#include "panels/StyleSheetEdit.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Keys.h"
#include "platform/ui/StdCtrls.h"
#include "shell/DocDispatcher.h"
#include "shell/HotKeys.h"
#include "shell/KeyCode.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/UiInput.h"
#include <filesystem>
#include <fstream>

namespace mv {
namespace style_dialogs_test {

using platform::Application;
using platform::TComponent;

void Ok(TStdDlgForm* F) {
    F->DlgButtons()->ButtonsByKind(dbkOK)->Click();
}
void Cancel(TStdDlgForm* F) {
    F->DlgButtons()->ButtonsByKind(dbkCancel)->Click();
}

// Two paragraphs in a document whose sheet holds Normal and one user style.
constexpr const char* TwoStyleRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0\\f0\\fs24 "
    "Normal;}{\\s1\\sbasedon0\\snext1\\i\\f0\\fs24 Aside;}}"
    "\\pard\\s0\\f0\\fs24 First paragraph\\par Second paragraph\\par}";

class StyleDialogsTest : public test::TDialogTest {
protected:
    TCommandManager& M = Manager;
    void SetUp() override {
        TDialogTest::SetUp();
        Open(TwoStyleRtf);
    }
    // Runs Command: the style editor gets Edit; a Font dialog opened from it gets Font.
    void Run(int32_t Command, std::function<void(TEditStyleForm*)> Edit,
             std::function<void(TFontFormatForm*)> Font = {}) {
        int Editors = 0;
        Application->OnModalBegin = [&](TComponent* C) {
            if (auto* F = dynamic_cast<TFontFormatForm*>(C)) {
                ASSERT_TRUE(bool(Font));
                Font(F);
                return;
            }
            auto* E = dynamic_cast<TEditStyleForm*>(C);
            ASSERT_NE(E, nullptr);
            ++Editors;
            Edit(E);
            if (E->ModalResult() == platform::mrNone) E->SetModalResult(platform::mrCancel);
        };
        EXPECT_TRUE(M.Execute(Command));
        Application->OnModalBegin = nullptr;
        EXPECT_EQ(Editors, 1);
    }
    TCharFormat CharAt(int32_t Par, int32_t Char) {
        TDocPos P;
        MakePos(Par, Char, P);
        TCharFormat F;
        Doc->GetCharFormatAt(P, F);
        return F;
    }
};

TEST_F(StyleDialogsTest, NewStyleBoldFourteenAppliedModifiedAndUndone) {
    EXPECT_TRUE(M.IsCommandEnabled(cmNewStyle));
    EXPECT_TRUE(M.IsCommandEnabled(cmModifyStyle));
    const int32_t Count = Doc->Styles->Count();
    const std::string Before = Rtf();
    Run(
        cmNewStyle,
        [](TEditStyleForm* F) {
            EXPECT_EQ(F->Caption(), "New Style");
            F->StyleNameEdt->SetText("Quote");
            F->FontClick();
            Ok(F);
        },
        [](TFontFormatForm* F) {
            F->BoldChkBx->SetChecked(true);
            F->FontSizeEdt->SetFocus();
            F->FontSizeEdt->SetText("14");
            F->DlgButtons()->ButtonsByKind(dbkOK)->Click();
        });
    ASSERT_EQ(Doc->Styles->Count(), Count + 1);
    const int32_t Quote = Doc->Styles->IndexOfDisplayName("Quote");
    ASSERT_GE(Quote, 0);
    EXPECT_EQ((*Doc->Styles)[Quote].BasedOn, 0);
    EXPECT_EQ((*Doc->Styles)[Quote].NextStyle, Quote);
    EXPECT_EQ((*Doc->Styles)[Quote].CharFormat.Bold, 1);
    EXPECT_EQ((*Doc->Styles)[Quote].CharFormat.Size, 28);
    EXPECT_EQ((*Doc->Styles)[Quote].CharFormat.Language, NotSet);

    // Applied to the first paragraph, its text turns bold 14 pt.
    Doc->SetSelection(0, 0, 0, 2, 0);
    Doc->PerformOperation(opApplyStyle, TOpArgs{Quote, uint8_t(1)});
    EXPECT_EQ(CharAt(0, 1).Bold, 1);
    EXPECT_EQ(CharAt(0, 1).Size, 28);
    EXPECT_EQ(CharAt(1, 1).Bold, 0);

    // Modified (the caret's paragraph is in the style): no longer bold, one undoable change.
    const std::string Applied = Rtf();
    const size_t Undo = Doc->UndoList.size();
    Run(
        cmModifyStyle,
        [](TEditStyleForm* F) {
            EXPECT_EQ(F->Caption(), "Edit Style");
            EXPECT_EQ(F->StyleNameEdt->Text(), "Quote");
            F->FontClick();
            Ok(F);
        },
        [](TFontFormatForm* F) {
            F->BoldChkBx->SetChecked(false);
            F->DlgButtons()->ButtonsByKind(dbkOK)->Click();
        });
    EXPECT_EQ(Doc->UndoList.size(), Undo + 1);
    EXPECT_EQ(CharAt(0, 1).Bold, 0);
    EXPECT_EQ(CharAt(0, 1).Size, 28);
    Doc->Undo();
    EXPECT_EQ(CharAt(0, 1).Bold, 1);
    EXPECT_EQ(Rtf(), Applied);
    Doc->Undo();
    Doc->Undo();
    EXPECT_EQ(Rtf(), Before);
}

TEST_F(StyleDialogsTest, CancelChangesNothing) {
    const std::string Before = Rtf();
    const size_t Undo = Doc->UndoList.size();
    for (int32_t Command : {cmNewStyle, cmModifyStyle})
        Run(Command, [](TEditStyleForm* F) {
            F->StyleNameEdt->SetText("Changed");
            Cancel(F);
        });
    EXPECT_EQ(Rtf(), Before);
    EXPECT_EQ(Doc->UndoList.size(), Undo);
}

// "List..." in the style editor: a style given a gallery list, a second style associated with
// that list on the style-controlled tab (the caution shown once), dissociation, and Cancel in
// the editor giving back a list definition changed through an association.
TEST_F(StyleDialogsTest, ListButtonGivesAndAssociatesStyleLists) {
    ListGallery().Free();
    Options.ListGallery.clear();
    // Runs "New style" named Name; List answers the list dialog opened by "List...".
    const auto NewStyle = [&](const std::string& Name, std::function<void(TListForm&)> List,
                              bool Keep = true) {
        int Lists = 0;
        Application->OnModalBegin = [&](TComponent* C) {
            if (auto* L = dynamic_cast<TListForm*>(C)) {
                ++Lists;
                List(*L);
                if (L->ModalResult() == platform::mrNone) L->SetModalResult(platform::mrCancel);
                return;
            }
            auto* E = dynamic_cast<TEditStyleForm*>(C);
            ASSERT_NE(E, nullptr);
            E->StyleNameEdt->SetText(Name);
            ASSERT_TRUE(E->ListBtn->Enabled());
            E->ListBtn->Click();
            Keep ? Ok(E) : Cancel(E);
        };
        EXPECT_TRUE(M.Execute(cmNewStyle));
        Application->OnModalBegin = nullptr;
        EXPECT_EQ(Lists, 1);
        return Doc->Styles->IndexOfDisplayName(Name);
    };
    const auto ListOf = [&](int32_t Style) {
        return Style < 0 ? nullptr : (*Doc->Styles)[Style].ParFormat.GetList();
    };

    // No other style has a list: no style-controlled tab; a numbered gallery list is loaded.
    const int32_t Numbered = NewStyle("Numbered", [](TListForm& L) {
        EXPECT_EQ(L.TabCtrl2->PageCount(), 1);
        const auto& Items = L.GalleryItems;
        const auto Row = std::find(Items.begin(), Items.end(), ListGallery().DefaultList(1));
        ASSERT_NE(Row, Items.end());
        L.LstBx->SetItemIndex(int(Row - Items.begin()));
        L.RefreshControls();
        EXPECT_TRUE(L.RunGalleryCommand(cmGalleryLoadList));
        test::PressOk(L);
    });
    TAutoList* Shared = ListOf(Numbered);
    ASSERT_NE(Shared, nullptr);
    EXPECT_EQ(Shared->GetKind(), 1);

    // The second style associates with it: the caution names the style; OK shares the list.
    Env.Messages.Clear();
    const int32_t Second = NewStyle("Second", [&](TListForm& L) {
        ASSERT_EQ(L.TabCtrl2->PageCount(), 2);
        EXPECT_FALSE(L.GalleryCommandEnabled(cmGalleryAssociateStyle)) << "gallery tab";
        L.TabCtrl2->SetActivePageIndex(1);
        L.TabCtrl2->OnChange(L.TabCtrl2);
        ASSERT_EQ(L.GalleryItems.size(), 2u) << "(No list) and the Numbered style's list";
        EXPECT_EQ(L.GalleryItems[1], Shared);
        EXPECT_FALSE(L.GalleryCommandEnabled(cmGalleryDissociateStyle));
        L.LstBx->SetItemIndex(1);
        L.RefreshControls();
        EXPECT_TRUE(L.RunGalleryCommand(cmGalleryAssociateStyle));
        EXPECT_EQ(L.Associated, Shared);
        EXPECT_FALSE(L.GalleryCommandEnabled(cmGalleryAssociateStyle)) << "already associated";
        EXPECT_NE(L.StyleBtns[1]->Hint().find("\"Second\""), std::string::npos);
        test::PressOk(L);
    });
    ASSERT_GE(Second, 0);
    EXPECT_EQ(ListOf(Second), Shared);
    ASSERT_EQ(Env.Messages.Infos.size(), 1u);
    EXPECT_EQ(Env.Messages.Infos[0].rfind("A word of caution.", 0), 0u);
    EXPECT_NE(Env.Messages.Infos[0].find("\"Second\""), std::string::npos);

    // The style's paragraphs are numbered.
    Doc->SetSelection(0, 0, 0, 2, 0);
    Doc->PerformOperation(opApplyStyle, TOpArgs{Second, uint8_t(1)});
    WideString Label;
    Doc->Par(0).GetListLabelText(Label);
    EXPECT_FALSE(Label.empty());

    // Opening on an associated style starts on its tab; dissociating goes back to the gallery.
    const std::string Before = Rtf();
    const int32_t Start = Shared->Levels[0].Start;
    const int32_t Third = NewStyle(
        "Third",
        [&](TListForm& L) {
            L.TabCtrl2->SetActivePageIndex(1);
            L.TabCtrl2->OnChange(L.TabCtrl2);
            L.LstBx->SetItemIndex(1);
            L.RefreshControls();
            EXPECT_TRUE(L.RunGalleryCommand(cmGalleryAssociateStyle));
            EXPECT_TRUE(L.RunGalleryCommand(cmGalleryDissociateStyle));
            EXPECT_EQ(L.Associated, nullptr);
            EXPECT_EQ(L.TabCtrl2->ActivePageIndex(), 0);
            // Associated again, the shared definition edited: start at 5.
            L.TabCtrl2->SetActivePageIndex(1);
            L.TabCtrl2->OnChange(L.TabCtrl2);
            L.LstBx->SetItemIndex(1);
            L.RefreshControls();
            EXPECT_TRUE(L.RunGalleryCommand(cmGalleryAssociateStyle));
            L.StartAtUpDnEdt->SetText(std::to_string(Start + 4));
            test::PressOk(L);
        },
        false);
    EXPECT_EQ(Third, -1) << "the editor was cancelled";
    EXPECT_EQ(Shared->Levels[0].Start, Start) << "Cancel gives the shared definition back";
    EXPECT_EQ(Rtf(), Before);
    ListGallery().Free();
}

// A sheet of Normal, Heading 1 and two user styles: "Base" and "Child" based on it.
class StyleSheetTest : public StyleDialogsTest {
protected:
    void SetUp() override {
        StyleDialogsTest::SetUp();
        Reset();
    }
    void Reset() {
        Edit = std::make_unique<TStyleSheetEdit>(*Doc);
        TStyleList& L = Edit->Styles();
        while (L.Count() > 1)
            Edit->RemoveStyle(L.Count() - 1);
        Base = Edit->AddNewStyle();
        L[Base].Name = L[Base].DisplayName = "Base";
        Child = Edit->AddNewStyle();
        L[Child].Name = L[Child].DisplayName = "Child";
        L[Child].BasedOn = Base;
    }
    std::unique_ptr<TStyleSheetEdit> Edit;
    int32_t Base = -1, Child = -1;
};

TEST_F(StyleSheetTest, NewStyleNamesSkipTakenNumbers) {
    EXPECT_EQ(NewStyleName(Edit->Styles()), "Style 1");
    Edit->Styles()[Base].DisplayName = "style 1";
    EXPECT_EQ(NewStyleName(Edit->Styles()), "Style 2");
    Edit->Styles()[Child].Name = "STYLE 2";
    EXPECT_EQ(NewStyleName(Edit->Styles()), "Style 3");
}

TEST_F(StyleSheetTest, DeleteStyleBookkeeping) {
    // The default style is refused.
    int32_t Index = 0;
    EXPECT_FALSE(DeleteStyle(*Edit, Index));
    ASSERT_EQ(Env.Messages.Infos.size(), 1u);
    EXPECT_NE(Env.Messages.Infos[0].find("is the default style and cannot be deleted"),
              std::string::npos);

    struct TCase {
        TMessageButton Answer;
        bool Deleted;
        int32_t CountAfter;
    };
    const TCase Cases[] = {{mbCancel, false, 3}, {mbNo, true, 2}, {mbYes, true, 1}};
    for (const TCase& C : Cases) {
        Reset();
        Env.Messages.Answer = C.Answer;
        Edit->Info->StyleIndex = Base;
        Index = Base;
        EXPECT_EQ(DeleteStyle(*Edit, Index), C.Deleted) << C.Answer;
        EXPECT_EQ(Edit->Count(), C.CountAfter) << C.Answer;
        if (!C.Deleted) continue;
        EXPECT_EQ(Index, 0);                   // the deleted style's base
        EXPECT_EQ(Edit->Info->StyleIndex, -1); // the style to apply is gone
        if (C.Answer == mbNo) {
            // The derived style moves to Normal and stays a new style.
            EXPECT_EQ(Edit->Styles()[1].DisplayName, "Child");
            EXPECT_EQ(Edit->Styles()[1].BasedOn, 0);
        }
    }
}

// A style and the style derived from it right after it, both before their base: deleted
// together, the base is highlighted at its new place and the style to apply after them keeps
// pointing at the same style.
TEST_F(StyleSheetTest, DeleteWithDerivativesBeforeTheirBase) {
    TStyleList& L = Edit->Styles();
    const int32_t Base2 = Edit->AddNewStyle(); // 3
    const int32_t After = Edit->AddNewStyle(); // 4
    L[Base2].Name = L[Base2].DisplayName = "Later base";
    L[After].Name = L[After].DisplayName = "After";
    L[Base].BasedOn = Base2; // 1 on 3, 2 on 1
    Edit->Info->StyleIndex = After;
    Env.Messages.Answer = mbYes;
    int32_t Index = Base;
    ASSERT_TRUE(DeleteStyle(*Edit, Index));
    ASSERT_EQ(Edit->Count(), 3);
    EXPECT_EQ(L[Index].DisplayName, "Later base");
    ASSERT_TRUE(L.IsValidIndex(Edit->Info->StyleIndex));
    EXPECT_EQ(L[Edit->Info->StyleIndex].DisplayName, "After");
}

TEST_F(StyleSheetTest, DeletingExistingStylesIsRecordedForTheDocument) {
    // Taken again from the document: its styles exist there (sources 0..n-1).
    Edit = std::make_unique<TStyleSheetEdit>(*Doc);
    TStyleList& L = Edit->Styles();
    ASSERT_GE(L.Count(), 2);
    const int32_t Last = L.Count() - 1;
    L[Last].BasedOn = 0;
    Env.Messages.Answer = mbYes;
    int32_t Index = Last;
    Edit->Info->StyleIndex = 0;
    EXPECT_TRUE(DeleteStyle(*Edit, Index));
    EXPECT_EQ(Edit->Info->Deleted, std::vector<int32_t>{Last});
    EXPECT_EQ(Edit->Info->StyleIndex, 0);
}

TEST_F(StyleSheetTest, StyleListConflicts) {
    TStyleList& L = Edit->Styles();
    EXPECT_EQ(FindStyleListConflict(L).Kind, TStyleListConflict::None);
    L[Child].HotKeyCode = L[Base].HotKeyCode = MakeKeyCode(kcCtrl | kcAlt, 'Q');
    auto C = FindStyleListConflict(L);
    EXPECT_EQ(C.Kind, TStyleListConflict::SameHotKey);
    EXPECT_EQ(C.First, Base);
    EXPECT_EQ(C.Second, Child);
    // A name found first: the later of the two is the one reported.
    L[Child].DisplayName = "BASE";
    C = FindStyleListConflict(L);
    EXPECT_EQ(C.Kind, TStyleListConflict::SameName);
    EXPECT_EQ(C.Second, Child);
}

TEST_F(StyleSheetTest, EditorNameChecksInOrder) {
    const TStyleList& L = Edit->Styles();
    struct TCase {
        std::string Name;
        std::string Expected; // a part of the message; empty for valid
    };
    const TCase Cases[] = {
        {"", "Style name cannot be blank."},
        {std::string(256, 'x'), "cannot be longer than 255 characters"},
        {std::string(255, 'x'), ""},
        {"base", "Style \"base\" is already present"},
        {"Quote", ""},
    };
    for (const TCase& C : Cases) {
        TStyle S(nullptr, L[Child]);
        S.DisplayName = C.Name;
        const std::string Fault = CheckStyleName(L, Child, S);
        if (C.Expected.empty())
            EXPECT_EQ(Fault, "") << C.Name;
        else
            EXPECT_NE(Fault.find(C.Expected), std::string::npos) << Fault;
    }
    // Another style's internal name is named with that style's display name.
    Edit->Styles()[Base].Name = "Internal";
    TStyle S(nullptr, L[Child]);
    S.DisplayName = "internal";
    EXPECT_NE(CheckStyleName(L, Child, S).find("internal(Base)"), std::string::npos);
}

TEST_F(StyleSheetTest, HotKeyOwners) {
    TStyleList& L = Edit->Styles();
    L[Base].HotKeyCode = MakeKeyCode(kcCtrl | kcAlt | kcShift, 'J');
    struct TCase {
        uint32_t Key;
        TKeyOwner::TKind Kind;
    };
    const TCase Cases[] = {
        {MakeKeyCode(kcCtrl | kcAlt | kcShift, 'J'), TKeyOwner::OtherStyle},
        {MakeKeyCode(0, 36), TKeyOwner::Reserved},      // Home
        {MakeKeyCode(kcCtrl, 27), TKeyOwner::Reserved}, // Ctrl+Escape
        {MakeKeyCode(kcAlt, 36), TKeyOwner::None},      // Alt+Home
        {0, TKeyOwner::None},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(FindHotKeyOwner(L, Child, C.Key).Kind, C.Kind) << C.Key;
    // Ctrl+B belongs to a command; the owner names it and giving the key up removes it there.
    const uint32_t CtrlB = MakeKeyCode(kcCtrl, 'B');
    const TKeyOwner Owner = FindHotKeyOwner(L, Child, CtrlB);
    ASSERT_EQ(Owner.Kind, TKeyOwner::Command);
    EXPECT_FALSE(Owner.Text.empty());
    TakeHotKeyFrom(Owner, CtrlB);
    EXPECT_EQ(FindHotKeyOwner(L, Child, CtrlB).Kind, TKeyOwner::None);
    GetHotKeyManager().RestoreCommandKeys(Owner.Index);
    // The style itself may keep its own key.
    EXPECT_EQ(FindHotKeyOwner(L, Base, L[Base].HotKeyCode).Kind, TKeyOwner::None);

    // A symbol and a value of a complex command own keys too: named as the question names
    // them, and giving the key up removes their rows.
    THotKeyManager& Keys = GetHotKeyManager();
    const auto SavedSymbols = Keys.SymbolKeys;
    const auto SavedValues = Keys.ComplexCommandKeys;
    const uint32_t CtrlAltK = MakeKeyCode(kcCtrl | kcAlt, 'K');
    const uint32_t CtrlAltQ = MakeKeyCode(kcCtrl | kcAlt | kcShift, 'Y');
    SetSymbolHotKey(Keys, "Symbol", 183, CtrlAltK);
    TVarCommand_Param Size;
    Size.Value = 14;
    Keys.AddComplexCommandKey(cckFontSize, Size, CtrlAltQ);
    const TKeyOwner Symbol = FindHotKeyOwner(L, Child, CtrlAltK);
    EXPECT_EQ(Symbol.Kind, TKeyOwner::Symbol);
    EXPECT_EQ(Symbol.Text, "'Symbol' symbol #183");
    const TKeyOwner Value = FindHotKeyOwner(L, Child, CtrlAltQ);
    EXPECT_EQ(Value.Kind, TKeyOwner::ComplexCommand);
    EXPECT_FALSE(Value.Text.empty());
    TakeHotKeyFrom(Symbol, CtrlAltK);
    TakeHotKeyFrom(Value, CtrlAltQ);
    EXPECT_EQ(FindHotKeyOwner(L, Child, CtrlAltK).Kind, TKeyOwner::None);
    EXPECT_EQ(FindHotKeyOwner(L, Child, CtrlAltQ).Kind, TKeyOwner::None);
    Keys.SymbolKeys = SavedSymbols;
    Keys.ComplexCommandKeys = SavedValues;
}

TEST_F(StyleDialogsTest, EditorRefusesDerivedBaseAndReservedKey) {
    Run(cmModifyStyle, [this](TEditStyleForm* F) {
        // Normal: no base can be chosen, and Heading-like built-in names stay.
        EXPECT_FALSE(F->BasedOnCmbBx->Enabled());
        F->SetHotKey(MakeKeyCode(0, 36));
        Ok(F);
        EXPECT_EQ(F->ModalResult(), platform::mrNone);
        ASSERT_FALSE(Env.Messages.Infos.empty());
        EXPECT_NE(Env.Messages.Infos.back().find("is reserved"), std::string::npos);
        Cancel(F);
    });
}

// The hot-key box takes the key pressed in it, but a key that begins a two-key chord leaves
// it empty.
TEST_F(StyleDialogsTest, HotKeyBoxRefusesAChordPrefix) {
    const THotKeyManager& Keys = GetHotKeyManager();
    ASSERT_FALSE(Keys.DefaultKeys.empty());
    const KeyCode Prefix = Keys.DefaultKeys[0];
    ASSERT_TRUE(Keys.IsChordPrefix(Prefix));
    const auto ShiftOf = [](KeyCode K) {
        platform::TShiftState S;
        const uint8_t Bits = KeyCodeShift(K);
        if (Bits & kcShift) S << platform::ssShift;
        if (Bits & kcCtrl) S << platform::ssCtrl;
        if (Bits & kcAlt) S << platform::ssAlt;
        return S;
    };
    Run(cmNewStyle, [&](TEditStyleForm* F) {
        test::SendKey(F->HotKeyEdt, 'J', platform::TShiftState{platform::ssCtrl, platform::ssAlt});
        EXPECT_EQ(F->HotKey, MakeKeyCode(kcCtrl | kcAlt, 'J'));
        EXPECT_FALSE(F->HotKeyEdt->Text().empty());
        test::SendKey(F->HotKeyEdt, uint16_t((Prefix >> 8) & 0xFF), ShiftOf(Prefix));
        EXPECT_EQ(F->HotKey, 0u);
        EXPECT_EQ(F->HotKeyEdt->Text(), "");
        Cancel(F);
    });
}

TEST_F(StyleDialogsTest, EditorTakesCtrlBFromItsCommandOnYes) {
    const uint32_t CtrlB = MakeKeyCode(kcCtrl, 'B');
    const int32_t Owner = GetHotKeyManager().FindKeyCommand(CtrlB);
    ASSERT_GT(Owner, 0);
    for (TMessageButton Answer : {mbNo, mbYes}) {
        Env.Messages.Answer = Answer;
        Env.Messages.Clear();
        Run(cmNewStyle, [Answer](TEditStyleForm* F) {
            F->SetHotKey(MakeKeyCode(kcCtrl, 'B'));
            Ok(F);
            EXPECT_EQ(F->ModalResult(), Answer == mbYes ? platform::mrOk : platform::mrNone);
        });
        ASSERT_EQ(Env.Messages.Questions.size(), 1u);
        EXPECT_NE(Env.Messages.Questions[0].find("Would you like to reassign this hot key"),
                  std::string::npos);
    }
    EXPECT_EQ(GetHotKeyManager().FindKeyCommand(CtrlB), -1);
    const int32_t Styled = Doc->Styles->IndexOfHotKey(CtrlB);
    ASSERT_GE(Styled, 0);
    EXPECT_EQ((*Doc->Styles)[Styled].DisplayName, "Style 1");
    GetHotKeyManager().RestoreCommandKeys(Owner);
}

// ---- The style list editor and the chooser ---------------------------------------------------

class StyleListTest : public StyleDialogsTest {
protected:
    // Runs the style dialog: List gets the dialog, Editor each style editor it opens.
    void RunList(std::function<void(TEditStyleListForm*)> List,
                 std::function<void(TEditStyleForm*)> Editor = {}) {
        int Lists = 0;
        Application->OnModalBegin = [&](TComponent* C) {
            if (auto* E = dynamic_cast<TEditStyleForm*>(C)) {
                ASSERT_TRUE(bool(Editor));
                Editor(E);
                if (E->ModalResult() == platform::mrNone) E->SetModalResult(platform::mrCancel);
                return;
            }
            auto* F = dynamic_cast<TEditStyleListForm*>(C);
            ASSERT_NE(F, nullptr);
            ++Lists;
            List(F);
            if (F->ModalResult() == platform::mrNone) F->SetModalResult(platform::mrCancel);
        };
        EXPECT_TRUE(M.Execute(cmStyle));
        Application->OnModalBegin = nullptr;
        EXPECT_EQ(Lists, 1);
    }
    static platform::TTreeNode* NodeNamed(platform::TTreeView* T, const std::string& Name,
                                          platform::TTreeNode* Parent = nullptr) {
        const int N = Parent ? Parent->Count() : T->TopCount();
        for (int i = 0; i < N; ++i) {
            platform::TTreeNode* Node = Parent ? Parent->Item(i) : T->TopItem(i);
            if (Node->Text().find(Name) != std::string::npos) return Node;
            if (auto* Deeper = NodeNamed(T, Name, Node)) return Deeper;
        }
        return nullptr;
    }
};

TEST_F(StyleListTest, OkWithoutChangeAndCancelLeaveTheDocumentAlone) {
    EXPECT_TRUE(M.IsCommandEnabled(cmStyle));
    const std::string Before = Rtf();
    const size_t Undo = Doc->UndoList.size();
    RunList([](TEditStyleListForm* F) {
        // The tree: Aside under Normal, the current paragraph's style marked.
        auto* Normal = NodeNamed(F->StyleTreeView, "Normal");
        ASSERT_NE(Normal, nullptr);
        EXPECT_EQ(Normal->Text(), ">>> Normal <<<");
        ASSERT_EQ(Normal->Count(), 1);
        EXPECT_EQ(Normal->Item(0)->Text(), "Aside");
        F->ViewAsLstRadBtn->SetChecked(true);
        F->ViewAsLstRadBtn->Click();
        EXPECT_EQ(F->StyleTreeView->TopCount(), 2);
        F->ViewAsTreeRadBtn->SetChecked(true);
        F->ViewAsTreeRadBtn->Click();
        Ok(F);
    });
    RunList(
        [](TEditStyleListForm* F) {
            F->NewClick();
            Cancel(F);
        },
        [](TEditStyleForm* E) { Ok(E); });
    EXPECT_EQ(Rtf(), Before);
    EXPECT_EQ(Doc->UndoList.size(), Undo);
}

TEST_F(StyleListTest, ApplyNewStyleToTheSelectionAsOneChange) {
    Doc->SetSelection(1, 0, 1, 3, 0);
    const std::string Before = Rtf();
    const size_t Undo = Doc->UndoList.size();
    RunList(
        [](TEditStyleListForm* F) {
            F->NewClick(); // the editor names it "Quote", italic through its record
            EXPECT_NE(NodeNamed(F->StyleTreeView, "Quote"), nullptr);
            F->ApplyBtn->Click();
            EXPECT_EQ(F->ModalResult(), platform::mrOk);
        },
        [](TEditStyleForm* E) {
            E->StyleNameEdt->SetText("Quote");
            E->Style.CharFormat.Italic = 1;
            Ok(E);
        });
    const int32_t Quote = Doc->Styles->IndexOfDisplayName("Quote");
    ASSERT_GE(Quote, 0);
    EXPECT_EQ(Doc->Par(1).ParFormat.Style, Quote);
    EXPECT_EQ(CharAt(1, 1).Italic, 1);
    EXPECT_EQ(CharAt(0, 1).Italic, 0);
    EXPECT_EQ(Doc->UndoList.size(), Undo + 1);
    Doc->Undo();
    EXPECT_EQ(Rtf(), Before);
}

TEST_F(StyleListTest, DuplicateNamesAndHotKeysKeepTheDialogOpen) {
    // Same name apart from case: reported, the later style opened in rename mode.
    RunList(
        [](TEditStyleListForm* F) {
            F->Edit.Styles()[1].DisplayName = "NORMAL";
            F->Edit.MarkChanged(1);
            Ok(F);
            EXPECT_EQ(F->ModalResult(), platform::mrNone);
            EXPECT_EQ(F->Highlighted, 1);
        },
        [](TEditStyleForm* E) {
            EXPECT_TRUE(E->StyleNameEdt->Enabled());
            Cancel(E);
        });
    ASSERT_FALSE(Env.Messages.Infos.empty());
    EXPECT_NE(Env.Messages.Infos.back().find("several styles with the same \"NORMAL\" name"),
              std::string::npos);

    // Same hot key: Cancel keeps the dialog open, Ignore closes it.
    for (TMessageButton Answer : {mbCancel, mbIgnore}) {
        Env.Messages.Answer = Answer;
        RunList([Answer](TEditStyleListForm* F) {
            const uint32_t Key = MakeKeyCode(kcCtrl | kcAlt | kcShift, 'J');
            F->Edit.Styles()[0].HotKeyCode = F->Edit.Styles()[1].HotKeyCode = Key;
            Ok(F);
            EXPECT_EQ(F->ModalResult(), Answer == mbIgnore ? platform::mrOk : platform::mrNone);
            F->SetModalResult(platform::mrCancel);
        });
    }
}

// Dragging a style onto another in the dialog's tree makes it the base: refused on itself
// and on its own base; OK hands the new base to the document as one change.
TEST_F(StyleListTest, DraggingAStyleOntoAnotherRebasesIt) {
    const size_t Undo = Doc->UndoList.size();
    RunList(
        [](TEditStyleListForm* F) {
            F->NewClick(); // "Style 1", based on Normal
            TStyleList& L = F->Edit.Styles();
            const int32_t Aside = L.IndexOfDisplayName("Aside");
            const int32_t New = L.IndexOfDisplayName("Style 1");
            ASSERT_GE(New, 0);
            F->BeginDrag(Aside);
            EXPECT_FALSE(F->DragOver(Aside)) << "itself";
            EXPECT_FALSE(F->DragOver(0)) << "its base already";
            EXPECT_TRUE(F->DragOver(New));
            EXPECT_TRUE(F->DropOn(New));
            EXPECT_EQ(L[Aside].BasedOn, New);
            EXPECT_EQ(F->Highlighted, Aside);
            // The tree shows Aside under Style 1.
            auto* Parent = NodeNamed(F->StyleTreeView, "Style 1");
            ASSERT_NE(Parent, nullptr);
            ASSERT_EQ(Parent->Count(), 1);
            EXPECT_EQ(Parent->Item(0)->Text(), "Aside");
            Ok(F);
        },
        [](TEditStyleForm* E) { Ok(E); });
    const int32_t Aside = Doc->Styles->IndexOfDisplayName("Aside");
    ASSERT_GE(Aside, 0);
    EXPECT_EQ((*Doc->Styles)[(*Doc->Styles)[Aside].BasedOn].DisplayName, "Style 1");
    EXPECT_EQ(Doc->UndoList.size(), Undo + 1);
}

TEST_F(StyleListTest, ChooserPicksAStyleName) {
    struct TCase {
        std::string Typed;
        bool Closes;
        std::string Name;
    };
    const TCase Cases[] = {{"", true, ""}, {"aside", true, "aside"}, {"Missing", false, "keep"}};
    for (const TCase& C : Cases) {
        std::string Name = "keep";
        bool Closed = false;
        Application->OnModalBegin = [&](TComponent* Comp) {
            auto* F = dynamic_cast<TStyleNameForm*>(Comp);
            ASSERT_NE(F, nullptr);
            EXPECT_EQ(F->Edt->Text(), "keep");
            F->Edt->SetText(C.Typed);
            Ok(F);
            Closed = F->ModalResult() == platform::mrOk;
            if (!Closed) F->SetModalResult(platform::mrCancel);
        };
        ChooseStyleName(*Doc->Styles, Name);
        Application->OnModalBegin = nullptr;
        EXPECT_EQ(Closed, C.Closes) << C.Typed;
        EXPECT_EQ(Name, C.Name) << C.Typed;
    }
    EXPECT_NE(Env.Messages.Infos.back().find("The \"Missing\" style is not present"),
              std::string::npos);
}

// The chooser's box pages through the list: Down takes the next name, End the last, Home the
// first, each with its description.
TEST_F(StyleListTest, ChooserBoxMovesThroughTheList) {
    bool Seen = false;
    Application->OnModalBegin = [&](TComponent* Comp) {
        auto* F = dynamic_cast<TStyleNameForm*>(Comp);
        ASSERT_NE(F, nullptr);
        Seen = true;
        ASSERT_EQ(F->LstBx->Count(), 2); // Aside, Normal
        F->Edt->SetText("");
        test::SendKey(F->Edt, platform::VK_DOWN, {});
        EXPECT_EQ(F->Edt->Text(), "Aside");
        EXPECT_EQ(F->LstBx->ItemIndex(), 0);
        EXPECT_FALSE(F->DescMemo->Lines().Text().empty());
        test::SendKey(F->Edt, platform::VK_END, {});
        EXPECT_EQ(F->Edt->Text(), "Normal");
        test::SendKey(F->Edt, platform::VK_HOME, {});
        EXPECT_EQ(F->Edt->Text(), "Aside");
        F->SetModalResult(platform::mrCancel);
    };
    std::string Name;
    ChooseStyleName(*Doc->Styles, Name);
    Application->OnModalBegin = nullptr;
    EXPECT_TRUE(Seen);
}

// ---- Importing styles -------------------------------------------------------------------------

TEST_F(StyleListTest, ImportStylesFromATemplateFile) {
    // A small RTF template in a subfolder of the templates folder.
    TDocDispatcher& D = GetDocDispatcher();
    const std::string SavedFolder = D.TemplatesFolder;
    D.TemplatesFolder = (Env.Dir / "Templates").string() + "/";
    std::filesystem::create_directories(Env.Dir / "Templates" / "Letters");
    std::ofstream(Env.Dir / "Templates" / "Letters" / "Memo.rtf", std::ios::binary)
        << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0\\f0\\fs20 Normal;}"
           "{\\s1\\sbasedon0\\snext1\\b\\f0\\fs28 Memo Head;}{\\s2\\sbasedon0\\snext2\\i\\f0"
           "\\fs20 Memo Body;}}\\pard\\s1 Head\\par}";
    const std::string Before = Rtf();
    const size_t Undo = Doc->UndoList.size();
    const int32_t Count = Doc->Styles->Count();
    int Shown = 0;
    Application->OnModalBegin = [&](TComponent* C) {
        auto* F = dynamic_cast<TImportStylesForm*>(C);
        ASSERT_NE(F, nullptr);
        ++Shown;
        std::vector<std::string> Rows;
        for (int r = 0; r < F->SrcStyleLstLstBx->Count(); ++r)
            Rows.push_back(F->SrcStyleLstLstBx->Items().Strings(r));
        EXPECT_NE(std::find(Rows.begin(), Rows.end(), "Template \"Letters/Memo.rtf\""), Rows.end());
        for (const std::string& R : Rows)
            EXPECT_EQ(R.find(std::filesystem::path(Doc->FileName).filename().string()),
                      std::string::npos)
                << "the active document is no source of its own";
        for (int r = 0; r < F->SrcStyleLstLstBx->Count(); ++r)
            if (Rows[size_t(r)] == "Template \"Letters/Memo.rtf\"") {
                F->SrcStyleLstLstBx->SetItemIndex(r);
                F->LoadSource();
            }
        // Nothing selected: the dialog says so and stays.
        Ok(F);
        EXPECT_EQ(F->ModalResult(), platform::mrNone);
        EXPECT_EQ(Env.Messages.Infos.back(), "Please select the styles to be imported.");
        // Ctrl+A chooses every style; then only Memo Head stays chosen.
        test::SendKey(F->StylesToImportLstBx, 'A', platform::TShiftState{platform::ssCtrl});
        EXPECT_EQ(F->StylesToImportLstBx->SelCount(), F->StylesToImportLstBx->Count());
        for (int r = 0; r < F->StylesToImportLstBx->Count(); ++r)
            F->StylesToImportLstBx->SetSelected(r, false);
        const int Row = F->StylesToImportLstBx->Items().IndexOf("Memo Head");
        ASSERT_GE(Row, 0);
        F->StylesToImportLstBx->SetSelected(Row, true);
        Ok(F);
        EXPECT_EQ(F->ModalResult(), platform::mrOk);
    };
    EXPECT_TRUE(M.Execute(cmImportStyles));
    Application->OnModalBegin = nullptr;
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(Doc->Styles->Count(), Count + 1);
    const int32_t Head = Doc->Styles->IndexOfDisplayName("Memo Head");
    ASSERT_GE(Head, 0);
    EXPECT_EQ((*Doc->Styles)[Head].CharFormat.Bold, 1);
    EXPECT_EQ(Doc->Styles->IndexOfDisplayName("Memo Body"), -1);
    EXPECT_NE(Options.Internal.ImportStyles_LastUsedFile.find("Memo.rtf"), std::string::npos);
    EXPECT_EQ(Doc->UndoList.size(), Undo + 1);
    Doc->Undo();
    EXPECT_EQ(Rtf(), Before);
    Options.Internal.ImportStyles_LastUsedFile.clear();
    D.TemplatesFolder = SavedFolder;
}

// Imported styles whose list formats name another document's list definitions get copies
// made for this document; two styles that shared a definition share its one copy, and a
// style already using one of the document's lists keeps it.
TEST_F(StyleListTest, ImportedListFormatsAreCopiedIntoTheDocument) {
    TAutoList Foreign; // a definition of the source document
    Foreign.Levels[0].NumberFormat = nfUpperRoman;
    Foreign.Levels[0].Start = 4;
    auto OwnList = std::make_unique<TAutoList>();
    TAutoList* Own = OwnList.get();
    Doc->Lists.push_back(std::move(OwnList));
    TStyleList L(Doc);
    L.Assign(*Doc->Styles);
    const int32_t Count = L.Count();
    for (int k = 0; k < 3; ++k) {
        auto S = std::make_unique<TStyle>(&L);
        S->Name = S->DisplayName = "Imported " + std::to_string(k);
        S->ParFormat.SetListHandle(k < 2 ? Foreign.Handle() : Own->Handle());
        S->ParFormat.ListLevel = 0;
        L.Add(std::move(S));
    }
    const size_t Lists = Doc->Lists.size();
    CopyImportedListsIntoDoc(*Doc, L);
    ASSERT_EQ(Doc->Lists.size(), Lists + 1) << "one copy for the two styles";
    TAutoList* Copy = Doc->Lists.back().get();
    EXPECT_EQ(L[Count].ParFormat.ListHandle(), Copy->Handle());
    EXPECT_EQ(L[Count + 1].ParFormat.ListHandle(), Copy->Handle());
    EXPECT_EQ(L[Count + 2].ParFormat.ListHandle(), Own->Handle());
    EXPECT_TRUE(AutoListsEqual(*Copy, Foreign, false));
    EXPECT_EQ(L[Count].ParFormat.ListLevel, 0);
}

} // namespace style_dialogs_test
} // namespace mv
