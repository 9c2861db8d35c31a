/*
 * Runs a modal dialog that turns a typed or chosen target into a hyperlink field code. The
 * constructor fills the boxes from the document and may change the document's selection while
 * doing so. The choosing methods write their result into URLEdt, so Apply reads the target from
 * one place however it was entered. ButtonsClick calls Apply for a confirming click and keeps the
 * dialog open when Apply refuses. FSelectionOnly, set in the constructor, decides whether Apply
 * may use the text box, and FHadSelection decides what Cancel does with the selection.
 */
#include "panels/HyperlinkForm.h"

#include <any>

#include "document/Bookmarks.h"
#include "document/CommandMethods.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "foundation/CommandIds.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/BookmarkForm.h"
#include "panels/DialogParts.h"
#include "panels/HyperlinkRules.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Dialogs.h"
#include "shell/DocDispatcher.h"
#include "shell/commands/CommandManager.h"

namespace mv {

// Shown in the disabled text box in place of real text. Apply goes by FSelectionOnly, not by
// comparing with this string, and must keep it out of the document.
const char* const HlinkSelectionOnlyText = "<<< Current document selection >>>";
std::string LastBookmarkDocument;

namespace {

constexpr int32_t HlinkHelpTopic = 8150;
constexpr uint8_t omHlinkMissingBookmark = 32;
const char* const HlinkMsgNoTarget =
    "Please specify the file or Web page name you want to associate your hyperlink with.";
const char* const HlinkMsgMissingBookmark =
    "The \"%s\" bookmark could not be found in this document.\r\rClick \"Yes\" if you still "
    "want to create a hyperlink to this non-existent bookmark.\r\rClick \"No\" to choose a "
    "target from the existing bookmarks.";
// The first placeholder takes the bookmark and the second the document, so Apply passes Location
// before Address.
const char* const HlinkMsgHashInFileName =
    "This hyperlink targets what looks like a filename. The target name contains the "
    "character \"#\" which is reserved by hyperlinks to flag bookmarks. Accordingly, any "
    "string of text following this \"#\" will be treated by Mervolin as a bookmark within a "
    "document.\r\rIs it your intention to create a hyperlink to a bookmark named \"%s\" within "
    "a document called \"%s\"?";
const char* const HlinkMsgNoBookmarks = "Sorry but this document contains no bookmarks.";
const char* const HlinkMsgHexInFileName =
    "This hyperlink targets what looks like a filename containing characters encoded in a "
    "hexadecimal format (\"%s\"). Hyperlinks to such files might not work correctly.\r\rAre "
    "you sure that you want to create this hyperlink?";

// Puts the label at Top and its box 18 pixels lower, so Top 50 gives a box at 68. The form owns
// the box.
TEdit* HlinkEdit(TForm* Form, const char* Caption, int Top) {
    auto* E = new TEdit(Form);
    E->SetParent(Form);
    E->SetBounds(8, Top + 18, 400, 21);
    AddDialogLabel(Form, Caption, 8, Top, E);
    return E;
}

} // namespace

// Link chooses between editing and inserting for the dialog's whole life. Doc and Link are held by
// reference and pointer, so both must outlive the form.
THyperlinkForm::THyperlinkForm(TComponent* AOwner, TDoc& Doc, TField* Link)
    : TStdDlgForm(AOwner), FDoc(Doc), FLink(Link) {
    SetCaption(Link ? "Edit Hyperlink" : "Insert Hyperlink");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(520, 250);
    SetHelpTopic(HlinkHelpTopic);
    TextEdt = HlinkEdit(this, "&Text to display:", 6);
    TipEdt = HlinkEdit(this, "&ScreenTip:", 50);
    URLEdt = HlinkEdit(this,
                       "Enter the name of the &file, bookmark, or Internet address to create a "
                       "hyperlink to:",
                       94);
    FileBtn = AddDialogButton(this, "F&ile...", 416, 111, 96, 23);
    FileBtn->OnClick = [this](TObject*) { ChooseFile(); };
    BookmarkBtn = AddDialogButton(this, "&Bookmark from the active document...", 8, 140, 250, 23);
    BookmarkBtn->OnClick = [this](TObject*) { ChooseBookmarkClick(); };
    // Read once here; the button is off when the document has no bookmark to offer.
    BookmarkBtn->SetEnabled(!CurrentBookmarkNames(FDoc).empty());
    OtherBookmarkBtn =
        AddDialogButton(this, "Book&mark from another document...", 264, 140, 248, 23);
    OtherBookmarkBtn->OnClick = [this](TObject*) { ChooseOtherBookmark(); };
    RelPathChkBx = new TCheckBox(this);
    RelPathChkBx->SetParent(this);
    RelPathChkBx->SetCaption("S&uggest relative file paths");
    RelPathChkBx->SetBounds(8, 172, 250, 17);
    RelPathChkBx->SetChecked(Options.Internal.InsHLink_RelPaths);
    RelPathChkBx->OnClick = [this](TObject*) { RelPathChkBxClick(); };
    RmvBtn = AddDialogButton(this, "&Deactivate", 416, 168, 96, 23);
    RmvBtn->SetVisible(Link != nullptr);
    RmvBtn->OnClick = [this](TObject*) { DeactivateClick(); };

    // Must be read before the code below selects the link or a found address; otherwise Cancel
    // could not tell the user's selection from the dialog's own.
    FHadSelection = FDoc.HasSelection();
    if (FLink) {
        const TDocRange R = FDoc.GetFieldRange(FLink);
        // Selecting the link's whole range lets the display text further down be read the same way
        // as for a new link.
        FDoc.SetSelection(R.From.Par, R.From.Char, R.To.Par, R.To.Char, 0);
        std::string Address, Location, Tip;
        ParseHyperlinkCode(FLink->Code, Address, Location, Tip);
        TipEdt->SetText(Tip);
        // Joins the parts in the form that Apply splits again: address a.htm with location top
        // shows as a.htm#top, and a location without an address shows as #top, a bookmark in this
        // document.
        URLEdt->SetText(Location.empty() ? Address : Address + "#" + Location);
    } else if (FDoc.HasSingleSelection() || !FDoc.HasSelection()) {
        if (FDoc.HasSelection()) {
            // The paragraph mark stays out of the link.
            TDocRange R = *FDoc.Selection->First();
            // With a CharCount of 6, the mark included, a selection ending at 6 is cut back to 5.
            // An end at 0 is left alone, since there is nothing before it in that paragraph to
            // cut.
            if (R.To.Char > 0 && R.To.Char >= FDoc.Par(R.To.Par).CharCount()) {
                R.To.Char = FDoc.Par(R.To.Par).CharCount() - 1;
                // When the mark was all that was selected, nothing remains after the cut, so the
                // selection becomes a caret and the search below starts from there.
                if (ComparePos(R.From, R.To) >= 0)
                    FDoc.SetCaretAt(R.To.Par, R.To.Char, 0, 0);
                else
                    FDoc.SetSelection(R.From.Par, R.From.Char, R.To.Par, R.To.Char, 0);
            }
        }
        // An address or file path at the selection start (or the caret).
        const TDocPos At = FDoc.HasSelection() ? FDoc.Selection->First()->From : FDoc.Caret;
        TDocSpan Span;
        FDoc.GetAddressAt(At, Span);
        // A file path is looked for when no address was found at the position.
        if (Span.Count <= 0) FDoc.GetFilePathAt(At, Span);
        if (Span.Count > 0) {
            TDocRange Found;
            PosLenToRange(Span, Found);
            std::string Text;
            FDoc.GetRangeText(Found, Text);
            // With a bare caret the found text is selected, so that the new link covers it instead
            // of being inserted inside it.
            if (!FDoc.HasSelection()) {
                FDoc.SetSelection(Found.From.Par, Found.From.Char, Found.To.Par, Found.To.Char, 0);
                // A user's own selection is kept, and it supplies the target when it matches the
                // found text exactly. Selecting part of an address leaves the target box empty.
                URLEdt->SetText(Text);
            } else if (ComparePos(FDoc.Selection->First()->From, Found.From) == 0 &&
                       ComparePos(FDoc.Selection->First()->To, Found.To) == 0) {
                URLEdt->SetText(Text);
            }
        }
    }
    // The display text: the selected text of one paragraph, unless the selection holds
    // characters below 32 (tabs, breaks, objects, paragraph ends).
    if (FDoc.HasSingleSelection() && FDoc.HasSelection()) {
        // The text of the first paragraph only; a selection over more is selection-only.
        const TDocRange& Sel = *FDoc.Selection->First();
        // These tests add up: a second paragraph, a control character or a mixed format is each
        // enough to lock the text box.
        FSelectionOnly = Sel.From.Par != Sel.To.Par;
        WideString Wide;
        FDoc.GetRangeTextW(Sel, false, Wide);
        for (const char16_t C : Wide)
            if (C < 32) FSelectionOnly = true;
        // Mixed formatting: typed text could not keep it.
        FDoc.UpdateCurrentFormat();
        // UpdateCurrentFormat has to run first, because this loop reads the format it brings up to
        // date. One field left at NotSet means the selection has no single value for it.
        for (int i = 0; i < CharFormatFieldCount; ++i)
            if (FDoc.CurCharFormat[i] == NotSet) FSelectionOnly = true;
        const std::string Text = platform::WideToUtf8(Wide);
        if (FSelectionOnly) {
            TextEdt->SetText(HlinkSelectionOnlyText);
            TextEdt->SetEnabled(false);
            TextEdt->SetColor(clBtnFace);
        } else {
            std::string Address, Location, Tip;
            if (FLink) ParseHyperlinkCode(FLink->Code, Address, Location, Tip);
            // A link that shows its own address gets an empty text box. Apply fills an empty box
            // from the target, so changing a.htm to b.htm changes the visible text as well.
            TextEdt->SetText(FLink && Text == Address ? std::string() : Text);
        }
    }
    SetActiveControl(URLEdt);
}

void THyperlinkForm::ChooseFile() {
    platform::TOpenDialog Dlg(nullptr);
    Dlg.Title = "Link to File";
    Dlg.Filter = "All Files (*.*)|*";
    Dlg.Options |= platform::ofPathMustExist | platform::ofFileMustExist;
    if (!Dlg.Execute()) return;
    // The relative form is worked out from the active document's file name. Cancelling the open
    // dialog returns earlier and leaves the target as it was.
    URLEdt->SetText(RelPathChkBx->Checked() ? RelativeLinkPath(Dlg.FileName, FDoc.FileName)
                                            : Dlg.FileName);
}

void THyperlinkForm::ChooseBookmarkClick() {
    std::string Name;
    if (ChooseBookmark(FDoc, Name)) URLEdt->SetText("#" + Name);
}

void THyperlinkForm::ChooseOtherBookmark(const std::string& Given) {
    std::string File = Given;
    if (File.empty()) {
        platform::TOpenDialog Dlg(nullptr);
        Dlg.FileName = LastBookmarkDocument;
        Dlg.Options |= platform::ofPathMustExist | platform::ofFileMustExist;
        if (!Dlg.Execute()) return;
        File = Dlg.FileName;
    }
    // An open document is used as it stands; another is loaded for this and freed.
    TDoc* Source = nullptr;
    // File names are compared as exact strings. Using the open document means that bookmarks not
    // yet saved are offered too.
    for (const auto& Open : GetDocDispatcher().Docs)
        if (Open->FileName == File) Source = Open.get();
    // Owns a document loaded just for this choice. Source may point into it, so it has to live
    // until the method returns.
    std::unique_ptr<TDoc> Loaded;
    if (!Source) {
        Loaded = std::make_unique<TDoc>(true);
        TDocOpeningOptions O;
        O.FileName = File;
        DocFiles(*Loaded).NoQuestions = true;
        if (!LoadDocument(*Loaded, O)) return;
        Source = Loaded.get();
    }
    if (CurrentBookmarkNames(*Source).empty()) {
        ShowMsgDlg(HlinkMsgNoBookmarks, mtInformation, mbOKOnly);
        return;
    }
    std::string Name;
    if (!ChooseBookmark(*Source, Name)) return;
    // Remembered after a bookmark was chosen; a failed load, a document without bookmarks or a
    // cancelled choice keeps the earlier file.
    LastBookmarkDocument = File;
    URLEdt->SetText((RelPathChkBx->Checked() ? RelativeLinkPath(File, FDoc.FileName) : File) + "#" +
                    Name);
}

void THyperlinkForm::RelPathChkBxClick() {
    Options.Internal.InsHLink_RelPaths = RelPathChkBx->Checked();
}

// Takes the range before moving the caret to the link's start, where the operation is then
// performed. The result is set here directly, so Apply and its questions are not involved.
void THyperlinkForm::DeactivateClick() {
    if (!FLink) return;
    const TDocRange R = FDoc.GetFieldRange(FLink);
    FDoc.SetCaretAt(R.From.Par, R.From.Char, 0, 0);
    FDoc.PerformOperation(opDeactivateHyperlink, {});
    SetModalResult(platform::mrOk);
}

void THyperlinkForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    if (!ClickNeedsValidation(Sender)) {
        // Cancel: a selection the dialog made itself collapses to its end.
        if (!FHadSelection && FDoc.HasSelection()) {
            // The caret goes to the end of the selected text, not back to where it stood before
            // the dialog opened.
            const TDocPos End = FDoc.Selection->First()->To;
            FDoc.SetCaretAt(End.Par, End.Char, 0, 0);
        }
        return;
    }
    if (!Apply()) {
        // Comes after the inherited handler, so that a result set there is cleared and the dialog
        // stays open with the target box focused.
        SetModalResult(platform::mrNone);
        URLEdt->SetFocus();
    }
}

