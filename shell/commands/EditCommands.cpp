// The edit and insert commands (3000-4499): special characters and breaks, deleting, the
// clipboard and the Didido Vori, dates, fields, files, find and replace, selecting, undo and
// redo, paragraph operations, case and keyboard-layout conversion, calculation and a few
// scrolling commands. Every change goes through TDoc::PerformOperation, one undoable
// operation per call.
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "document/ConvertText.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "document/Sections.h"
#include "document/Words.h"
#include "docwindow/Clipboard.h"
#include "docwindow/DididoVori.h"
#include "docwindow/FindReplaceForm.h"
#include "docwindow/Hooks.h"
#include "files/InsertFile.h"
#include "files/SaveSelection.h"
#include "foundation/ConstTables.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/SoundIds.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "layout/Page.h"
#include "platform/base/Encoding.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandHandlers.h"

namespace mv {

// File-local helpers in a namespace of their own: unity builds join several sources.
namespace edit_commands {

// Operation kinds the commands give the operations they group.
constexpr uint8_t OpKindPasteAllFormatting = 14;
// Also indexes OperationNames: Duplicate takes the name in its messages from this entry. It stamps
// the value on the paragraph mark it may have to type first.
constexpr uint8_t OpKindDuplicateText = 24;
// Used here only as an index into OperationNames, for the progress text of an insertion over
// several fragments.
constexpr uint8_t OpKindInsertSymbol = 16;

// The characters of 3000-3027 (typed-text codes; the last three are Unicode).
constexpr std::array<uint16_t, 28> SpecialChars = {
    13,  11,  12,  9,   169, 174, 153, 160, 16, 31,  133, 151,    150,    39,
    145, 146, 147, 148, 171, 187, 132, 147, 15, 167, 182, 0x2003, 0x2002, 0x2005};

// Shown by the four deleting methods before they change anything, so a refused deletion leaves
// text and selection as they were.
const char* const NoteEndMarkText =
    "Sorry, but deleting the last paragraph mark of a footnote/endnote is not allowed.\r"
    "To remove a whole footnote/endnote, you must delete the corresponding footnote/endnote "
    "reference mark in the document main text. The note itself will be removed automatically.";
// The "%s" here and in the next text is filled with the operation's name by WithOperationName.
const char* const NeedsSelectionText =
    "The \"%s\" operation can only be applied to a selection of text.\rMake a selection and "
    "try again.";
const char* const MultipleSelectionText =
    "Currently, a number of non-contiguous fragments are selected in this document. The "
    "\"%s\" operation cannot be applied to such a multiple selection.\r\rPlease, select a "
    "single fragment and try again.";
const char* const SelectionHasNoteEndText =
    "Sorry, but this action is not possible when the selection includes the last paragraph "
    "mark of a footnote/endnote.";
const char* const NotInNotesText = "Sorry, but this action is not possible in footnotes/endnotes.";
const char* const CopyErrorText = "Error copying data to the clipboard. This error might be caused "
                                  "by lack of system resources.";

std::string WithOperationName(const char* Pattern, std::string_view Name) {
    return FillPattern(Pattern, {std::string(Name)});
}

// The delimiter set of the word-character test: a character below 32 or one the word
// delimiter table marks is no word character.
bool IsDelimiterChar(uint8_t C) {
    // Codes below 32 are decided without the table, so a paragraph mark (13) or the 0 that CharAt
    // gives outside a paragraph counts as a delimiter whatever the table says.
    return C < 32 || (CharClassOf(C) & ccDelimiter) != 0;
}

// The character of paragraph Par at Char (0 outside the paragraph).
uint8_t CharAt(TDoc& D, int32_t ParIndex, int32_t Char) {
    // Both indexes are checked here, so callers may ask for a position at or behind the
    // paragraph's end and get 0 instead of reading past the buffer.
    if (ParIndex < 0 || ParIndex >= D.ParCount()) return 0;
    const TPar& P = D.Par(ParIndex);
    if (Char < 0 || Char >= P.CharCount()) return 0;
    return P.Chars.Data[Char];
}

// Whether every single-paragraph range of the selection holds word characters only. The
// ranges are examined from the last to the first; a non-word character ends the examination.
bool SelectionIsWordCharsOnly(TDoc& D) {
    // Ranges that span paragraphs are skipped below, so a selection made only of such ranges gives
    // true, and DeleteSelection then leaves efSmartDelete out.
    bool WordsOnly = true;
    for (int32_t i = D.Selection->Count() - 1; i >= 0; --i) {
        const TDocRange& R = *D.Selection->Ranges(i);
        if (R.From.Par != R.To.Par) continue;
        for (int32_t c = R.From.Char; c < R.To.Char; ++c)
            if (IsDelimiterChar(CharAt(D, R.From.Par, c))) return false;
    }
    return WordsOnly;
}

// The start of a single selection, else the caret.
TDocPos CommandPos(TDoc& D) {
    // With several fragments selected the caret decides, not the first fragment.
    return D.HasSingleSelection() ? D.Selection->First()->From : D.Caret;
}

bool InNoteStory(TDoc& D, int32_t ParIndex) {
    const uint8_t S = D.StoryOfPar(ParIndex);
    return S == stFootnotes || S == stEndnotes;
}

// Plays an event unless the sounds are muted for a compound command.
struct TEditSounds {
    // A counter and not a switch, so that nested muted steps end correctly: sounds come back only
    // when the outermost one is over.
    int Muted = 0;
    void Play(int32_t Event) const {
        if (Muted == 0) PlayEvent(Event);
    }
};

// Mutes the sound manager (and this executor's own sounds) for a nested step.
class TMutedSounds {
public:
    // Two mutes are needed: the counter silences what this executor plays through TEditSounds, the
    // sound manager is switched off for the rest. The destructor undoes both in reverse order,
    // also when the step leaves by an exception.
    explicit TMutedSounds(TEditSounds& Sounds) : FSounds(Sounds) {
        ++FSounds.Muted;
        DocWindowServices().Sounds->DisableSounds();
    }
    ~TMutedSounds() {
        DocWindowServices().Sounds->EnableSounds();
        --FSounds.Muted;
    }
    // A copy would run the destructor a second time and enable the sounds once too often.
    TMutedSounds(const TMutedSounds&) = delete;
    TMutedSounds& operator=(const TMutedSounds&) = delete;

private:
    // Refers to the executor's own member, so an instance must stay a local of one of its methods.
    TEditSounds& FSounds;
};

// The caret's line (from the located position): its first character and its end, the end
// excluding the paragraph's last character and a trailing column, line or page break.
void CaretLineBounds(TDoc& D, const TDocPos& At, int32_t& Start, int32_t& End, bool Trim) {
    // Works on a copy because locating fills in the line number, and the caller's position is
    // constant. Start and End are character offsets within the paragraph, not within the line.
    TDocPos Pos = At;
    TPar& P = D.Par(Pos.Par);
    Start = 0;
    End = P.CharCount();
    // Without a window there is no layout to ask. Unless the position already carries a valid line
    // number, the whole paragraph then counts as the line.
    if (D.Window()) DocLayout(D).LocatePosition(Pos, false);
    if (Pos.Line >= 0 && Pos.Line < P.LineCount()) {
        const TLine& L = *P.Lines[size_t(Pos.Line)];
        Start = L.FirstChar;
        End = L.FirstChar + L.CharCount;
    }
    if (!Trim) return;
    // Keeps the paragraph's last character out of the range. In a paragraph of 10 characters whose
    // last line starts at 6 and holds 4, End goes from 10 to 9.
    if (End >= P.CharCount()) End = P.CharCount() - 1;
    if (End > Start) {
        const uint8_t Last = CharAt(D, Pos.Par, End - 1);
        // Only one trailing break is taken off, and only when the line holds something, so End
        // cannot fall below Start here.
        if (Last == 6 || Last == 7 || Last == 8) --End;
    }
    // A paragraph without characters would otherwise leave End at -1; it becomes an empty range at
    // Start.
    End = std::max(End, Start);
}

// Carries out the edit and insert commands for whatever document the manager names at the time of
// the call. It keeps no document between calls; the mute counter in Sounds is its only state.
// Execute settles the commands that work without a document and hands the rest to Run, which picks
// the method.
class TEditCommands : public TCommandHandler {
public:
    bool Execute(TCommandManager& Manager, int32_t Command, const void* Param) override;
    bool IsEnabled(TCommandManager& Manager, int32_t Command) override;

private:
    // Returns true on every path: a command refused with a message, or an identifier without a
    // command, still counts as dealt with.
    bool Run(TCommandManager& Manager, TDoc& D, int32_t Command);
    void InsertSpecialChar(TDoc& D, int32_t Command);
    void InsertSectionBreak(TDoc& D, int32_t Command);
    void DeleteSelection(TDoc& D, bool Sound);
    void DeleteChar(TDoc& D, bool Backspace);
    void DeleteWord(TDoc& D, bool Next);
    void DeleteLinePart(TDoc& D, int32_t Command);
    void Copy(TCommandManager& Manager, TDoc& D, bool Html);
    void Cut(TDoc& D);
    void Duplicate(TDoc& D);
    void PasteAllFormatting(TCommandManager& Manager, TDoc& D);
    void InsertDateTime(TDoc& D, int32_t Command);
    void InsertFileCommand(TDoc& D);
    void SelectWord(TDoc& D);
    void SelectLine(TDoc& D);
    void SelectPage(TDoc& D);
    void SelectSection(TDoc& D);
    // Shows the message itself when it returns false, so callers just leave.
    bool SingleFragmentOnly(TDoc& D, std::string_view OperationName);
    void ScrollPages(TDoc& D, int Direction);
    void CenterHorizontally(TDoc& D);

