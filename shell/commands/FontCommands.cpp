#include <string>

#include "document/Doc.h"
#include "document/PerformOp.h"
#include "foundation/Languages.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "shell/MainServices.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandParams.h"

namespace mv {

// File-local names in a namespace of their own: unity builds join several command files.
namespace font_commands {
namespace {

constexpr int32_t FormatBrushTool = 2;

// Sounds of the attribute toggles.
constexpr int32_t BoldSound = 4200, ItalicSound = 4220, UnderlineSound = 4240;

// The commands that open a toolbar box: the box they open.
int32_t ToolbarBoxOf(int32_t Command) {
    switch (Command) {
    case cmOpenFontBox:
        return cmFontName;
    case cmOpenFontSizeBox:
        return cmFontSize;
    default:
        return 0;
    }
}

// Commands that step a character field of the selection: the field and the step. A step of
// +-2000 goes to the next predefined size.
struct TStepCommand {
    int32_t Command;
    int32_t Field;
    int32_t Step;
};
constexpr TStepCommand StepCommands[] = {
    {cmShrinkFontSize, cfSize, -2},
    {cmGrowFontSize, cfSize, 2},
    {cmShrinkFontSizePredefined, cfSize, -2000},
    {cmGrowFontSizePredefined, cfSize, 2000},
    {cmCompressText, cfSpacing, -2},
    {cmExpandText, cfSpacing, 2},
    {cmOffsetUp, cfVertOffset, 1},
    {cmOffsetDown, cfVertOffset, -1},
};
const TStepCommand* FindStepCommand(int32_t Command) {
    for (const TStepCommand& S : StepCommands)
        if (S.Command == Command) return &S;
    return nullptr;
}

// The on/off attributes and the partners that switching one on turns off.
struct TToggleCommand {
    int32_t Command;
    int32_t Field;
    int32_t Sound;              // 0: none
    int32_t Partner1, Partner2; // -1: none
};
constexpr TToggleCommand ToggleCommands[] = {
    {cmBold, cfBold, BoldSound, -1, -1},
    {cmItalic, cfItalic, ItalicSound, -1, -1},
    {cmStrikeout, cfStrike, 0, cfDoubleStrike, -1},
    {cmDoubleStrikeout, cfDoubleStrike, 0, cfStrike, -1},
    {cmSmallCaps, cfSmallCaps, 0, cfAllCaps, -1},
    {cmAllCaps, cfAllCaps, 0, cfSmallCaps, -1},
    {cmTextShadow, cfShadow, 0, cfEmboss, cfEngrave},
};
const TToggleCommand* FindToggleCommand(int32_t Command) {
    for (const TToggleCommand& T : ToggleCommands)
        if (T.Command == Command) return &T;
    return nullptr;
}

// The document's selection as an operation's fragment argument.
TOpArg SelectionArg(TDoc& Doc) {
    if (Doc.Selection) return Doc.Selection.get();
    return std::monostate{};
}

// 12169 has no texts of its own and acts as Double Wave Underline.
constexpr int32_t LastUnderlineCommand = cmDoubleWaveUnderline + 1;

// The font and character commands. Each works with two character formats: the base (the
// document's current format, or the Format Brush's while the brush is on) and the change,
// which starts with nothing set and is applied to the selection at the end.
class TFontCommands : public TCommandHandler {
public:
    bool IsEnabled(TCommandManager& Manager, int32_t Command) override {
        if (Command == cmClearLanguageHistory) return true;
        TDoc* Doc = Manager.GetCommandDoc();
        if (!Doc) return false;
        if (Command == cmPasteFontFormat) return FontFormatClipboard.Filled;
        if (Command == cmShrinkPageCount) return Doc->EditedHeaderFooter == nullptr;
        if (Command == cmUnderlineColor || Command == cmResetFontFormat || FindStepCommand(Command))
            return !BrushOn();
        return true;
    }