// Asks all its questions before touching the document, so a false return leaves the document
// unchanged.
bool THyperlinkForm::Apply() {
    const std::string Target = URLEdt->Text();
    if (Target.empty()) {
        ShowMsgDlg(HlinkMsgNoTarget, mtInformation, mbOKOnly);
        return false;
    }
    if (Target[0] == '#' && !FDoc.BookmarkExists(Target.substr(1))) {
        const TModalResult R =
            ShowOptionalMsgDlg(FillPattern(HlinkMsgMissingBookmark, {Target.substr(1)}),
                               mtConfirmation, omHlinkMissingBookmark);
        // No opens the bookmark list and still returns false: the choice lands in the target box,
        // and the user confirms it with another OK.
        if (R == mrNo) ChooseBookmarkClick();
        if (R != mrYes) return false;
    }
    // An empty text box takes the target as display text, without the leading mark for a bookmark:
    // #top shows as top.
    if (!FSelectionOnly && TextEdt->Text().empty())
        TextEdt->SetText(Target[0] == '#' ? Target.substr(1) : Target);
    std::string Address, Location;
    SplitHyperlinkTarget(Target, Address, Location);
    if (HyperlinkHashMayBeFileName(Target) &&
        ShowMsgDlg(FillPattern(HlinkMsgHashInFileName, {Location, Address}), mtConfirmation,
                   mbYesNo) != mrYes)
        return false;
    // An empty result means that no escape was found and nothing is asked.
    const std::string Hex = HyperlinkHexEscape(Address);
    if (!Hex.empty() &&
        ShowMsgDlg(FillPattern(HlinkMsgHexInFileName, {Hex}), mtConfirmation, mbYesNo) != mrYes)
        return false;
    const std::string Code = BuildHyperlinkCode(Address, Location, TipEdt->Text());
    if (FLink) {
        // Remembers whether the code edit was recorded, because the text change below may be
        // linked only to a step that exists.
        const bool CodeChanged =
            FDoc.PerformOperation(opEditFieldCode, {std::any(FLink), Code}).Recorded();
        if (!FSelectionOnly) {
            // Read again after the code edit, since positions taken earlier may no longer hold.
            const TDocRange R = FDoc.GetFieldRange(FLink);
            std::string Shown;
            FDoc.GetRangeText(R, Shown);
            // Unchanged text is not retyped, which leaves its formatting alone.
            if (Shown != TextEdt->Text()) {
                // The new text replaces the link's whole text; the field stays around it.
                FDoc.SetSelection(R.From.Par, R.From.Char, R.To.Par, R.To.Char, 0);
                TMemory Text;
                // Stores UTF-16 units, as efUnicodeText announces; a character outside the basic
                // plane takes two words.
                for (const char16_t C : platform::Utf8ToWide(TextEdt->Text()))
                    Text.AppendWord(uint16_t(C));
                TFlagScope KeepLink(FDoc);
                KeepLink.On(dfKeepHyperlink);
                KeepLink.On(dfMoveFields2);
                const uint16_t Flags = efUnicodeText;
                // One undoable step with the new code.
                if (CodeChanged)
                    PerformLinked(FDoc, opTypeFormattedText, 46, {&Text, Flags});
                else
                    FDoc.PerformOperation(opTypeFormattedText, {&Text, Flags});
            }
        }
        return true;
    }
    // For a locked text box or a multiple selection an empty text is passed, so the placeholder
    // notice never reaches the document.
    const bool PlainText = FSelectionOnly || (FDoc.HasSelection() && !FDoc.HasSingleSelection());
    FDoc.PerformOperation(opInsertHyperlink, {Code, PlainText ? std::string() : TextEdt->Text()});
    return true;
}