    // Shared by all methods, so a TMutedSounds in one of them also silences the methods it calls.
    TEditSounds Sounds;
};

// Answers in two stages: the Didido Vori switches and its emptying are decided without a document,
// and everything after the null test may use D freely.
bool TEditCommands::IsEnabled(TCommandManager& Manager, int32_t Command) {
    TDoc* D = Manager.GetCommandDoc();
    switch (Command) {
    case cmDididoVoriCollectsClipboardData:
    case cmDididoVoriCollectsPlainText:
        return true;
    case cmEmptyDididoVori:
        return IsDididoVoriOn() && StandingDididoVori().HasContent();
    default:
        break;
    }
    // Without a document every remaining command is disabled.
    if (!D) return false;
    switch (Command) {
    case cmInsertPageBreak:
    case cmInsertColumnBreak:
    case cmInsertSectionBreakContinuous:
    case cmInsertSectionBreakNextPage:
    case cmInsertSectionBreakEvenPage:
    case cmInsertSectionBreakOddPage:
    case cmSelectCurrentPage:
    case cmSelectCurrentSection:
        // Breaks of this kind and the page and section selections are offered neither while a
        // header or footer is edited nor with the selection in notes.
        return !D->EditedHeaderFooter && !D->IsSelectionInNotes();
    case cmCopy:
    case cmCopyAsHtml:
    case cmCut:
        return D->HasSelection();
    case cmAppendToDididoVori:
    case cmCutToDididoVori:
        // The Didido Vori's own document is excluded, since its text would be appended to itself.
        return D->HasSelection() && !IsStandingDididoVoriDoc(*D);
    case cmPasteFromDididoVori:
        return IsDididoVoriOn() && !StandingDididoVori().IsEmpty() && !IsStandingDididoVoriDoc(*D);
    case cmPasteAllFormatting:
        // The command runs these two in turn, so it is offered only when both are. Asking the
        // manager lets their own handlers decide.
        return Manager.IsCommandEnabled(cmPasteParagraphFormat) &&
               Manager.IsCommandEnabled(cmPasteFontFormat);
    case cmSaveSelectionAs:
        return D->HasSelection() && !D->EditedHeaderFooter;
    case cmUndo:
    case cmUndoAll:
        return D->CanUndo();
    case cmRedo:
    case cmRedoAll:
        return D->CanRedo();
    // Enabled here does not mean the command will act: duplicating, joining, sorting and moving
    // make their further tests when they run and explain a refusal in a message.
    default:
        return true;
    }
}

// The document may be null up to the test below the switch, so a new command that uses D belongs
// in Run and not in this switch.
bool TEditCommands::Execute(TCommandManager& Manager, int32_t Command, const void* /*Param*/) {
    TDoc* D = Manager.GetCommandDoc();
    // The commands that need no document.
    switch (Command) {
    case cmDididoVoriCollectsClipboardData:
        Options.View.DididoVori = !Options.View.DididoVori;
        // The option has no document to redraw, so only the state of buttons and menus is asked to
        // follow it.
        MainServices().Refresh->RequestUpdateUI();
        return true;
    case cmDididoVoriCollectsPlainText:
        Options.Edit.DididoVoriCollectsPlainText = !Options.Edit.DididoVoriCollectsPlainText;
        MainServices().Refresh->RequestUpdateUI();
        return true;
    case cmEmptyDididoVori:
        if (IsDididoVoriOn()) StandingDididoVori().Clear();
        Sounds.Play(seEmptyVori);
        return true;
    default:
        break;
    }
    // A missing document is not an error: the command counts as handled and nothing happens.
    if (!D) return true;
    // Counted before the command runs, and for each command that gets here, also those that only
    // select or scroll.
    D->AddEditingTime();
    return Run(Manager, *D, Command);
}

// The three blocks of consecutive identifiers are taken first, because their methods compute with
// the distance from the block's first identifier. The switch handles the single commands.
bool TEditCommands::Run(TCommandManager& Manager, TDoc& D, int32_t Command) {
    // The bounds also protect the SpecialChars table, which InsertSpecialChar indexes without a
    // test of its own.
    if (Command >= cmInsertParagraphEndMark && Command <= cmInsertQuarterEmSpace) {
        InsertSpecialChar(D, Command);
        return true;
    }
    if (Command >= cmInsertSectionBreakContinuous && Command <= cmInsertSectionBreakOddPage) {
        InsertSectionBreak(D, Command);
        return true;
    }
    if (Command >= cmInsertDateFormatFirst && Command <= cmInsertDateFormatLast) {
        InsertDateTime(D, Command);
        return true;
    }
    switch (Command) {
    case cmDelete:
        if (D.HasSelection())
            DeleteSelection(D, true);
        else
            DeleteChar(D, false);
        return true;
    case cmDeleteBackspace:
        if (D.HasSelection())
            DeleteSelection(D, true);
        else
            DeleteChar(D, true);
        return true;
    case cmDeletePreviousWord:
    case cmDeleteNextWord:
        DeleteWord(D, Command == cmDeleteNextWord);
        return true;
    case cmDeleteCurrentLine:
    case cmDeleteToBeginningOfLine:
    case cmDeleteToEndOfLine:
        DeleteLinePart(D, Command);
        return true;
    case cmCopy:
    case cmCopyAsHtml:
        Copy(Manager, D, Command == cmCopyAsHtml);
        return true;
    case cmPaste:
        ClipboardManager().Paste(D, false);
        return true;
    case cmPasteAsEnvironment:
        ClipboardManager().Paste(D, true);
        return true;
    case cmCut:
        Cut(D);
        return true;
    case cmAppendToDididoVori:
        StandingDididoVori().AppendSelection(D);
        Sounds.Play(seAppendToVori);
        return true;
    case cmCutToDididoVori:
        // The text has to be collected before it is deleted; the other order would leave nothing
        // to append.
        StandingDididoVori().AppendSelection(D);
        {
            // Silences the delete sound inside DeleteSelection, so that only the cut sound below
            // is heard.
            TMutedSounds Muted(Sounds);
            DeleteSelection(D, true);
        }
        // DeleteSelection may refuse, for a note's end mark, and then the selection is still
        // there. The test keeps the cut sound from announcing a deletion that did not happen.
        if (!D.HasSelection()) Sounds.Play(seCutToVori);
        return true;
    case cmPasteFromDididoVori:
        D.PerformOperation(opPasteDididoVori, {});
        Sounds.Play(sePasteFromVori);
        return true;
    case cmDuplicateSelection:
        Duplicate(D);
        return true;
    case cmCopyAllFormatting:
        // Both go through the manager, not through this class, so each half runs in whatever
        // handler its identifier belongs to.
        Manager.Execute(cmCopyParagraphFormat);
        Manager.Execute(cmCopyFontFormat);
        return true;
    case cmPasteAllFormatting:
        PasteAllFormatting(Manager, D);
        return true;
    case cmInsertCurrentDate:
    case cmInsertCurrentTime:
        InsertDateTime(D, Command);
        return true;
    case cmInsertPageNumber:
    case cmInsertNumberOfPages:
        D.PerformOperation(
            opInsertField,
            {uint8_t(Command == cmInsertPageNumber ? ftPage : ftNumPages), std::string()});
        return true;
    case cmInsertPicture: {
        const std::string NoFolder;
        // The parameter is the address of a local string, so it is valid only until this call
        // returns.
        Manager.ExecuteWithParam(cmInsertPictures, &NoFolder);
        return true;
    }
    case cmClipartGallery: {
        std::string Folder;
        // Without a clip library folder the string stays empty. Otherwise its "Images" subfolder
        // is used and created on demand.
        if (!Options.ClipLib.Folder.empty()) {
            std::filesystem::path P = std::filesystem::path(Options.ClipLib.Folder) / "Images";
            std::error_code Ec;
            // The overload with an error code does not throw on a file system failure. The failure
            // is not reported, and the path is passed on all the same.
            std::filesystem::create_directories(P, Ec);
            Folder = P.string();
        }
        Manager.ExecuteWithParam(cmInsertPictures, &Folder);
        return true;
    }
    case cmInsertFile:
        InsertFileCommand(D);
        return true;
    case cmFind:
    case cmReplace:
        // The argument is 0 for Find and 1 for Replace; both share one window.
        ShowFindReplace(Command == cmFind ? 0 : 1);
        return true;
    case cmFindNext:
    case cmReplaceNext:
    case cmRedoLastFindReplaceOperation:
    case cmReplaceAll:
    case cmContinueReplaceAll:
        // Passes the distance from cmFindNext, which itself gives 0. Renumbering these identifiers
        // would change what RepeatFindReplace is told to do.
        RepeatFindReplace(Command - cmFindNext);
        return true;
    case cmSaveSelectionAs:
        SaveSelectionAs(D);
        return true;
    case cmSavePictureAs:
        SavePictures(D);
        return true;
    case cmToggleInsertOverwrite:
        // Flips the mode held by the main window's services, so it applies to the program and not
        // just to D.
        MainServices().Modes->SetOverwriteMode(!MainServices().Modes->OverwriteMode());
        MainServices().Refresh->UpdateUI();
        Sounds.Play(seInsertMode);
        return true;
    case cmSelectAll:
        D.SelectAll();
        return true;
    case cmSelectCurrentWord:
        SelectWord(D);
        return true;
    case cmSelectCurrentLine:
        SelectLine(D);
        return true;
    case cmSelectCurrentSentence: {
        TDocRange R;
        D.GetSentenceRange(CommandPos(D), R);
        // An empty sentence range leaves the present selection alone.
        if (!IsRangeEmpty(R)) D.SetSelection(R.From.Par, R.From.Char, R.To.Par, R.To.Char, 0);
        return true;
    }
    case cmSelectCurrentParagraph: {
        // Goes by the caret even when a selection starts elsewhere. The range ends at CharCount
        // and so includes the paragraph's last character.
        const int32_t P = D.Caret.Par;
        D.SetSelection(P, 0, P, D.Par(P).CharCount(), 0);
        return true;
    }
    case cmSelectCurrentPage:
        SelectPage(D);
        return true;
    case cmSelectCurrentSection:
        SelectSection(D);
        return true;
    case cmGoToLastModification:
        D.GoToLastEdit();
        return true;
    case cmUndo:
        D.Undo();
        Sounds.Play(seUndo);
        return true;
    case cmRedo:
        D.Redo();
        Sounds.Play(seRedo);
        return true;
    case cmUndoAll:
        D.UndoAll();
        Sounds.Play(seUndo);
        return true;
    case cmRedoAll:
        D.RedoAll();
        Sounds.Play(seRedo);
        return true;
    case cmJoinParagraphs: {
        if (!SingleFragmentOnly(D, "join paragraphs")) return true;
        // A copy, because JoinAdjacentRanges changes the fragment it is given and the document's
        // own selection must stay as it is.
        TCompoundFragment F(*D.GetSelectionFragment());
        D.JoinAdjacentRanges(F);
        TDocRange R;
        F.GetSpan(R);
        // Only the paragraph indexes are passed, so a selection that begins or ends inside a
        // paragraph takes in that whole paragraph.
        D.PerformOperation(opJoinParagraphs, {R.From.Par, R.To.Par});
        return true;
    }
    case cmSplitParagraphs: {
        if (!SingleFragmentOnly(D, "split paragraphs")) return true;
        TDocRange R;
        D.GetSelectionFragment()->GetSpan(R);
        D.PerformOperation(opSplitParagraphs, {R.From.Par, R.To.Par});
        return true;
    }
    case cmSortParagraphsAscending:
    case cmSortParagraphsDescending: {
        if (!SingleFragmentOnly(D, "sort paragraphs")) return true;
        TDocRange R;
        D.GetSelectionFragment()->GetSpan(R);
        // Without a selection the caret's paragraph decides whether the sort would touch a note.
        if (InNoteStory(D, D.HasSelection() ? R.From.Par : D.Caret.Par)) {
            ShowInfoMsg(NotInNotesText);
            return true;
        }
        D.PerformOperation(
            opSortParagraphs,
            {R.From.Par, R.To.Par, uint8_t(Command == cmSortParagraphsDescending ? 1 : 0)});
        return true;
    }
    case cmMoveParagraphsUp:
    case cmMoveParagraphsDown:
        if (!SingleFragmentOnly(D, "move paragraphs")) return true;
        if (D.IsSelectionInNotes()) {
            ShowInfoMsg(NotInNotesText);
            return true;
        }
        // The argument is the direction: -1 moves the paragraphs up, 1 down.
        D.PerformOperation(opMoveParagraphs, {int32_t(Command == cmMoveParagraphsUp ? -1 : 1)});
        return true;
    case cmConvertToNextKeyboardLayout: {
        TLayoutChoice Choice; // from the current layout, without asking
        // The layout choice travels as the last argument, wrapped in std::any. The case
        // conversions below use the same operation without it.
        D.PerformOperation(opConvertText,
                           {std::monostate{}, std::monostate{}, uint8_t(cmKeyboardLayout),
                            uint16_t(efSelectResult), std::any(Choice)});
        return true;
    }
    case cmUppercase:
    case cmLowercase:
    case cmInvertCapitals:
    case cmChangeTextCaseSentences:
    case cmChangeTextCaseHeadings: {
        // Mind the spelling: cmUppercase and cmLowercase are command identifiers, while
        // cmUpperCase and cmLowerCase are modes of the conversion. Mixing them up still compiles,
        // as both are plain numbers here.
        const uint8_t Mode = Command == cmUppercase                 ? cmUpperCase
                             : Command == cmLowercase               ? cmLowerCase
                             : Command == cmInvertCapitals          ? cmInvertCase
                             : Command == cmChangeTextCaseSentences ? cmSentenceCase
                                                                    : cmHeadingCase;
        D.PerformOperation(opConvertText,
                           {std::monostate{}, std::monostate{}, Mode, uint16_t(efSelectResult)});
        return true;
    }
    case cmCalculate:
        D.CalculateExpression();
        return true;
    case cmCenterDocumentHorizontally:
        CenterHorizontally(D);
        return true;
    case cmGoToPreviousPage:
    case cmGoToNextPage:
        ScrollPages(D, Command == cmGoToPreviousPage ? -1 : 1);
        return true;
    default:
        // An identifier of the range without a command does nothing.
        return true;
    }
}

// ---- Characters and breaks ------------------------------------------------------------------

void TEditCommands::InsertSpecialChar(TDoc& D, int32_t Command) {
    // The table is in identifier order: the paragraph end mark has index 0 and gives 13, the last
    // three identifiers give codes above 0xFF. A new character needs its place in the table and in
    // the identifier range together.
    const uint16_t Code = SpecialChars[size_t(Command - cmInsertParagraphEndMark)];
    // These four commands count as breaks. That decides three things below: the scroll flag while
    // typing, the break key sound and the position autocorrection looks at.
    const bool Break = Command == cmInsertParagraphEndMark || Command == cmInsertLineBreak ||
                       Command == cmInsertPageBreak || Command == cmInsertColumnBreak;
    TMemory Text;
    uint16_t Flags = 0;
    // Taken before anything is typed; the list test and the autocorrection after a break both need
    // the place where the text went in.
    const TDocPos At = CommandPos(D);
    // A page or column break in the middle of a paragraph first ends that paragraph: at character
    // 5 the text becomes 13 followed by the break code, at character 0 the break code alone. With
    // several fragments selected no mark is added, since this one position says nothing about the
    // others.
    if ((Command == cmInsertPageBreak || Command == cmInsertColumnBreak) &&
        (D.HasSingleSelection() || !D.HasSelection()) && At.Char > 0)
        Text.AppendByte(13);
    if (Code > 0xFF) {
        // The wide text holds 16-bit units throughout.
        TMemory Wide;
        // Bytes gathered so far are widened one by one, so 13 becomes 0x000D. A buffer mixing
        // bytes and words would be misread under efUnicodeText.
        for (int32_t i = 0; i < Text.Size; ++i)
            Wide.AppendWord(Text.Data[i]);
        Wide.AppendWord(Code);
        Text.Assign(Wide);
        Flags |= efUnicodeText;
    } else {
        Text.AppendByte(uint8_t(Code));
    }
    // Several fragments are served one by one only when typing replaces the selection. With that
    // option off the text is typed once, in the branch for a single place.
    const bool MultiFragment = D.Selection->Count() > 1 && Options.Edit.ReplaceSel;

    // Enter in a list item: the list's character format continues in the new paragraph.
    bool ListPar = false;
    int32_t ListStyle = 0;
    TCharFormat ListFormat{};
    // Style and format must be read now, because typing the mark changes the paragraph and moves
    // the caret.
    if (Command == cmInsertParagraphEndMark && At.Par >= 0 && At.Par < D.ParCount() &&
        D.Par(At.Par).ParFormat.HasList()) {
        ListPar = true;
        ListStyle = D.Par(At.Par).ParFormat.Style;
        D.GetCharFormatAt(At, ListFormat);
    }

    if (MultiFragment) {
        // Every fragment takes the character, from the last to the first (the earlier ones
        // keep their positions); one undo takes all of them back and gives the fragments back.
        const TCompoundFragment Saved(*D.Selection);
        // Saved has to be a copy: the loop replaces the document's selection on every pass and
        // would otherwise lose the fragments still to come.
        const int32_t Count = Saved.Count();
        const std::string Name(OperationNames[OpKindInsertSymbol]);
        MainServices().Progress->BeginProgress(Count, FillPattern("Performing %s ...", {Name}));
        // The first operation recorded belongs to the last fragment and heads the undo group. With
        // three fragments, passes 2, 1 and 0 record in that order; the operations of 1 and 0 are
        // tied to their predecessor, that of pass 2 is not.
        TOperation* First = nullptr;
        for (int32_t i = Count - 1; i >= 0; --i) {
            const TDocRange& R = *Saved.Ranges(i);
            D.SetSelection(R.From.Par, R.From.Char, R.To.Par, R.To.Char, 0);
            TFlagScope Flags45(D, dfKeepTypingFont);
            if (Break) Flags45.On(dfTypingScroll);
            // Only a recorded operation may be marked. After an unrecorded one LastOperation would
            // give an older entry, and that would be tied into this group.
            if (D.PerformOperation(opTypeFormattedText, {&Text, Flags}).Recorded()) {
                TOperation* Op = D.LastOperation();
                if (!First)
                    First = Op;
                else
                    Op->UndoWithPrevious = 1;
            }
            MainServices().Progress->SetProgress(Count - i);
        }
        MainServices().Progress->EndProgress();
        // Each pass made its own one-fragment selection before typing, so the operation at the
        // head of the group, undone last, is given the full set of fragments to restore.
        if (First) First->SelBefore.Assign(Saved);
    } else {
        TFlagScope Flags45(D, dfKeepTypingFont);
        if (Break) Flags45.On(dfTypingScroll);
        D.PerformOperation(opTypeFormattedText, {&Text, Flags});
    }

    // The format is carried over only if the paragraph the caret now stands in still has the list
    // paragraph's style.
    if (ListPar && D.Caret.Par < D.ParCount() && D.Par(D.Caret.Par).ParFormat.Style == ListStyle) {
        const bool Old = Options.Edit.FmtWithoutSel;
        // The option would affect formatting that has no selection, so it is off for this one
        // operation and put back right after it.
        Options.Edit.FmtWithoutSel = false;
        D.PerformOperation(opFormatFont,
                           {std::monostate{}, std::monostate{}, ListFormat, uint8_t(0)});
        Options.Edit.FmtWithoutSel = Old;
    }

    if (Break && !MultiFragment && DocWindowServices().Sounds->KeystrokeSoundEnabled())
        Sounds.Play(seBreakKey);

    // Runs after the typing operation, so a correction is an operation of its own. It is skipped
    // for several fragments, where no single place could be examined.
    if (Options.Autocorrect.AsYouType && !MultiFragment && Command != cmInsertOptionalHyphen &&
        IsOperationAvailable(opAutoCorrectTyping)) {
        // The operation takes a single byte. A code that does not fit, such as 0x2003, is
        // presented as a space.
        const uint8_t Ch = Code < 0x100 ? uint8_t(Code) : uint8_t(' ');
        // After a break the rules look at the text before it, where it went in.
        const TDocPos Where = Break ? At : D.Caret;
        // The correction sound plays only when a rule really changed something that was recorded.
        if (D.PerformOperation(opAutoCorrectTyping, {Ch, Where}).Recorded()) {
            Sounds.Play(seAutoCorrect);
            DocWindowServices().Sounds->SetNoInterrupt(true);
        }
    }
}

// A section break is typed as three bytes: 12, 0 and the distance from the continuous break's
// identifier. A continuous break gives 12, 0, 0. The kinds are therefore tied to the order of the
// command identifiers.
void TEditCommands::InsertSectionBreak(TDoc& D, int32_t Command) {
    TMemory Text;
    Text.AppendByte(12);
    Text.AppendByte(0);
    Text.AppendByte(uint8_t(Command - cmInsertSectionBreakContinuous));
    {
        TFlagScope Flags(D, {dfKeepTypingFont, dfTypingScroll});
        D.PerformOperation(opTypeFormattedText, {&Text, uint16_t(0)});
    }
    if (DocWindowServices().Sounds->KeystrokeSoundEnabled()) Sounds.Play(seBreakKey);
}

// ---- Deleting ---------------------------------------------------------------------------------

void TEditCommands::DeleteSelection(TDoc& D, bool Sound) {
    // A refusal leaves the selection standing. Cut and the cut to the Didido Vori recognise it by
    // that, since this method returns nothing.
    if (D.SelectionHasNoteEndMark()) {
        ShowInfoMsg(NoteEndMarkText);
        return;
    }
    TDocRange Story;
    D.GetCurrentStoryRange(Story);
    // A selection that reaches the story's bounds or goes beyond them counts as the whole story.
    // Several fragments never do, even if together they cover it.
    const bool WholeStory = D.HasSingleSelection() &&
                            ComparePos(D.Selection->First()->From, Story.From) <= 0 &&
                            ComparePos(D.Selection->First()->To, Story.To) >= 0;
    // Only the body text stands for the bank; deleting a whole story of another kind in that
    // document takes the ordinary way below.
    if (WholeStory && IsStandingDididoVoriDoc(D) && D.StoryOfPar(Story.From.Par) == stBody) {
        // Deleting the whole bank empties it.
        TMutedSounds Muted(Sounds);
        StandingDididoVori().Clear();
        return;
    }
    uint16_t Flags = efTakeLastPar;
    // Smart deletion is asked for only when a delimiter is among the selected characters. Part of
    // a word, or a word without the space beside it, is deleted exactly as selected.
    if (Options.Edit.WiseCutPaste && !SelectionIsWordCharsOnly(D)) Flags |= efSmartDelete;
    {
        TFlagScope Whole(D);
        // Tells the operation that nothing of the story remains. DeleteChar raises the same flag
        // when it removes a story's last character.
        if (WholeStory) Whole.On(dfStoryEmptied);
        D.PerformOperation(opDeleteText, {D.Selection.get(), D.Caret, D.Caret, Flags});
    }
    if (Sound) Sounds.Play(seDelete);
}

// Turns the key into a one-character range, From to To, and deletes that. Delete moves To one
// character on, Backspace moves From one back.
void TEditCommands::DeleteChar(TDoc& D, bool Backspace) {
    TDocPos From = D.Caret, To = D.Caret;
    if (Backspace) {
        const int32_t StoryStart = D.StoryFirstPar(D.StoryOfPar(D.Caret.Par));
        if (D.Caret.Char > 0) {
            --From.Char;
        } else {
            // Backspace stops at the first paragraph of the caret's own story, so a note or header
            // never merges with the story stored before it.
            if (D.Caret.Par <= StoryStart) return; // the story's start
            From.Par = D.Caret.Par - 1;
            // At a paragraph's start the previous paragraph's last character is the one to go,
            // which joins the two. If that paragraph has 8 characters, From becomes character 7 of
            // it and To stays at character 0 of the caret's.
            From.Char = std::max(0, D.Par(From.Par).CharCount() - 1);
            From.Line = 0;
        }
    } else {
        ++To.Char;
    }
    // From is the character about to disappear in both directions, so one test serves both keys.
    if (D.IsAtNoteEnd(From)) {
        ShowInfoMsg(NoteEndMarkText);
        return;
    }
    // Read before the deletion; afterwards another character stands at this place.
    const uint8_t Deleted = CharAt(D, From.Par, From.Char);
    const bool WordChar = !IsDelimiterChar(Deleted);
    TPerformResult Result;
    {
        TFlagScope Whole(D);
        TDocRange Story;
        D.GetCurrentStoryRange(Story);
        // A story of one paragraph with at most one character is empty after this deletion.
        if (Story.From.Par == Story.To.Par && D.Par(Story.From.Par).CharCount() <= 1)
            Whole.On(dfStoryEmptied);
        Result = D.PerformOperation(
            opDeleteText,
            {std::monostate{}, From, To, uint16_t(Backspace ? efListCarryOver : efTakeLastPar)});
    }
    if (Result.Recorded()) {
        if (TOperation* Op = D.LastOperation()) {
            // Marks the operation for undo grouping, with the kind of character it removed. A
            // space or code 12 is a separator and anything above 32 a word character, while other
            // control codes such as 13 set neither mark.
            Op->GroupCategory = 1;
            if (Deleted == 32 || Deleted == 12)
                Op->TypedSeparator = 1;
            else if (Deleted > 32)
                Op->TypedWordChar = 1;
        }
    }
    // Only the loss of a word character alters the word at the caret, so other deletions do not
    // bother the proofing service.
    if (WordChar && Result.Changed()) ProofingServices().TrackWordAtCaret(D, true);
    Sounds.Play(seDelete);
}

void TEditCommands::DeleteWord(TDoc& D, bool Next) {
    const TDocPos At = CommandPos(D);
    TDocPos Other;
    if (Next)
        D.WordRight(At, Other);
    else
        D.WordLeft(At, Other);
    // Both positions are equal when there is nowhere to go, as at the end of the text. Nothing is
    // deleted and no sound is played.
    if (ComparePos(At, Other) == 0) return;
    TDocRange R;
    // The operation needs From before To. With the position at 4, a next word ending at 9 gives 4
    // to 9, and a previous word starting at 0 gives 0 to 4.
    R.From = Next ? At : Other;
    R.To = Next ? Other : At;
    if (D.RangeHasNoteEndMark(R)) {
        ShowInfoMsg(NoteEndMarkText);
        return;
    }
    // The selection is dropped only after the note test, so a refusal keeps it. The deletion works
    // on the explicit range instead.
    D.ClearSelection(0);
    uint16_t Flags = Options.Edit.WiseCutPaste ? efAdjustSpaces : 0;
    // Only the forward deletion may take a last paragraph mark along, as with Delete and Backspace
    // in DeleteChar.
    if (Next) Flags |= efTakeLastPar;
    D.PerformOperation(opDeleteText, {std::monostate{}, R.From, R.To, Flags});
    Sounds.Play(seDelete);
}

void TEditCommands::DeleteLinePart(TDoc& D, int32_t Command) {
    const TDocPos At = CommandPos(D);
    int32_t Start = 0, End = 0;
    // The trimmed bounds keep the paragraph mark and a trailing break out of every variant, so no
    // lines or paragraphs are joined.
    CaretLineBounds(D, At, Start, End, true);
    TDocRange R;
    // For a line from 20 to 40 and a position at 30, the whole line gives 20 to 40, the part
    // before gives 20 to 30 and the part after 30 to 40. The clamping makes a position behind the
    // trimmed end give an empty range instead of a reversed one.
    if (Command == cmDeleteCurrentLine)
        MakeRange(At.Par, Start, At.Par, End, R);
    else if (Command == cmDeleteToBeginningOfLine)
        MakeRange(At.Par, Start, At.Par, std::clamp(At.Char, Start, End), R);
    else
        MakeRange(At.Par, std::clamp(At.Char, Start, End), At.Par, End, R);
    if (IsRangeEmpty(R)) return;
    if (D.RangeHasNoteEndMark(R)) {
        ShowInfoMsg(NoteEndMarkText);
        return;
    }
    uint16_t Flags = efTakeLastPar;
    if (Options.Edit.WiseCutPaste) Flags |= efAdjustSpaces;
    D.ClearSelection(0);
    D.PerformOperation(opDeleteText, {std::monostate{}, R.From, R.To, Flags});
    // The caret goes to where the removed text began. Deleting to the line's end starts at the
    // command's position, so no extra move is made for it.
    if (Command != cmDeleteToEndOfLine) D.SetCaretAt(R.From.Par, R.From.Char, 0, 4);
    Sounds.Play(seDelete);
}

// ---- Clipboard -------------------------------------------------------------------------------

void TEditCommands::Copy(TCommandManager& Manager, TDoc& D, bool Html) {
    TClipboardManager& Clipboard = ClipboardManager();
    {
        // The flag is cleared when the copy ends, also after a failure.
        TStateFlagScope AsHtml(Manager, TCommandStateFlags::CopyAsHtml, Html);
        bool Copied = false;
        // Remembers a successful opening apart from the copy's result: the clipboard must be
        // closed after a failed or throwing copy, but not if it was never opened.
        bool Opened = false;
        try {
            Opened = Clipboard.Open(10000);
            Copied = Opened && Clipboard.Copy(D, Html);
        } catch (const std::exception&) {
            Copied = false;
        }
        if (Opened) Clipboard.Close();
        if (!Copied)
            ShowErrorMsg(CopyErrorText);
        else if (!Options.View.DididoVori)
            Sounds.Play(seCopy);
    }
    // Cleared explicitly as well, before the refresh, so that the interface is never updated with
    // the HTML state still on.
    Manager.SetStateFlag(TCommandStateFlags::CopyAsHtml, false);
    MainServices().Refresh->UpdateUI();
}

void TEditCommands::Cut(TDoc& D) {
    TClipboardManager& Clipboard = ClipboardManager();
    bool Copied = false;
    bool Opened = false;
    try {
        // The same open, copy and close sequence as in Copy, always with HTML off.
        Opened = Clipboard.Open(10000);
        Copied = Opened && Clipboard.Copy(D, false);
    } catch (const std::exception&) {
        Copied = false;
    }
    if (Opened) Clipboard.Close();
    // Nothing is deleted that did not reach the clipboard.
    if (!Copied) {
        ShowErrorMsg(CopyErrorText);
        return;
    }
    // The delete sound is left out because the cut has its own.
    DeleteSelection(D, false);
    // A selection still present means the deletion was refused; the text is on the clipboard then,
    // but it was not cut.
    if (!D.HasSelection()) Sounds.Play(seCut);
}

// ---- Duplicating and formatting -------------------------------------------------------------

bool TEditCommands::SingleFragmentOnly(TDoc& D, std::string_view OperationName) {
    // No selection at all passes as well, so a command that cannot do without one has to test that
    // first, as Duplicate does. Several ranges that touch one another also pass, which is why
    // callers join them afterwards.
    if (D.HasSelection() && !D.IsSelectionContiguous()) {
        ShowInfoMsg(WithOperationName(MultipleSelectionText, OperationName));
        return false;
    }
    return true;
}

// The copy is inserted behind the selection by one operation, except at the end of a story, where
// a paragraph mark has to be typed first. The two operations are then tied together for undo.
void TEditCommands::Duplicate(TDoc& D) {
    if (!D.HasSelection()) {
        ShowInfoMsg(WithOperationName(NeedsSelectionText, OperationNames[OpKindDuplicateText]));
        return;
    }
    if (!SingleFragmentOnly(D, OperationNames[OpKindDuplicateText])) return;
    if (D.SelectionHasNoteEndMark()) {
        ShowInfoMsg(SelectionHasNoteEndText);
        return;
    }
    TCompoundFragment F(*D.Selection);
    D.JoinAdjacentRanges(F);
    TDocRange R;
    F.GetSpan(R);
    uint16_t Flags = efSelectResult;
    // Spaces are adjusted only for a single selection that begins and ends at word bounds; a
    // copied piece of a word must join its surroundings unchanged.
    if (Options.Edit.WiseCutPaste && D.HasSingleSelection() && D.AreRangesAtWordBounds(F))
        Flags |= efAdjustSpaces;

    // In a last paragraph of 6 characters, an end at 5, before the mark, or at 6, behind it,
    // counts as the story's end.
    const int32_t EndParLen = D.Par(R.To.Par).CharCount();
    const bool StoryEnd =
        R.To.Par == D.StoryLastPar(D.StoryOfPar(R.To.Par)) && R.To.Char >= EndParLen - 1;
    // Stays null unless the extra paragraph mark was typed and recorded.
    TOperation* Leading = nullptr;
    TDocPos Target = R.To;
    if (StoryEnd) {
        // The copy goes into a paragraph of its own after the story's last one.
        R.To.Char = EndParLen - 1;
        // Caret before the final mark, with the selection gone: the mark typed next adds a
        // paragraph and does not replace the selected text.
        D.SetCaretAt(R.To.Par, R.To.Char, 0, 4);
        TMemory Text;
        Text.AppendByte(13);
        // The typed mark is relabelled as part of the duplication and gets the original range as
        // its earlier selection. It is undone last, so that range is what undo leaves selected.
        if (D.PerformOperation(opTypeFormattedText, {&Text, uint16_t(0)}).Recorded()) {
            Leading = D.LastOperation();
            Leading->Kind = OpKindDuplicateText;
            Leading->SelBefore.SetRange(R);
        }
        MakePos(R.To.Par + 1, 0, Target);
    } else if (R.To.Char >= EndParLen && R.To.Par + 1 < D.ParCount()) {
        // The selection includes its paragraph's mark, so the copy starts at the next paragraph's
        // beginning and not behind the mark in the same one.
        MakePos(R.To.Par + 1, 0, Target);
    }
    const TPerformResult Done =
        D.PerformOperation(opDuplicateText, {std::monostate{}, R.From, R.To, Target, Flags});
    // The second test guards against tying the mark's operation to whatever preceded the command.
    if (Leading && Done.Recorded())
        if (TOperation* Op = D.LastOperation(); Op && Op != Leading) Op->UndoWithPrevious = 1;
}

void TEditCommands::PasteAllFormatting(TCommandManager& Manager, TDoc& D) {
    // Marks the end of the undo list before the two commands run. If it is 4 and they record two
    // operations, the entries 5 and 6 are relabelled and only 6 is tied to its predecessor. If
    // they record nothing, the loop does not run.
    const int32_t Before = D.UndoIndex;
    Manager.Execute(cmPasteParagraphFormat);
    Manager.Execute(cmPasteFontFormat);
    // The operations the two commands recorded form one group.
    for (int32_t i = std::max(0, Before + 1); i <= D.UndoIndex; ++i) {
        TOperation& Op = *D.UndoList[size_t(i)];
        Op.Kind = OpKindPasteAllFormatting;
        if (i > Before + 1) Op.UndoWithPrevious = 1;
    }
}

// ---- Dates and times -------------------------------------------------------------------------

// The case options of date and time insertion (1 upper, 2 lower, 3 first letter capitalised,
// 4 every word capitalised).
WideString ApplyDateCase(const WideString& Text, int Case, uint32_t Lang) {
    // A case outside 1 to 4, such as 0, returns the text unchanged. The language is passed on
    // because upper and lower case differ between languages.
    switch (Case) {
    case 1:
        return platform::WideUpperCase(Text, Lang);
    case 2:
        return platform::WideLowerCase(Text, Lang);
    case 3: {
        WideString W = Text;
        // Only the first character is touched; capitals further on stay, unlike in case 4.
        if (!W.empty()) W.replace(0, 1, platform::WideUpperCase(W.substr(0, 1), Lang));
        return W;
    }
    case 4: {
        // Everything is made lower case first, so "MONDAY" comes out as "Monday" and not with its
        // other capitals left.
        WideString W = platform::WideLowerCase(Text, Lang);
        bool InWord = false;
        for (size_t i = 0; i < W.size(); ++i) {
            const char16_t C = W[i];
            const bool Word = C >= 128 || !IsDelimiterChar(uint8_t(C));
            // Only the step from a delimiter to a word character starts a word, so one letter of
            // each word is raised.
            if (Word && !InWord) W.replace(i, 1, platform::WideUpperCase(W.substr(i, 1), Lang));
            InWord = Word;
        }
        return W;
    }
    default:
        return Text;
    }
}

// Indexed by the same case numbers as ApplyDateCase. Entry 0 only keeps the numbers aligned, as no
// switch is written for it.
const char* const FieldCaseSwitches[] = {"", "Upper", "Lower", "FirstCap", "Caps"};

void TEditCommands::InsertDateTime(TDoc& D, int32_t Command) {
    const uint32_t Lang = uint32_t(D.GetCurrentLanguage());
    const TLangDateTimeFormatInfo& Info = DateTimeFormats().GetLangInfo(Lang);
    // The two plain commands use the default pictures of the caret's language; the numbered ones
    // pick a picture by their distance from the first format identifier. Whether that picture
    // exists is tested in InsertDateTimeFormat, and the sound plays only if it does.
    const int32_t Index = Command == cmInsertCurrentDate   ? Info.DefDateFmt
                          : Command == cmInsertCurrentTime ? Info.DefTimeFmt
                                                           : Command - cmInsertDateFormatFirst;
    if (InsertDateTimeFormat(D, Lang, Index)) Sounds.Play(seDateTime);
}

// ---- Files -----------------------------------------------------------------------------------

void TEditCommands::InsertFileCommand(TDoc& D) {
    TPrompts::TOpenDocsDialog Dialog;
    // A cancelled dialog and one without files both end the command before the document is
    // touched.
    if (!MainServices().Prompts->OpenDocumentsDialog(Dialog) || Dialog.Files.empty()) return;
    // Every chosen file goes in at the caret, read in the dialog's format; over several
    // replaced fragments only the first file, which takes the place of every fragment.
    const size_t Count =
        D.Selection->Count() > 1 && Options.Edit.ReplaceSel ? size_t(1) : Dialog.Files.size();
    // The dialog counts its filters from 1 and InsertFile its formats from 0, so filter 3 is
    // passed as 2. Without a filter index the fixed value 7 is passed.
    for (size_t i = 0; i < Count; ++i)
        InsertFile(D, Dialog.Files[i], Dialog.FilterIndex > 0 ? Dialog.FilterIndex - 1 : 7);
    GetDocDispatcher().ForgetPreviewed();
    MainServices().Refresh->UpdateDocCaptions();
}

// ---- Selecting -------------------------------------------------------------------------------

void TEditCommands::SelectWord(TDoc& D) {
    TDocPos At = CommandPos(D);
    // At the paragraph's last character there is no word, so the one before it is looked at: in a
    // paragraph of 5 characters position 4 becomes 3. An empty paragraph stays at 0.
    if (At.Char > 0 && At.Char >= D.Par(At.Par).CharCount() - 1) --At.Char;
    TDocSpan Span;
    D.GetWordAt(At, Span);
    TDocRange R;
    // Where no word is found, the single character at the position is selected instead.
    if (Span.Count > 0)
        PosLenToRange(Span, R);
    else
        PosLenToRange(At, 1, R);
    D.SetSelection(R.From.Par, R.From.Char, R.To.Par, R.To.Char, 0);
    // Anchor and caret go to the word's start; the word stays selected.
    D.CollapseSelectionToStart();
}

void TEditCommands::SelectLine(TDoc& D) {
    const TDocPos At = CommandPos(D);
    int32_t Start = 0, End = 0;
    // Untrimmed, unlike in DeleteLinePart: the selected line includes its break or the paragraph
    // mark.
    CaretLineBounds(D, At, Start, End, false);
    D.SetSelection(At.Par, Start, At.Par, End, 0);
}

void TEditCommands::SelectPage(TDoc& D) {
    TDocPos At = D.Caret;
    TDocLayout& L = DocLayout(D);
    // The position is located before its page is asked for. The copy in At keeps the document's
    // caret unchanged.
    L.LocatePosition(At, false);
    const int32_t Page = L.PageOfPos(At.Par, At.Char);
    // A caret on no known page leaves the selection as it is, and so does a page whose body has no
    // usable lines.
    if (Page < 0 || Page >= L.PageCount()) return;
    const std::vector<TLine*>& Lines = L.Pages[size_t(Page)]->BodyLines;
    if (Lines.empty() || !Lines.front()->Par || !Lines.back()->Par) return;
    const TLine& First = *Lines.front();
    const TLine& Last = *Lines.back();
    // From the first character of the page's first body line to the end of its last one. The page
    // may begin or end inside a paragraph.
    D.SetSelection(First.Par->Index, First.FirstChar, Last.Par->Index,
                   Last.FirstChar + Last.CharCount, 0);
}

void TEditCommands::SelectSection(TDoc& D) {
    // The bounds read below can be out of date after edits, so they are renewed first.
    D.UpdateSectionBounds();
    TSection* S = D.SectionOfPar(D.Caret.Par);
    if (!S) return;
    // Limits the section's end to the existing paragraphs, since D.Par is called with it next.
    const int32_t Last = std::min(S->LastPar, D.ParCount() - 1);
    D.SetSelection(S->FirstPar, 0, Last, D.Par(Last).CharCount(), 0);
}

// ---- Scrolling -------------------------------------------------------------------------------

void TEditCommands::ScrollPages(TDoc& D, int Direction) {
    TDocLayout& L = DocLayout(D);
    TMaxPageMetrics M;
    L.GetMaxPageMetrics(M);
    TPoint Pt = L.ScrollPos;
    // The step is the largest page height at the present zoom plus 10, the same for all pages.
    // With a height of 900 the view moves by 910, up for -1 and down for 1.
    Pt.Y += Direction * (M.HeightZoomed + 10);
    L.SetScrollPos(Pt);
}

void TEditCommands::CenterHorizontally(TDoc& D) {
    TDocLayout& L = DocLayout(D);
    TPoint Pt = L.ScrollPos;
    // Half of what the view is wider than the window: 1200 against 800 gives 200, so equal parts
    // are hidden left and right.
    Pt.X = (L.ViewSize.cx - L.ClientRect().Width()) / 2;
    L.SetScrollPos(Pt);
}

} // namespace edit_commands

// Gives the program's date settings if they are set up, else one fallback object that lives until
// the program ends. The answer can change once Options.DateTime is set, so ask again instead of
// keeping the reference.
TDateTimeFormatInfo& DateTimeFormats() {
    static TDateTimeFormatInfo FallbackFormats;
    return Options.DateTime ? *Options.DateTime : FallbackFormats;
}

// Makes the helper of the file's inner namespace available to other sources under the same name.
WideString ApplyDateCase(const WideString& Text, int Case, uint32_t Lang) {
    return edit_commands::ApplyDateCase(Text, Case, Lang);
}

// The primary language whose inserted dates go through the ordinal rule, and that rule's bit
// among the autocorrect rules.
constexpr uint32_t FrenchPrimaryLanguage = 0x0C;
// The value is 256, with this one bit set, so AutocorrectWords is asked for the ordinal rule
// alone.
constexpr uint16_t OrdinalRuleMask = 1u << 8;

// Inserts the picture with this index in the language's set, as a field or as fixed text depending
// on the settings. False means only that the index does not exist and nothing was done. True does
// not promise that the document changed.
bool InsertDateTimeFormat(TDoc& D, uint32_t Lang, int32_t Index) {
    TDateTimeFormatInfo& Formats = DateTimeFormats();
    TLangDateTimeFormatInfo& Info = Formats.GetLangInfo(Lang);
    const TDateTimePictureSet& Set = Info.Set();
    if (Index < 0 || Index >= Set.Count) return false;
    const std::string Picture = Info.Picture(Index);
    // Date pictures come first in the set: with a DateCount of 10 the indexes 0 to 9 are dates and
    // those from 10 on are times.
    const bool IsDate = Index < Set.DateCount;
    // The stored setting also indexes FieldCaseSwitches, so a value out of range must not get
    // through.
    const int Case = std::clamp<int>(Formats.LastUsedDateTimeCaseFormat, 0, 4);

    // New text takes the command's language meanwhile.
    const int32_t OldLanguage = D.CommandLanguage;
    D.CommandLanguage = int32_t(Lang);
    {
        // The inner block ends this scope before the old language is put back, so the flag is
        // never on together with a restored language.
        TFlagScope Language(D, dfCommandLanguage);
        if (Formats.UpdDtTm) {
            // The field code has the form \@ "picture", followed for a case option by a switch
            // such as \* Upper. The picture is quoted because it may itself contain characters
            // that mean something in a field code.
            std::string Code = "\\@ \"" + QuoteFieldText(Picture) + "\"";
            if (Case > 0) Code += std::string(" \\* ") + edit_commands::FieldCaseSwitches[Case];
            // The time field's type is reached as the one after ftDate, so these two types must
            // stay neighbours.
            D.PerformOperation(opInsertField, {uint8_t(IsDate ? ftDate : ftDate + 1), Code});
        } else {
            WideString Text =
                FormatDateTimeLocale(platform::AnsiToWideAcp(Picture), Lang, NowDateTime());
            // No-break spaces keep the inserted date or time together on one line.
            std::replace(Text.begin(), Text.end(), u' ', char16_t(160));
            Text = ApplyDateCase(Text, Case, Lang);
            TMemory Buffer;
            // Each 16-bit unit is written as one word, the form efUnicodeText announces.
            for (char16_t C : Text)
                Buffer.AppendWord(uint16_t(C));
            uint16_t Flags = efUnicodeText;
            if (Options.Edit.WiseCutPaste) Flags |= efAdjustSpaces;
            // The order of the conditions matters: the text is typed by the second one, and the
            // language is tested only after that. The lower ten bits of a language identifier are
            // its primary language, so 0x040C and 0x0C0C both count as French.
            if (Buffer.Size > 0 &&
                D.PerformOperation(opTypeFormattedText, {&Buffer, Flags}).Changed() &&
                (Lang & 0x3FF) == FrenchPrimaryLanguage) {
                // "1er" of a French date gets its ordinal ending raised, joined to the
                // insertion for undo; the caret stands behind the inserted text.
                const int32_t Count = int32_t(Text.size());
                TDocSpan Inserted;
                // The caret stands behind the text, so counting back finds its start: caret at 15
                // and 10 characters give 5. The limits keep the span inside the caret's paragraph.
                MakePos(D.Caret.Par, std::max(0, D.Caret.Char - Count), Inserted.Pos);
                Inserted.Count = std::min(Count, D.Caret.Char);
                ProofingServices().AutocorrectWords(D, Inserted, OrdinalRuleMask);
            }
        }
    }
    D.CommandLanguage = OldLanguage;
    return true;
}

// Each call makes a new executor, owned by the caller and with its own mute counter.
std::unique_ptr<TCommandHandler> MakeEditCommands() {
    return std::make_unique<edit_commands::TEditCommands>();
}

} // namespace mv