    bool Execute(TCommandManager& Manager, int32_t Command, const void*) override {
        if (Command == cmClearLanguageHistory) {
            GetLangManager().History.clear();
            return true;
        }
        TDoc* Doc = Manager.GetCommandDoc();
        if (!Doc) return true;
        if (const int32_t Box = ToolbarBoxOf(Command)) {
            GetToolbarManager().OpenToolbarItem(Box);
            return true;
        }
        Doc->AddEditingTime();

        const bool Brush = BrushOn();
        // The base: the brush's stored format while the brush is on, else the document's.
        const TCharFormat Base = Brush ? FontFormatClipboard.CharFormat : Doc->CurCharFormat;
        const bool BrushCommand = Brush && IsBrushAttributeCommand(Command);
        TCharFormat Change;
        if (BrushCommand)
            Change = FontFormatClipboard.CharFormat;
        else
            ResetCharFormat(Change);
        uint8_t FlagByte = 0;

        if (const TToggleCommand* T = FindToggleCommand(Command)) {
            if (T->Sound) PlayEvent(T->Sound);
            Toggle(Change, T->Field, Base[T->Field], Brush);
            if (Change[T->Field] == 1) {
                if (T->Partner1 >= 0) Change[T->Partner1] = 0;
                if (T->Partner2 >= 0) Change[T->Partner2] = 0;
            }
        } else if (Command >= cmUnderline && Command <= LastUnderlineCommand) {
            PlayEvent(UnderlineSound);
            UnderlineToggle(Change, UnderlineKindOfCommand(Command), Base.Underline, Brush);
        } else if (Command == cmSuperscript || Command == cmSubscript) {
            const int32_t V = Command == cmSuperscript ? 1 : 2;
            if (Brush && Base.Script == 0)
                Change.Script = NotSet;
            else
                Change.Script = Base.Script == V ? 0 : V;
        } else if (Command == cmPasteFontFormat) {
            Change = FontFormatClipboard.CharFormat;
        } else if (Command == cmApplyHighlight) {
            const int32_t Col = Options.Internal.HiliteCol;
            Change.Highlight = Doc->HasSelection() && Base.Highlight == Col ? AutoColor : Col;
            FlagByte |= 1;
        } else if (Command == cmApplyFontColor) {
            const int32_t Col = Options.Internal.FontCol;
            const bool Sel = Doc->HasSelection();
            Change.Color = Sel && Base.Color == Col ? AutoColor : Col;
            if (!Sel) FlagByte |= 1;
        } else {
            // Commands that end here, without the closing application of the change.
            RunEnding(Manager, *Doc, Command);
            return true;
        }

        if (BrushCommand) {
            // The brush carries the new format; the document is untouched.
            FontFormatClipboard.CharFormat = Change;
            MainServices().Refresh->RequestUpdateUI();
            MainServices().Refresh->RepaintToolStates();
            MainServices().Refresh->FormatBrushFormatChanged();
            return true;
        }
        CharFormatDiff(Change, Doc->CurCharFormat);
        Change.Language = NotSet;
        for (int n = 0; n < CharFormatFieldCount; ++n)
            if (Change[n] != NotSet) {
                Doc->PerformOperation(
                    opFormatFont, TOpArgs{SelectionArg(*Doc), std::monostate{}, Change, FlagByte});
                break;
            }
        return true;
    }

private:
    static bool BrushOn() { return MainServices().Modes->ToolMode() == FormatBrushTool; }

    // An on/off attribute from base value B: a mixed selection gets it; the brush stops
    // carrying an attribute it has off; otherwise it flips.
    static void Toggle(TCharFormat& Change, int32_t Field, int32_t B, bool Brush) {
        if (B == NotSet)
            Change[Field] = 1;
        else if (Brush && B == 0)
            Change[Field] = NotSet;
        else
            Change[Field] = (B & 0x7F) ^ 1;
    }

    static void UnderlineToggle(TCharFormat& Change, int32_t Kind, int32_t B, bool Brush) {
        if (B == NotSet)
            Change.Underline = Kind;
        else if (Brush && B == 0)
            Change.Underline = NotSet;
        else
            Change.Underline = B == Kind ? ulNone : Kind;
    }

    static void RunEnding(TCommandManager& Manager, TDoc& Doc, int32_t Command) {
        if (const TStepCommand* S = FindStepCommand(Command)) {
            Doc.PerformOperation(opStepCharFormat, TOpArgs{S->Field, S->Step});
            return;
        }
        switch (Command) {
        case cmCopyFontFormat:
            // Always the document's format, also while the brush is on.
            FontFormatClipboard.CharFormat = Doc.CurCharFormat;
            FontFormatClipboard.Filled = true;
            MainServices().Refresh->FormatBrushFormatChanged();
            MainServices().Refresh->RepaintFormatPalette();
            break;
        case cmSymbolFont: {
            const std::string Face = "Symbol";
            Manager.ExecuteWithParam(cmFontName, &Face);
            break;
        }
        case cmShrinkPageCount:
            Doc.PerformOperation(opShrinkPageCount, TOpArgs{});
            break;
        case cmResetFontFormat:
            Doc.PerformOperation(opResetToStyleFormat,
                                 TOpArgs{SelectionArg(Doc), std::monostate{}, uint8_t(1)});
            break;
        default:
            // Underline Colour is set through the toolbar button's palette; the other
            // identifiers of the range change nothing.
            break;
        }
    }
};

} // namespace
} // namespace font_commands

std::unique_ptr<TCommandHandler> MakeFontCommands() {
    return std::make_unique<font_commands::TFontCommands>();
}

} // namespace mv
