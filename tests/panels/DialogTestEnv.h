// The surroundings of the formatting dialogs' tests: a small document opened in the shell's
// document list, the command manager with the panels' command table, dialogs answered from
// the application's modal hook, and the document written as RTF to compare it byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/SaveToFile.h"
#include "foundation/Memory.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/FormBase.h"
#include "panels/PanelCommands.h"
#include "platform/ui/Forms.h"
#include "shell/commands/CommandManager.h"
#include "tests/shell/ShellTestEnv.h"

namespace mv::test {

struct TDialogTestMain : TInterfaceRefresh, TWindowModes, TDocWindowArea, TSidePanels {
    int32_t Tool = 0;
    int32_t ToolMode() override { return Tool; }
    void SetToolMode(int32_t Mode) override { Tool = Mode; }
    int ImmediateRefreshes = 0;
    void RequestUpdateUI() override {}
    void UpdateUI() override { ++ImmediateRefreshes; }
    TSection* HighlightedSection(TDoc&) override { return nullptr; }
    void FocusDocWindow(TDoc&) override {}
};

struct TDialogTestHost : TCommandHost {
    TDoc* Doc = nullptr;
    TDoc* ActiveDoc() override { return Doc; }
};

// Two paragraphs in one section.
constexpr const char* SmallRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0\\f0\\fs24 Normal;}}"
    "\\pard\\s0\\f0\\fs24 First paragraph\\par Second paragraph\\par}";

class TDialogTest : public ::testing::Test {
protected:
    TDialogTestMain Main;
    TShellTestEnv Env{Main};
    TCommandManager Manager;
    TDialogTestHost Host;
    TPanelCommandWindows Windows;
    TDoc* Doc = nullptr;

    void SetUp() override {
        Manager.SetHost(&Host);
        Manager.SetCommandWindows(&Windows);
    }
    void TearDown() override {
        platform::Application->OnModalBegin = nullptr;
        Manager.SetCommandWindows(nullptr);
    }
    void Open(const std::string& Rtf = SmallRtf) {
        const std::string Path = (Env.Dir / ("d" + std::to_string(++Opened) + ".rtf")).string();
        std::ofstream(Path, std::ios::binary) << Rtf;
        ASSERT_TRUE(GetDocDispatcher().OpenFile(Path));
        Doc = GetDocDispatcher().Docs.back().get();
        Host.Doc = Doc;
        Doc->UpdateSectionBounds();
    }
    // The whole document as RTF.
    std::string Rtf() {
        TMemory M;
        TDocSavingOptions O;
        O.ToMemory = true;
        O.Target = &M;
        O.Format = 0;
        Doc->GetWholeRange(O.Range);
        EXPECT_EQ(DocFiles(*Doc).SaveToFile(O), 0);
        return std::string(reinterpret_cast<const char*>(M.Data), size_t(M.Size));
    }
    // Runs a command whose dialog Answer fills in and closes; a dialog the answer leaves open
    // is cancelled, so that the test cannot hang.
    bool Run(int32_t Command, const std::function<void(platform::TForm&)>& Answer,
             int Dialogs = 1) {
        int Shown = 0;
        platform::Application->OnModalBegin = [&](platform::TComponent* C) {
            auto* F = dynamic_cast<platform::TForm*>(C);
            ++Shown;
            if (!F) return;
            Answer(*F);
            // A nested dialog may have closed already; the one the answer left open closes.
            if (F->ModalResult() == platform::mrNone) F->SetModalResult(platform::mrCancel);
        };
        const bool Ran = Manager.Execute(Command);
        platform::Application->OnModalBegin = nullptr;
        EXPECT_EQ(Shown, Dialogs) << "dialogs shown";
        return Ran;
    }
    int Opened = 0;
};

// Clicks a button of a dialog's OK / Cancel row.
inline void Press(platform::TForm& F, TDlgButtonKind Kind) {
    auto* D = dynamic_cast<TStdDlgForm*>(&F);
    ASSERT_NE(D, nullptr);
    D->DlgButtons()->ButtonsByKind(Kind)->Click();
}
inline void PressOk(platform::TForm& F) {
    Press(F, dbkOK);
}
inline void PressCancel(platform::TForm& F) {
    Press(F, dbkCancel);
}
// Picks a row of a list as the user does (the list tells of the change).
inline void Pick(platform::TComboBox* List, int Row) {
    List->SetItemIndex(Row);
    if (List->OnChange) List->OnChange(List);
}
inline void Pick(platform::TListBox* List, int Row) {
    List->SetItemIndex(Row);
    if (List->OnClick) List->OnClick(List);
}
// The row of a list whose text begins with Prefix (-1 when none).
inline int RowOf(platform::TComboBox* List, const std::string& Prefix) {
    for (int I = 0; I < List->Items().Count(); ++I)
        if (List->Items().Strings(I).rfind(Prefix, 0) == 0) return I;
    return -1;
}
// Types into a numeric edit, replacing its text.
inline void Enter(platform::TEdit* Edit, const std::string& Text) {
    Edit->SetText(Text);
}

} // namespace mv::test
