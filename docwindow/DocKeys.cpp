// Keyboard input: navigation, typing, system keys, input-method text and coded characters.
//
// Every key reaches the window first as CNKeyDown: list items take Tab and Backspace, the
// hot-key manager its bindings, and what is left moves the caret or extends the selection.
// Characters arrive as CNChar and become the typing opcode; after it the window runs the
// keystroke sounds, autocorrect, spell tracking and word completion.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "document/Doc.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/Selection.h"
#include "docwindow/Completion.h"
#include "docwindow/DocForm.h"
#include "docwindow/HitTest.h"
#include "docwindow/Hooks.h"
#include "files/Encryption.h"
#include "foundation/CommandIds.h"
#include "foundation/Fonts.h"
#include "foundation/MsgBox.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "foundation/SoundIds.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "layout/LineLayout.h"
#include "platform/base/Clock.h"
#include "platform/base/Encoding.h"

namespace mv {

using platform::CP_ACP;
using platform::GetTickCount;
using platform::MultiByteToWide;
using platform::TShiftState;
using platform::VK_APPS;
using platform::VK_BACK;
using platform::VK_CAPITAL;
using platform::VK_CONTROL;
using platform::VK_DOWN;
using platform::VK_END;
using platform::VK_ESCAPE;
using platform::VK_HOME;
using platform::VK_LEFT;
using platform::VK_MENU;
using platform::VK_NEXT;
using platform::VK_NUMLOCK;
using platform::VK_PRIOR;
using platform::VK_RETURN;
using platform::VK_RIGHT;
using platform::VK_SHIFT;
using platform::VK_SPACE;
using platform::VK_TAB;
using platform::VK_UP;
using platform::WideToMultiByte;

namespace {

// The tick count last fed to the entropy pool (program-wide, main thread only).
uint32_t LastEntropyTick = 0;

constexpr int32_t kSoundQuestion = 46;
constexpr int32_t kSlowSoundsAsked = 5;
// The margin bell rings this close (line position units) to the line's right limit.
constexpr int32_t kMarginBellUnits = 200;
// The virtual key of characters that arrive without a key of their own.
constexpr int32_t kUnicodeCharKey = 0xE7;
// The OEM code page of Alt+numeric-keypad codes without a leading zero.
constexpr uint32_t kOemCodePage = 437;

// The code page 437 pictograms of the control codes 1 to 31.
constexpr std::array<char16_t, 31> OemPictograms = {
    0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC,
    0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

const char* const SoundQuestionText =
    "It seems that your sound card driver does not allow playing sounds in the so called "
    "asynchronous mode. Since you have sounds enabled for keystrokes in Mervolin, typed "
    "characters might appear on the screen with a delay.\r\rYou will have to disable part or "
    "all of the Mervolin background sounds.\r\rClick \"Yes\" to disable some of the keystroke "
    "sounds of Mervolin.\r\rClick \"Yes to All\" to disable all of the Mervolin background "
    "sounds.\r\rClick \"No\" if you do not want to disable any sounds in Mervolin.\r\rNote that "
    "you can always re-enable any sound in Mervolin through the \"Tools | Sounds...\" menu "
    "command of Mervolin.";

bool InList(int C, std::initializer_list<std::pair<int, int>> Spans) {
    for (auto [Lo, Hi] : Spans)
        if (C >= Lo && C <= Hi) return true;
    return false;
}

// Word boundaries of typing: space, most punctuation and the special characters (the
// apostrophe, &, ` and the digits are not).
bool IsSeparator(uint8_t C) {
    if (InList(C, {{2, 15},
                   {17, 17},
                   {19, 21},
                   {32, 37},
                   {40, 47},
                   {58, 64},
                   {91, 95},
                   {123, 126},
                   {128, 128},
                   {130, 130},
                   {132, 133},
                   {147, 148},
                   {153, 153},
                   {169, 169},
                   {171, 171},
                   {174, 174},
                   {187, 187}}))
        return true;
    // Spanish opening marks.
    return (C == 161 || C == 191) && UserLanguageIsSpanish();
}

// Characters that do not change the typing language or font character set.
bool IsNonLetter(uint8_t C) {
    return InList(C,
                  {{32, 64}, {91, 96}, {123, 127}, {132, 132}, {145, 148}, {171, 171}, {187, 187}});
}

bool IsNavigationKey(uint16_t Key) {
    return Key >= VK_PRIOR && Key <= VK_DOWN;
}
bool IsBackwardKey(uint16_t Key) {
    return Key == VK_PRIOR || Key == VK_HOME || Key == VK_LEFT || Key == VK_UP;
}
bool IsModifierKey(uint16_t Key) {
    return Key >= VK_SHIFT && Key <= VK_MENU;
}

// One place written two ways: the end of a paragraph and character 0 of the next.
bool SamePlaceTwoWays(TDoc& Doc, const TDocPos& A, const TDocPos& B) {
    auto EndThenStart = [&](const TDocPos& E, const TDocPos& S) {
        return S.Char == 0 && S.Par == E.Par + 1 && E.Par >= 0 && E.Par < Doc.ParCount() &&
               E.Char >= Doc.Par(E.Par).CharCount();
    };
    return EndThenStart(A, B) || EndThenStart(B, A);
}

TDocPos Pos(int32_t Par, int32_t Char, int32_t Line = 0) {
    TDocPos P;
    MakePos(Par, Char, P);
    P.Line = Line;
    return P;
}

// The laid-out line that holds a located position (null before layout).
TLine* LineOf(TDoc& Doc, const TDocPos& P) {
    if (P.Par < 0 || P.Par >= Doc.ParCount()) return nullptr;
    TPar& Par = Doc.Par(P.Par);
    if (Par.Lines.empty()) return nullptr;
    return Par.Lines[size_t(std::clamp(P.Line, 0, Par.LineCount() - 1))].get();
}

// Left edge and width of the text column that holds a line (pixels at 100 %, from the page's
// left edge): the page margin plus the column's offset.
struct TColumnSpan {
    int32_t Left = 0;
    int32_t Width = 0;
};
TColumnSpan ColumnSpanOf(TDoc& Doc, const TLine& L) {
    TColumnSpan Span;
    if (!L.Par) return Span;
    TSection* Setup = Doc.PageSetupSectionOfPar(L.Par->Index);
    if (!Setup) return Span;
    TDocLayout& DL = DocLayout(Doc);
    TPageSideMargins M;
    DL.GetPageSideMargins(Setup->PageSetup, std::max(0, DL.PageNumberOf(L.Page)), M);
    Span.Left = Doc.TwipsToScreen(M.LeftTwips);
    Span.Width = Doc.TwipsToScreen(Setup->PageSetup.PageWidth - M.LeftTwips - M.RightTwips);
    if (L.Column >= 0) {
        if (TSection* S = Doc.SectionOfPar(L.Par->Index)) {
            TColumnEntry Col{};
            S->GetColumnPlacement(Setup->PageSetup, L.Column, Col);
            Span.Left += Doc.TwipsToScreen(Col.Left);
            Span.Width = Doc.TwipsToScreen(Col.Width);
        }
    }
    return Span;
}

// The last place a caret may stand in a paragraph: before its closing mark (the last
// paragraph of a document may have none).
int32_t CaretEnd(TDoc& Doc, int32_t Par) {
    const TPar& P = Doc.Par(Par);
    const int32_t N = P.CharCount();
    if (N == 0) return 0;
    const uint8_t Last = P.Chars.Data[N - 1];
    const bool Mark = Last == scParMark || Last == SectionBreakCharByte ||
                      Last == CellEndCharByte || Last == RowEndCharByte;
    return Mark ? N - 1 : N;
}

// The end of a story: its last caret place when moving, after its final mark when extending.
TDocPos StoryEndPos(TDoc& Doc, const TDocRange& Story, bool Move) {
    const int32_t Last = Story.To.Par;
    return Pos(Last, Move ? CaretEnd(Doc, Last) : Doc.Par(Last).CharCount(), LineHintLater);
}

bool IsLastLineOfPar(const TLine& L) {
    return L.Par && L.LineIndex == L.Par->LineCount() - 1;
}

// The character of a line nearest a wanted x (pixels at 100 %); Offset is added to each
// character's x. A moving caret never takes the line's last position when the line ends its
// paragraph or ends with a break.
int32_t NearestChar(TLine& L, int32_t WantedX, int32_t Offset, bool Move) {
    int32_t Last = L.CharCount;
    if (Move && (IsLastLineOfPar(L) || L.EndsWithBreak())) Last = std::max(0, Last - 1);
    int32_t P = Last;
    for (int32_t i = 0; i <= Last; ++i)
        if (GetCharX(L, i) + Offset >= WantedX) {
            P = i;
            break;
        }
    if (P > 0) {
        const int32_t Before = GetCharX(L, P - 1) + Offset, At = GetCharX(L, P) + Offset;
        if (std::abs(WantedX - Before) < std::abs(At - WantedX)) --P;
    }
    return L.FirstChar + P;
}

// The lines of a page in paint order that belong to a story (null slots skipped).
std::vector<TLine*> StoryLinesOfPage(TDoc& Doc, const TPage& Page, uint8_t Story) {
    std::vector<TLine*> Lines;
    for (TLine* L : Page.Lines)
        if (L && L->Par && Doc.StoryOfPar(L->Par->Index) == Story) Lines.push_back(L);
    return Lines;
}

int32_t LineBottom(const TLine& L) {
    return L.Top + L.Height;
}

} // namespace

// ==== A. The reflected key-down message ===================================================

int TDocForm::CNKeyDown(uint16_t Key, TShiftState Shift) {
    if (!CanProcess()) return 0;
    TDoc& D = Doc();
    const TDocWindowServices& Services = DocWindowServices();
    if (!IsModifierKey(Key)) ++FKeyRepeatCount;

    TEncryptionManager& Entropy = GetEncryptionManager();
    Entropy.AddEntropy(uint8_t(Key));
    const uint32_t Tick = GetTickCount();
    if (Tick != LastEntropyTick) {
        Entropy.AddEntropy(uint8_t(Tick - LastEntropyTick));
        LastEntropyTick = Tick;
    }
    FLastKeyCode = Key;
    // The hot-key manager's mark belongs to the key stroke that set it: an Alt shortcut may
    // bring no character to clear it, and the next key's character must not be swallowed.
    Services.Keys->ClearKeyStrokeHandled();

    if (Key == VK_RETURN && (Services.ClipPopup->ClipNamePopupShown() || ViduzIrirPopupShown())) {
        EnterWithPopup();
        return 1;
    }

    // Tab and Backspace at the start of a list item change its level or leave the list.
    const bool AtListStart = !D.HasSelection() && D.Caret.Char == 0 && D.Caret.Par >= 0 &&
                             D.Caret.Par < D.ParCount() && D.Par(D.Caret.Par).ParFormat.HasList();
    if (AtListStart && (Key == VK_TAB || Key == VK_BACK) && Options.Edit.TabLstLvl) {
        if (Key == VK_BACK) {
            if (Services.Commands->IsCommandEnabled(cmPromoteListItem))
                Services.Commands->Execute(cmPromoteListItem);
        } else if (Services.Commands->IsCommandEnabled(cmPromoteListItem) ||
                   Services.Commands->IsCommandEnabled(cmDemoteListItem)) {
            Services.Commands->Execute(cmDemoteListItem);
        }
        return 1;
    }
    if (AtListStart && Key == VK_BACK) {
        if (D.CanFormatListDirectly()) D.PerformOperation(opRemoveList, {});
        return 1;
    }

    int Result = Services.Keys->HandleKey(Shift.KeysOnly().Bits(), uint8_t(Key));
    if (Result == 0 && CanProcess()) Result = NavigateByKey(Key, Shift);
    return Result;
}

// A4: Enter while the clip-name popup or the completion popup is shown.
void TDocForm::EnterWithPopup() {
    const TDocWindowServices& Services = DocWindowServices();
    TDoc& D = Doc();
    if (Services.ClipPopup->ClipNamePopupShown()) {
        if (Services.ClipPopup->ClipNamePopupShowsFolders()) {
            Services.ClipPopup->ClipNamePopupOpenFolder();
            return;
        }
        const std::string Name = Services.ClipPopup->ClipNamePopupSelection();
        TDocRange Typed;
        TOperation* Deleting = nullptr;
        if (Services.ClipPopup->ClipNamePopupRange(Typed) &&
            D.PerformOperation(opDeleteText, {std::monostate{}, Typed.From, Typed.To, uint16_t(0)})
                .Recorded()) {
            Deleting = D.LastOperation();
            Deleting->UndoWithPrevious = 1;
        }
        const TOperation* Before = D.LastOperation();
        {
            // The clip goes in as it is: no smart spacing around it.
            struct TWiseCutOff {
                bool Kept = Options.Edit.WiseCutPaste;
                TWiseCutOff() { Options.Edit.WiseCutPaste = false; }
                ~TWiseCutOff() { Options.Edit.WiseCutPaste = Kept; }
            } WiseCutOff;
            Services.ClipPopup->InsertClipNamed(Name);
        }
        TOperation* Inserting = D.LastOperation();
        if (Deleting && Inserting && Inserting != Before) {
            Deleting->Kind = Inserting->Kind;
            Inserting->UndoWithPrevious = 1;
        }
        return;
    }
    // The completion popup takes the selected candidate.
    AcceptCompletion();
}

// ==== B. Navigation =======================================================================

int TDocForm::NavigateByKey(uint16_t Key, TShiftState Shift) {
    TDoc& D = Doc();
    TDocLayout& DL = DocLayout(D);
    const TDocWindowServices& Services = DocWindowServices();
    const bool ShiftHeld = Shift.Contains(platform::ssShift),
               Ctrl = Shift.Contains(platform::ssCtrl), Alt = Shift.Contains(platform::ssAlt);
    const bool ListKey = Key == VK_PRIOR || Key == VK_NEXT || Key == VK_HOME || Key == VK_END ||
                         Key == VK_UP || Key == VK_DOWN;

    // B1: the popups' lists take the list keys.
    if (ListKey && Shift.KeysOnly().Empty() && Services.ClipPopup->ClipNamePopupShown()) {
        const int Count = Services.ClipPopup->ClipNamePopupCount();
        if (Count > 0) {
            const int Index = Services.ClipPopup->ClipNamePopupIndex(),
                      Rows = Services.ClipPopup->ClipNamePopupRows();
            int New = Index;
            switch (Key) {
            case VK_PRIOR:
                New = std::max(0, Index - Rows + 1);
                break;
            case VK_NEXT:
                New = std::min(Count - 1, Index + Rows - 1);
                break;
            case VK_HOME:
                New = 0;
                break;
            case VK_END:
                New = Count - 1;
                break;
            case VK_UP:
                New = Index == 0 ? Count - 1 : Index - 1;
                break;
            default:
                New = Index == Count - 1 ? 0 : Index + 1;
                break;
            }
            Services.ClipPopup->SetClipNamePopupIndex(New);
        }
        return 1;
    }
    if (ListKey && Shift.KeysOnly().Empty() && ViduzIrirPopupShown()) {
        ViduzIrirPopupListKey(Key);
        return 1;
    }

    // B2: a key after a Click & Type formatting keeps it (a click no longer takes it back).
    D.ClearFlag(dfClickAndTypeRecorded);

    // B3: Shift with a navigation key extends.
    const bool Nav = IsNavigationKey(Key);
    const bool Move = !(ShiftHeld && Nav);
    if (Move)
        FFlags &= ~dwShiftNavigation;
    else
        FFlags |= dwShiftNavigation;

    // B4: vertical moves keep the remembered x; other keys forget it.
    const bool Vertical = Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN;
    if (!Alt) {
        if (Vertical) {
            RememberCaretX();
        } else if (!IsModifierKey(Key)) {
            FDesiredX = kNone;
            FPageKeyRect = TRect{};
        }
    }

    // B5: with a selection the move starts from one of its ends.
    if (D.HasSelection() && !Alt && Nav) {
        const TDocRange R = *D.Selection->First();
        TDocPos End;
        if (Move)
            End = IsBackwardKey(Key) ? R.From : R.To;
        else
            End = SamePlace(R.From, D.SelAnchor) ? R.To : R.From;
        if (!SamePlace(End, D.Caret) && !SamePlaceTwoWays(D, End, D.Caret)) SetCaretTo(End);
        if (Move) {
            FDesiredX = kNone;
            FPageKeyRect = TRect{};
            if (Vertical && !Alt) RememberCaretX();
        }
    }
    // Keys without an action of their own end here (typing reaches this point too).
    if (!Nav && Key != VK_CAPITAL && Key != VK_NUMLOCK) {
        FPageKeyRect = TRect{};
        FFlags &= ~dwShiftNavigation;
        return 0;
    }
    TDocPos Start = D.Caret;
    DL.LocatePosition(Start, !Move);

    TDocRange Story;
    D.GetCurrentStoryRange(Story);
    const int32_t FirstPar = Story.From.Par, LastPar = Story.To.Par;
    auto CharCount = [&](int32_t Par) { return D.Par(Par).CharCount(); };
    auto StoryEnd = [&](bool Moving) {
        return Pos(LastPar, Moving ? CaretEnd(D, LastPar) : CharCount(LastPar), LineHintLater);
    };

    int Result = 0;
    auto Go = [&](TDocPos Target) {
        // Arrow, Home and End moves may scroll by whole steps; moves along the line keep a
        // side margin when they scroll.
        TFlagScope Scrolling(D);
        if (Options.Edit.DiscrVerScroll && (Key == VK_END || Key == VK_HOME || Key == VK_LEFT ||
                                            Key == VK_UP || Key == VK_RIGHT || Key == VK_DOWN))
            Scrolling.On(dfScrollByThirds);
        if (!Ctrl && (Key == VK_LEFT || Key == VK_RIGHT)) Scrolling.On(dfTypingScroll);
        MoveOrExtendTo(Target, Move);
        Result = 1;
    };

    switch (Key) {
    case VK_CAPITAL:
    case VK_NUMLOCK:
        if (FKeyRepeatCount <= 1) {
            if (Services.Sounds->KeystrokeSoundEnabled())
                Services.Sounds->PlayEvent(Key == VK_CAPITAL ? seCapsLock : seNumLock);
            FFlags |= Key == VK_CAPITAL ? dwCapsLockPressed : dwNumLockPressed;
        }
        Result = 1;
        break;
    case VK_LEFT:
        if (Alt) break;
        if (Ctrl) {
            TDocPos Res = Start;
            D.WordLeft(Start, Res);
            Res.Line = LineHintLater;
            Go(Res);
        } else if (D.HasSelection() && Move) {
            Go(Start);
        } else if (Start.Char == 0) {
            Go(Start.Par > FirstPar ? Pos(Start.Par - 1, CaretEnd(D, Start.Par - 1), LineHintLater)
                                    : Start);
        } else {
            Go(Pos(Start.Par, Start.Char - 1, Start.Line));
        }
        break;
    case VK_RIGHT:
        if (Alt) break;
        if (Ctrl) {
            TDocPos Res = Start;
            D.WordRight(Start, Res);
            Go(Res);
        } else if (D.HasSelection() && Move) {
            Go(Start);
        } else {
            const int32_t N = CharCount(Start.Par), Last = CaretEnd(D, Start.Par);
            TDocPos Target = Start;
            if (Start.Char + 1 <= Last) {
                Target = Pos(Start.Par, Start.Char + 1, Start.Line);
                // Past a page break the caret belongs to the next line.
                if (!ShiftHeld && Start.Char < N &&
                    D.Par(Start.Par).Chars.Data[Start.Char] == scPageBreak)
                    Target.Line = Start.Line + 1;
            } else if (Start.Char + 1 == N && Last < N && !Move) {
                Target = Pos(Start.Par, N, Start.Line); // the paragraph mark joins the selection
            } else if (Start.Par < LastPar) {
                Target = Pos(Start.Par + 1, Move ? 0 : std::min(1, CharCount(Start.Par + 1)), 0);
            }
            Go(Target);
        }
        break;
    case VK_UP:
    case VK_DOWN:
        if (Alt) break;
        if (Ctrl) {
            if (Key == VK_UP) {
                if (Start.Char > 0)
                    Go(Pos(Start.Par, 0));
                else if (Start.Par > FirstPar)
                    Go(Pos(Start.Par - 1, 0));
            } else if (Start.Par < LastPar) {
                Go(Pos(Start.Par + 1, 0));
            } else {
                const TDocPos End = StoryEnd(Move);
                if (!SamePlace(Start, End)) Go(End);
            }
        } else {
            TDocPos Target;
            if (LineMoveTarget(Start, Key == VK_UP, Move, Target)) Go(Target);
            Result = 1;
        }
        break;
    case VK_HOME:
        if (Ctrl) {
            CtrlHomeEnd(true, Move);
            Result = 1;
        } else if (TLine* L = LineOf(D, Start)) {
            Go(Pos(Start.Par, L->FirstChar, Start.Line));
        }
        break;
    case VK_END:
        if (Ctrl) {
            CtrlHomeEnd(false, Move);
            Result = 1;
            break;
        }
        if (D.HasSelection() && Move && D.Selection->Count() > 1) {
            // Of several ranges, End goes from the end of the last one (the start point took
            // the first).
            SetCaretTo(D.Selection->Last()->To);
            Start = D.Caret;
            DL.LocatePosition(Start, false);
        }
        if (TLine* L = LineOf(D, Start)) {
            int32_t C = L->FirstChar + L->CharCount - (L->EndsWithBreak() ? 1 : 0);
            if (Move && IsLastLineOfPar(*L)) C = std::min(C, CaretEnd(D, Start.Par));
            Go(Pos(Start.Par, std::max(L->FirstChar, C), Start.Line));
        }
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (Ctrl)
            CtrlPageKey(Key == VK_PRIOR, Move);
        else
            PageKey(Key == VK_PRIOR, Move);
        Result = 1;
        break;
    default:
        break;
    }

    // B7.
    if (Key != VK_PRIOR && Key != VK_NEXT) FPageKeyRect = TRect{};
    FFlags &= ~dwShiftNavigation;
    if (Nav) EditHooks().HidePopupWindows();
    return Result;
}

// C. The common end of every navigation key.
void TDocForm::MoveOrExtendTo(const TDocPos& Target, bool Move) {
    TDoc& D = Doc();
    TDocLayout& DL = DocLayout(D);
    TDocPos T = Target;
    DL.LocatePosition(T, (FFlags & dwShiftNavigation) != 0);
    if (Move) {
        D.SetCaret(T, 5);
        return;
    }
    const bool Was = D.HasSelection();
    const TDocPos Anchor = Was ? D.SelAnchor : D.Caret;
    D.SetSelection(Anchor.Par, Anchor.Char, T.Par, T.Char, 1);
    if (Was && !D.HasSelection()) {
        TDocPos A = Anchor;
        DL.LocatePosition(A, false);
        D.SetCaret(A, 0);
    } else {
        D.SetCaret(T, 1);
    }
    if (Was != D.HasSelection()) MainWindowRefresh().RequestUpdateUI();
}

void TDocForm::SetCaretTo(const TDocPos& P) {
    TDoc& D = Doc();
    TFlagScope NoScroll(D, dfNoScrollToCaret);
    TDocPos At = P;
    DocLayout(D).LocatePosition(At, false);
    D.SetCaret(At, 0);
}

// D1: the caret's x in its line and the left edge of its text column.
void TDocForm::RememberCaretX() {
    if (FDesiredX != kNone) return;
    TDoc& D = Doc();
    TDocPos C = D.Caret;
    DocLayout(D).LocatePosition(C, (FFlags & dwShiftNavigation) != 0);
    TLine* L = LineOf(D, C);
    if (!L) return;
    FDesiredX = GetCharX(*L, C.Char - L->FirstChar);
    FDesiredColumnX = ColumnSpanOf(D, *L).Left;
}

// D2-D4: the target of Up or Down; false when the caret stays.
bool TDocForm::LineMoveTarget(const TDocPos& Start, bool Up, bool Move, TDocPos& Target) {
    TDoc& D = Doc();
    TDocLayout& DL = DocLayout(D);
    TLine* From = LineOf(D, Start);
    if (!From) return false;
    if (FDesiredX == kNone) RememberCaretX();
    TDocRange Story;
    D.GetCurrentStoryRange(Story);

    auto Into = [&](TLine& L, int32_t Offset, int32_t Wanted) {
        Target = Pos(L.Par->Index, NearestChar(L, Wanted, Offset, Move), L.LineIndex);
        return true;
    };

    // Line-wise: with Shift, and in headers and footers.
    if ((FFlags & dwShiftNavigation) || D.EditedHeaderFooter) {
        const TField* Area = D.EditedHeaderFooter;
        const bool Found = [&] {
            TPar& P = D.Par(Start.Par);
            if (Up) {
                if (From->LineIndex > 0)
                    return Into(*P.Lines[size_t(From->LineIndex - 1)], 0, FDesiredX);
                for (int32_t Par = Start.Par - 1; Par >= Story.From.Par; --Par) {
                    TPar& Prev = D.Par(Par);
                    if (!Prev.Lines.empty()) return Into(*Prev.Lines.back(), 0, FDesiredX);
                }
                if (FFlags & dwShiftNavigation) {
                    Target = Story.From;
                    return true;
                }
                return D.EditedHeaderFooter && AreaMoveTarget(true, Move, Target);
            }
            if (From->LineIndex + 1 < P.LineCount())
                return Into(*P.Lines[size_t(From->LineIndex + 1)], 0, FDesiredX);
            for (int32_t Par = Start.Par + 1; Par <= Story.To.Par; ++Par) {
                TPar& Next = D.Par(Par);
                if (!Next.Lines.empty()) return Into(*Next.Lines.front(), 0, FDesiredX);
            }
            if (FFlags & dwShiftNavigation) {
                Target = Pos(Story.To.Par, D.Par(Story.To.Par).CharCount(), LineHintLater);
                return true;
            }
            return D.EditedHeaderFooter && AreaMoveTarget(false, Move, Target);
        }();
        // Within the area being edited the wanted x follows the caret from line to line.
        if (Found && Area && D.EditedHeaderFooter == Area && Target.Par >= Story.From.Par &&
            Target.Par <= Story.To.Par)
            if (TLine* L = LineOf(D, Target)) FDesiredX = GetCharX(*L, Target.Char - L->FirstChar);
        return Found;
    }

    // Visual: the line above or below on the screen, across columns and pages.
    if (!From->Page) return false;
    const uint8_t StoryKind = D.StoryOfPar(Start.Par);
    const int32_t Wanted = FDesiredColumnX + FDesiredX;
    const int32_t FromPage = DL.PageNumberOf(From->Page);
    const int32_t FromBottom = LineBottom(*From);
    const TColumnSpan FromSpan = ColumnSpanOf(D, *From);
    const TSection* FromSection = D.SectionOfPar(Start.Par);
    for (int32_t Page = FromPage; Page >= 0;) {
        if (Page >= DL.PageCount()) {
            DL.PaginateAll();
            if (Page >= DL.PageCount()) break;
        }
        std::vector<TLine*> Lines = StoryLinesOfPage(D, *DL.Pages[size_t(Page)], StoryKind);
        if (Up) std::reverse(Lines.begin(), Lines.end());
        TLine* Best = nullptr;
        int32_t BestDistance = 0;
        for (TLine* L : Lines) {
            if (Page == FromPage) {
                if (Up ? LineBottom(*L) >= FromBottom : LineBottom(*L) <= FromBottom) continue;
            }
            const TColumnSpan S = ColumnSpanOf(D, *L);
            if (Wanted >= S.Left && Wanted < S.Left + S.Width) {
                Best = L;
                BestDistance = -1;
                break;
            }
            if (!Up && Page == FromPage && S.Left != FromSpan.Left &&
                D.SectionOfPar(L->Par->Index) == FromSection)
                continue;
            const int32_t Distance =
                Wanted < S.Left ? S.Left - Wanted : Wanted - (S.Left + S.Width - 1);
            if (!Best || Distance < BestDistance) {
                Best = L;
                BestDistance = Distance;
            }
        }
        if (Best) return Into(*Best, ColumnSpanOf(D, *Best).Left, Wanted);
        if (Up) {
            --Page;
        } else {
            ++Page;
            if (Page >= DL.PageCount() && DL.PaginationComplete()) break;
        }
    }
    return false;
}

// Up from the top of a header or footer area being edited goes to the area above it on the
// pages (the page's header above its footer, the previous page's footer above a header), at
// its last line; Down mirrors it. The area becomes the one being edited.
bool TDocForm::AreaMoveTarget(bool Up, bool Move, TDocPos& Target) {
    TDoc& D = Doc();
    TDocLayout& DL = DocLayout(D);
    if (!Up && !DL.PaginationComplete()) DL.PaginateAll();
    const int32_t Page = D.EditedHeaderFooterPage;
    if (Page < 0 || Page >= DL.PageCount()) return false;
    const TPage& P = *DL.Pages[size_t(Page)];
    const bool InHeader = D.EditedHeaderFooter == P.Header;
    TField* Area = nullptr;
    int32_t AreaPage = Page;
    if (Up) {
        if (!InHeader)
            Area = P.Header;
        else if (Page > 0)
            Area = DL.Pages[size_t(--AreaPage)]->Footer;
    } else {
        if (InHeader)
            Area = P.Footer;
        else if (Page + 1 < DL.PageCount())
            Area = DL.Pages[size_t(++AreaPage)]->Header;
    }
    if (!Area) return false;
    D.EditHeaderFooter(Area, AreaPage);
    if (D.EditedHeaderFooter != Area) return false;
    TDocRange Story;
    D.GetCurrentStoryRange(Story);
    TDocPos At = Up ? Pos(Story.To.Par, CaretEnd(D, Story.To.Par), LineHintLater) : Story.From;
    DL.LocatePosition(At, false);
    TLine* L = LineOf(D, At);
    if (!L) {
        Target = At;
        return true;
    }
    Target = Pos(L->Par->Index, NearestChar(*L, FDesiredX, 0, Move), L->LineIndex);
    return true;
}

// E1: Page Up and Page Down.
void TDocForm::PageKey(bool Up, bool Move) {
    TDoc& D = Doc();
    TDocLayout& DL = DocLayout(D);
    const TRect View = DL.ClientRect();
    const int32_t ViewH = View.Height();
    const int32_t ScrollY = DL.ScrollPos.Y;
    const int32_t Bottom = std::max(0, DL.ViewSize.cy - ViewH);
    TDocRange Story;
    D.GetCurrentStoryRange(Story);

    if ((Up && ScrollY <= 0) || (!Up && ScrollY >= Bottom)) {
        TFlagScope NoScroll(D, dfNoScrollToCaret);
        MoveOrExtendTo(Up ? Story.From : StoryEndPos(D, Story, Move), Move);
        return;
    }
    if (DL.FitMode == 3 || DL.FitMode == 4) {
        DocWindowServices().Commands->Execute(Up ? cmGoToPreviousPage : cmGoToNextPage);
        return;
    }
    const int32_t Step = std::min(PercentOf(ViewH, 90), Up ? ScrollY : Bottom - ScrollY);
    if (FPageKeyRect.IsEmpty()) {
        const TRect Caret{View.Left + DL.CaretX - DL.ScrollPos.X,
                          View.Top + DL.CaretY - DL.ScrollPos.Y,
                          View.Left + DL.CaretX - DL.ScrollPos.X + DL.CaretWidth,
                          View.Top + DL.CaretY - DL.ScrollPos.Y + DL.CaretHeight};
        if (IntersectsView(Caret)) {
            FPageKeyRect = Caret;
        } else {
            const int32_t Y = Up ? 10 : ViewH - DL.CaretHeight - 10;
            FPageKeyRect = TRect{DL.CaretX, Y, DL.CaretX + DL.CaretWidth, Y + DL.CaretHeight};
        }
    }
    const TPoint Centre{(FPageKeyRect.Left + FPageKeyRect.Right) / 2,
                        (FPageKeyRect.Top + FPageKeyRect.Bottom) / 2 + (Up ? -Step : Step)};
    THitInfo Info;
    HitTest(Centre.X, Centre.Y, Info);
    const TDocPos Hit = Info.Pos;
    const bool InText = Info.Kind == hkText || Info.Kind == hkAbove || Info.Kind == hkSelBar ||
                        Info.Kind == hkRightOfEnd || Info.Kind == hkBelow;
    if (D.EditedHeaderFooter) {
        // An area of the page that comes into view becomes the one being edited: its footer
        // when the page's middle lies in the upper half of the view, else its header.
        const int32_t Page = Hit.Page >= 0 ? Hit.Page : D.EditedHeaderFooterPage;
        if (Page >= 0 && Page < DL.PageCount()) {
            const TPage& P = *DL.Pages[size_t(Page)];
            const int32_t Middle = (P.ScreenRect.Top + P.ScreenRect.Bottom) / 2;
            const int32_t NewScroll = ScrollY + (Up ? -Step : Step);
            TField* Area = Middle - NewScroll < ViewH / 2 ? P.Footer : P.Header;
            if (Area && (Area != D.EditedHeaderFooter || Page != D.EditedHeaderFooterPage)) {
                TFlagScope Flags(D);
                Flags.Off(dfReady);
                Flags.On(dfNoSelectionRepaint);
                Flags.On(dfNoScrollToCaret);
                D.EditHeaderFooter(Area, Page);
            }
        }
    } else if (InText) {
        TFlagScope Flags(D);
        Flags.Off(dfReady);
        Flags.On(dfNoSelectionRepaint);
        Flags.On(dfNoScrollToCaret);
        MoveOrExtendTo(Hit, Move);
    }
    {
        TFlagScope StoreOnly(D, dfStoreScrollOnly);
        DL.SetScrollPos(TPoint{DL.ScrollPos.X, ScrollY + (Up ? -Step : Step)});
    }
    RefreshRulers();
    DL.SetUpdateRegion(View);
    DL.PaintVisiblePages(nullptr);
}

// E2: Ctrl+Page Up and Ctrl+Page Down move by pages.
void TDocForm::CtrlPageKey(bool Up, bool Move) {
    TDoc& D = Doc();
    TDocLayout& DL = DocLayout(D);
    if (D.EditedHeaderFooter) D.ToggleHeaderFooter(nullptr, 0, nullptr);
    TDocPos C = D.Caret;
    DL.LocatePosition(C, false);
    TLine* CL = LineOf(D, C);
    int32_t Page = CL && CL->Page ? DL.PageNumberOf(CL->Page) : C.Page;
    auto PageStart = [&](int32_t Index, TDocPos& At) {
        const TLine* L = DL.Pages[size_t(Index)]->FirstBodyLine();
        if (!L || !L->Par) return false;
        At = Pos(L->Par->Index, L->FirstChar, L->LineIndex);
        return true;
    };
    TDocPos Target;
    int32_t TargetPage = 0;
    if (Up) {
        if (C.Par == 0 && C.Char == 0) return;
        TargetPage = Page - 1;
        while (TargetPage >= 0 && !PageStart(TargetPage, Target))
            --TargetPage;
        if (TargetPage < 0) {
            TargetPage = 0;
            Target = Pos(0, 0);
        }
    } else {
        if (Page >= DL.PageCount() - 1) {
            MainWindowRefresh().SaveStatusBarState();
            DL.PaginateAll();
            MainWindowRefresh().RestoreStatusBarState();
        }
        const int32_t Last = DL.PageCount() - 1;
        if (Last < 0) return;
        TDocPos LastStart;
        if (Page >= Last && PageStart(Last, LastStart) && SamePlace(LastStart, C)) return;
        TargetPage = Page + 1;
        while (TargetPage <= Last && !PageStart(TargetPage, Target))
            ++TargetPage;
        if (TargetPage > Last) {
            TargetPage = std::min(Page, Last);
            if (!PageStart(TargetPage, Target)) return;
        }
    }
    TRect R;
    DL.GetPageRect(TargetPage, R);
    DL.ScrollViewY(R.Top);
    MoveOrExtendTo(Target, Move);
}

// E3: Ctrl+Home and Ctrl+End.
void TDocForm::CtrlHomeEnd(bool Home, bool Move) {
    TDoc& D = Doc();
    TDocLayout& DL = DocLayout(D);
    TDocRange Story;
    D.GetCurrentStoryRange(Story);
    const TDocPos Target = Home ? Story.From : StoryEndPos(D, Story, Move);
    const bool OutsideMain = D.EditedHeaderFooter || D.StoryOfPar(D.Caret.Par) != stBody ||
                             (D.HasSelection() && D.GetSelectionStory() != stBody);
    if (OutsideMain || (Home && DL.ScrollPos.Y <= 0) || (!Home && SamePlace(Target, D.Caret))) {
        MoveOrExtendTo(Target, Move);
        return;
    }
    TDocRange At{Target, Target};
    if (DL.IsRangeVisible(At)) {
        MoveOrExtendTo(Target, Move);
        return;
    }
    {
        TFlagScope Deferred(D, {dfStoreScrollOnly, dfNoSelectionRepaint});
        MoveOrExtendTo(Target, Move);
        const int32_t ViewH = DL.ClientRect().Height();
        DL.SetScrollPos(TPoint{DL.ScrollPos.X, Home ? 0 : std::max(0, DL.ViewSize.cy - ViewH)});
        DL.ScrollCaretIntoView(Home ? 6 : 5);
    }
    DL.RepaintView();
}

// ==== F. The plain key-down message =======================================================

void TDocForm::WMKeyDown(uint16_t Key, TShiftState) {
    const TDocWindowServices& Services = DocWindowServices();
    if (Key < 32 && !IsModifierKey(Key)) ++FKeyRepeatCount;
    Services.Keys->ToolbarKey(Key, true);
    if (!CanProcess()) return;
    TDoc& D = Doc();
    switch (Key) {
    case VK_CONTROL:
        if ((FFlags & dwDragPending) && (FFlags & dwInsertMarkShown)) {
            FFlags |= dwDragCopies;
            SetControlCursor(*this, 5);
            ShowDragFeedback();
        } else if (D.HasSingleSelection()) {
            Services.MouseTools->RequestCursorRefresh();
        }
        break;
    case VK_ESCAPE: {
        TDocRange Typed;
        if (Services.ClipPopup->ClipNamePopupShown()) {
            if (Services.ClipPopup->ClipNamePopupRange(Typed) &&
                D.PerformOperation(opDeleteText,
                                   {std::monostate{}, Typed.From, Typed.To, uint16_t(0)})
                    .Recorded())
                D.LastOperation()->UndoWithPrevious = 1;
            Services.ClipPopup->HideClipNamePopup();
        } else if (ViduzIrirPopupShown()) {
            HideViduzIrir();
        } else if (D.IsMouseTracking()) {
            WMCancelMode();
        } else if (Services.MouseTools->MouseToolMode() != 0) {
            Services.Commands->Execute(cmToolNone);
        } else if (Services.Desktop->FullScreen()) {
            Services.Commands->Execute(cmFullScreen);
        } else if (DocLayout(D).PrintPreview) {
            Services.Commands->Execute(cmPrintPreview);
        }
        ScheduleCaretShow();
        break;
    }
    case VK_APPS: {
        if (D.HasSelection() && !D.IsInSelection(D.Caret)) {
            const TDocRange& Last = *D.Selection->Last();
            D.SetCaretAt(Last.To.Par, std::max(0, Last.To.Char - 1), LineHintLater, 0);
        }
        TDocLayout& DL = DocLayout(D);
        DL.UpdateCaretShape();
        DL.UpdateCaretPos();
        const TRect View = DL.ClientRect();
        const int32_t CaretTop = View.Top + DL.CaretY - DL.ScrollPos.Y;
        TPopupPlacement Placement;
        const TPoint TopLeft = ClientToScreen(TPoint{0, CaretTop});
        Placement.Exclude = TRect{TopLeft.X, TopLeft.Y, 1 << 20, TopLeft.Y + DL.CaretHeight};
        const int32_t X = View.Left + DL.CaretX + DL.CaretXShift - DL.ScrollPos.X + 1;
        const int32_t Y = CaretTop + std::max(1, DL.CaretHeight / 2);
        FPopupPlacement = &Placement;
        WMRButtonDown(MK_RBUTTON, X, Y);
        FPopupPlacement = nullptr;
        break;
    }
    default:
        break;
    }
}

// ==== G. Key-up ===========================================================================

void TDocForm::WMKeyUp(uint16_t Key, TShiftState) {
    const TDocWindowServices& Services = DocWindowServices();
    FKeyRepeatCount = 0;
    Services.Keys->ToolbarKey(Key, false);
    if (Services.Keys->InAltCodeState()) Services.Keys->SysKeyUp(*this, Key);
    if (!CanProcess() || Key != VK_CONTROL) return;
    if (FFlags & dwDragPending) {
        FFlags &= ~dwDragCopies;
        SetControlCursor(*this, 4);
        ShowDragFeedback();
    } else {
        Services.MouseTools->RequestCursorRefresh();
    }
}

// ==== H. System keys ======================================================================

int TDocForm::WMSysKeyDown(uint16_t Key, TShiftState) {
    return DocWindowServices().Keys->SysKeyDown(*this, Key) ? 1 : 0;
}

int TDocForm::WMSysKeyUp(uint16_t Key, TShiftState) {
    return DocWindowServices().Keys->SysKeyUp(*this, Key) ? 1 : 0;
}

int TDocForm::WMSysChar(uint16_t Ch) {
    const TDocWindowServices& Services = DocWindowServices();
    if (Services.Keys->SysChar(*this, Ch) || Services.Keys->InAltCodeState()) return 1;
    return 0;
}

namespace {
// After a switch of the keyboard layout the document's current format takes the language new
// text gets from the layout (and its font the variant for that language's character set), as
// the document works it out for typing. The first character typed with the new layout then
// has its language, also when it goes in as a symbol that keeps the current language. With a
// selection the current format is the selection's, which typing over it reads again anyway.
void ReadKeyboardLayout(TDoc& D) {
    if (D.HasSelection()) return;
    int32_t Lang = D.CurCharFormat.Language, Font = D.CurCharFormat.Font;
    D.GetTypingLanguageFont(D.CurCharFormat.Font, Lang, Font);
    D.CurCharFormat.Language = Lang;
    D.CurCharFormat.Font = Font;
}
} // namespace

// ==== I. Typing ===========================================================================

int TDocForm::CNChar(uint16_t Ch) {
    const TDocWindowServices& Services = DocWindowServices();
    int Result = 0;
    if (CanProcess() && std::exchange(FKeyboardLayoutChanged, false)) ReadKeyboardLayout(Doc());
    if (CanProcess() && Ch >= 32 && !Services.Keys->KeyStrokeHandled()) {
        // A character without a key of its own (composed, or beyond the 8-bit range) counts
        // as the key that stands for Unicode characters.
        if (FLastKeyCode < 32) FLastKeyCode = Ch <= 255 ? Ch : kUnicodeCharKey;
        if (FLastKeyCode >= 32 && FLastKeyCode <= 255) {
            // The document's typed text is in the program's code page; a character outside
            // it goes in by its code, as the input methods' characters do.
            uint8_t Byte = uint8_t(Ch);
            bool InCodePage = Ch < 128;
            if (!InCodePage) {
                bool UsedDefault = false;
                const AnsiString A =
                    WideToMultiByte(CP_ACP, std::u16string(1, char16_t(Ch)), '?', &UsedDefault);
                InCodePage = !UsedDefault && A.size() == 1;
                if (InCodePage) Byte = uint8_t(A[0]);
            }
            if (InCodePage) {
                Result = TypeCharacter(Byte);
            } else {
                InsertCharByCode("00" + std::to_string(Ch));
                Result = 1;
            }
        }
        FLastKeyCode = 0;
    }
    Services.Keys->ClearKeyStrokeHandled();
    return Result;
}

int TDocForm::TypeCharacter(uint8_t Ch) {
    TDoc& D = Doc();
    TDocLayout& DL = DocLayout(D);
    const TDocWindowServices& Services = DocWindowServices();
    bool Muted = false;
    auto PlayWarning = [&](int32_t Event) {
        Services.Sounds->SetNoInterrupt(false);
        Services.Sounds->PlayEvent(Event);
        Services.Sounds->SetNoInterrupt(true);
        if (!Services.Sounds->PlaysThroughDirectSound()) {
            Services.Sounds->DisableSounds();
            Muted = true;
        }
    };
    auto EventWanted = [&](int32_t Event) {
        return !Services.Sounds->IsEventDisabled(Event) && Services.Sounds->HasEventSound(Event);
    };

    // Lock-key warning, else the margin bell.
    const bool IsDigit = Ch >= '0' && Ch <= '9';
    if (((FFlags & dwCapsLockPressed) || ((FFlags & dwNumLockPressed) && IsDigit)) &&
        EventWanted(seLockWarning)) {
        PlayWarning(seLockWarning);
    } else if (!D.HasSelection() && EventWanted(seMarginBell) && D.Caret.Par >= 0 &&
               D.Caret.Par < D.ParCount()) {
        TPar& P = D.Par(D.Caret.Par);
        const int32_t Align = P.ParFormat.Alignment;
        TDocPos C = D.Caret;
        DL.LocatePosition(C, false);
        TLine* L = LineOf(D, C);
        const int32_t Index = C.Char - (L ? L->FirstChar : 0);
        if ((Align == 0 || Align == 3 || Align == NotSet) && L && Index >= 0 &&
            Index < int32_t(L->Positions.size()) &&
            L->MaxWidth - L->Positions[size_t(Index)] <= kMarginBellUnits)
            PlayWarning(seMarginBell);
    }

    // Spell tracking before the character goes in.
    TDocSpan Tracked;
    const bool WordTracking =
        (Options.Spellcheck.Flags2 & 128) && ProofingServices().TrackedWord(D, Tracked);
    bool BeganEarlier = false;
    if (WordTracking && Tracked.Pos.Char > 0) {
        TDocPos C = D.Caret;
        DL.LocatePosition(C, false);
        const TLine* L = LineOf(D, C);
        BeganEarlier = L && L->FirstChar >= Tracked.Pos.Char;
    }

    FFlags &= ~(dwCapsLockPressed | dwNumLockPressed);
    const bool Separator = IsSeparator(Ch);
    FTypedCharIsWordChar = !Separator;

    TMemory Text;
    Text.AppendByte(Ch);
    TPerformResult Done;
    {
        // Typing keeps a margin of a fifth of the view to the side when it scrolls.
        TFlagScope Typing(D, dfTypingScroll);
        if (IsNonLetter(Ch)) Typing.On(dfKeepTypingFont);
        Done = D.PerformOperation(opTypeFormattedText, {&Text, uint16_t(0)});
    }
    if (Done.Recorded()) {
        if (TOperation* Op = D.LastOperation()) {
            if (FLastKeyCode == VK_SPACE)
                Op->TypedSeparator = 1;
            else
                Op->TypedWordChar = 1;
            Op->GroupCategory = 0;
        }
        D.AddEditingTime();
        ++FTypedCharCount;
    }

    // The keystroke sound.
    if (Services.Sounds->KeystrokeSoundEnabled()) {
        const int32_t K = FLastKeyCode;
        int32_t Event = seKeystroke;
        if (K == VK_SPACE)
            Event = seSpaceKey;
        else if (K >= '0' && K <= '9')
            Event = seDigitKey + (K - '0');
        else if (K >= 'A' && K <= 'Z')
            Event = seLetterKey + (K - 'A');
        else if (K >= 'a' && K <= 'z')
            Event = seLetterKey + (K - 'a');
        if (!Services.Sounds->HasEventSound(Event)) Event = seKeystroke;
        Services.Sounds->ClearAsyncFailed();
        if (FKeyRepeatCount > 1) Services.Sounds->SetCurrentTag(Event);
        Services.Sounds->PlayEvent(Event);
        if (Services.Sounds->AsyncFailed() && ++FSoundFailures == kSlowSoundsAsked) {
            // "No" (keep every sound) stands right-most, after "Yes to All".
            MessageDlgInfo.LastButton = mbNo;
            const TModalResult Answer =
                ShowOptionalMsgDlg(SoundQuestionText, mtConfirmation, kSoundQuestion);
            if (Answer == mrYes) {
                Services.Sounds->DisableEvent(seKeystroke);
                if (!Services.Sounds->IsEventDisabled(seDelete))
                    Services.Sounds->DisableEvent(seDelete);
            } else if (Answer == mrYesToAll) {
                Services.Sounds->ClearDisabledEvents();
                for (int32_t Event : Services.Sounds->AllSoundEvents())
                    Services.Sounds->DisableEvent(Event);
            }
        }
    }
    if (Muted) Services.Sounds->EnableSounds();

    if (Done.Recorded()) {
        // Autocorrect, when proofing offers it.
        if (Options.Autocorrect.AsYouType && (Separator || Ch == '\'') &&
            IsOperationAvailable(opAutoCorrectTyping)) {
            if (D.PerformOperation(opAutoCorrectTyping, {Ch, D.Caret}).Recorded()) {
                Services.Sounds->SetCurrentTag(seAutoCorrect);
                Services.Sounds->PlayEvent(seAutoCorrect);
                Services.Sounds->SetNoInterrupt(true);
            }
        }
        // The misspelling sound for the word the separator finished.
        if ((Separator || Ch == '\'') && D.Caret.Char > 0) {
            TPar& P = D.Par(D.Caret.Par);
            if (P.IsRangeSpellchecked(D.Caret.Char - 1, D.Caret.Char)) {
                for (int32_t i = P.SpellMarkCount() - 1; i >= 0; --i) {
                    const TSpellMark& M = P.SpellMarks()[size_t(i)];
                    if (M.To + 1 != D.Caret.Char) continue;
                    if (M.Color == SpellMarkMisspelt) Services.Sounds->PlayEvent(seMisspelt);
                    break;
                }
            }
        }
        // The flag served the checks of this character; a later check of the caret's word
        // (the background run, a click) must not take it for a word still being typed.
        FTypedCharIsWordChar = false;
        // Word tracking.
        if (!Separator) {
            ProofingServices().TrackWordAtCaret(D, true);
        } else if (WordTracking) {
            {
                TFlagScope NoRestart(D, dfNoSpellRestart);
                const TDocPos Kept = D.Caret;
                --D.Caret.Char;
                ProofingServices().TrackWordAtCaret(D, false);
                D.Caret = Kept;
            }
            ProofingServices().CheckTrackedWord(D, false);
            TDocSpan Still;
            if (!ProofingServices().TrackedWord(D, Still) && BeganEarlier) {
                TDocPos C = D.Caret;
                DL.LocatePosition(C, false);
                TPar& P = D.Par(C.Par);
                if (C.Line > 0 && C.Line < P.LineCount())
                    C = Pos(C.Par, P.Lines[size_t(C.Line - 1)]->FirstChar, C.Line - 1);
                bool CaretShown = (FFlags & dwCaretShown) != 0;
                DL.PaintLineAt(CaretShown, C);
                if (!CaretShown) FFlags &= ~dwCaretShown;
            }
        }
    }

    if (Options.ClipLib.ReplaceAsYouType) Services.ClipPopup->CheckClipNamePopup(*this);
    if (!Services.ClipPopup->ClipNamePopupShown()) {
        const std::vector<WideString> Candidates = Services.Completion->FindCompletions(D);
        if (!Candidates.empty())
            ShowViduzIrir(Candidates);
        else
            HideViduzIrir();
    }
    return 1;
}

// ==== The word-completion popup ===========================================================
// The popup itself lives in Completion.cpp; these are the points where the keys reach it.

bool TDocForm::ViduzIrirPopupShown() const {
    return mv::ViduzIrirPopupShown();
}
void TDocForm::ViduzIrirPopupListKey(uint16_t Key) {
    ViduzIrirNavigate(Key);
}
void TDocForm::ShowViduzIrir(const std::vector<WideString>& Candidates) {
    ShowViduzIrirPopup(*this, Candidates);
}
void TDocForm::HideViduzIrir() {
    HideViduzIrirPopup();
}

// ==== J. Input-method text ================================================================

void TDocForm::WMImeText(const WideString& Text) {
    if (!CanProcess()) return;
    // Each unit goes in as its own coded character.
    for (char16_t Unit : Text)
        InsertCharByCode("00" + std::to_string(unsigned(Unit)));
}

// ==== K. Characters by their code =========================================================

void TDocForm::InsertCharByCode(const std::string& CodeText) {
    if (CodeText.empty()) return;
    size_t i = 0;
    const bool Hex = CodeText[0] == 'X' || CodeText[0] == 'x';
    if (Hex) ++i;
    int Zeros = 0;
    while (Zeros < 2 && i < CodeText.size() && CodeText[i] == '0') {
        ++Zeros;
        ++i;
    }
    enum { OemMode = 0, AnsiMode = 1, UnicodeMode = 2 };
    int Mode = Zeros == 0 ? OemMode : Zeros == 1 ? AnsiMode : UnicodeMode;
    const std::string Digits = CodeText.substr(i);
    if (Digits.empty() || Digits.size() > 8) return;
    int64_t Value = 0;
    for (char c : Digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (Hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (Hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return;
        Value = Value * (Hex ? 16 : 10) + d;
    }
    if (Value >= 256 && Value <= 65533) Mode = UnicodeMode;
    if (Value >= 65534 || (Value < 32 && !(Mode == OemMode && Value >= 1))) return;

    TDoc& D = Doc();
    D.UpdateInsertFormat(D.Caret, false);
    int32_t Code = int32_t(Value);
    if (Mode == OemMode) {
        if (Code < 32) {
            Code = OemPictograms[size_t(Code - 1)];
        } else {
            const WideString W = MultiByteToWide(kOemCodePage, std::string(1, char(uint8_t(Code))));
            if (W.size() == 1) Code = W[0];
            if (Code == 0xAD) Code = scOptionalHyphen;
        }
    }
    std::string FontName;
    const bool CurrentFont =
        Mode == AnsiMode || (Mode == OemMode && (Code == 160 || Code == scOptionalHyphen));
    if (CurrentFont) {
        if (FontManager) FontName = FontManager->GetRegFontName(D.CurCharFormat.Font);
    } else {
        D.GetFallbackFont(char16_t(Code), D.CurCharFormat, FontName);
    }
    if (FontName.empty()) {
        ShowInfoMsg("Sorry but no font on your system has a character with code " + Digits + ".");
        return;
    }
    TFlagScope ByCode(D, dfTypedByCode);
    D.PerformOperation(opInsertSymbol, {Code, FontName, uint8_t(Mode)});
}

// ==== L. Drag feedback ====================================================================

void TDocForm::ShowDragFeedback() {
    const TDocWindowServices& Services = DocWindowServices();
    if (Services.Status->StatusMode() != 2) {
        Services.Status->SetStatusMode(2);
        if (!(FFlags & dwDragSoundPlayed)) {
            if (!(FFlags & dwOleDragOver)) Services.Sounds->PlayEvent(seDragStart);
            FFlags |= dwDragSoundPlayed;
        }
    }
    const bool Copies = (FFlags & dwOleDragOver) ? FOleDragCopies : (FFlags & dwDragCopies) != 0;
    if ((FFlags & dwOleDragOver) && FOleDragIsClip)
        Services.Status->SetStatusText(u"Insert to where?");
    else if (Copies)
        Services.Status->SetStatusText(u"Copy to where?");
    else
        Services.Status->SetStatusText(u"Move to where?   Hold the Ctrl key down to copy");
}

} // namespace mv