bool ShowHyperlinkDialog(TDoc& Doc, TField* Link) {
    std::unique_ptr<THyperlinkForm> Form(new THyperlinkForm(nullptr, Doc, Link));
    return Form->ShowModal() == platform::mrOk;
}

void AddHyperlinkCommands(TPanelCommandWindows& Table) {
    // The comma discards the dialog's result: the function returns true after Cancel too, and
    // false when there is no document.
    Table.Add(cmInsertHyperlink, {nullptr, [](TCommandManager& M, const void*) {
                                      TDoc* Doc = M.GetCommandDoc();
                                      return Doc && (ShowHyperlinkDialog(*Doc, nullptr), true);
                                  }});
    Table.Add(cmHyperlinkEdit,
              {[](TCommandManager& M) {
                   TDoc* Doc = M.GetCommandDoc();
                   return Doc && Doc->GetFieldAtCaret(nullptr, ftHyperlink) != nullptr;
               },
               [](TCommandManager& M, const void*) {
                   // Looks up the document and the link again at execution, so it does not rely on
                   // what the first function found earlier.
                   TDoc* Doc = M.GetCommandDoc();
                   TField* Link = Doc ? Doc->GetFieldAtCaret(nullptr, ftHyperlink) : nullptr;
                   return Link && (ShowHyperlinkDialog(*Doc, Link), true);
               }});
}

} // namespace mv
