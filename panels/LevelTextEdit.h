// The one-line editor of a numbered list level's text: free characters mixed with the
// placeholders (codes 0-8) of the numbers of levels 1-9. A placeholder shows its level's
// sample number on the level's colour and is moved, deleted and inserted as one token.
// TLevelTextTokens is the editing model (no window); TLevelTextEdit draws it and takes keys.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/ui/Controls.h"

namespace mv {

constexpr int32_t MaxLevelTextTokens = 255;

inline bool IsLevelPlaceholder(char16_t C) {
    return C <= 8;
}

class TLevelTextTokens {
public:
    // One token a character; the caret at Caret (clamped).
    void SetText(const WideString& Text, int32_t Caret = 0);
    WideString Text() const { return WideString(FTokens.begin(), FTokens.end()); }
    int32_t Count() const { return int32_t(FTokens.size()); }
    char16_t Token(int32_t I) const { return FTokens[size_t(I)]; }
    int32_t Caret() const { return FCaret; }
    void SetCaret(int32_t C);

    // Each is false (and changes nothing) where the editor beeps.
    bool Backspace();
    bool Delete();
    bool Insert(char16_t C);
    // Inserts at the caret up to the first character below 32 or the 255th token; the number
    // of characters taken (0 when the text was already full: a beep).
    int32_t Paste(const WideString& Text);
    void Home() { FCaret = 0; }
    void End() { FCaret = Count(); }
    void Left() {
        if (FCaret > 0) --FCaret;
    }
    void Right() {
        if (FCaret < Count()) ++FCaret;
    }
    // The position of the placeholder of Level (0-8), -1 when absent.
    int32_t IndexOf(char16_t Placeholder) const;
    // Removes every occurrence of the placeholder, moving the caret back over those before it.
    void RemovePlaceholder(char16_t Placeholder);
    // The token under x (from the first visible token), a token counted as passed when x is at
    // or beyond its left edge plus half its width.
    static int32_t TokenAt(const std::vector<int32_t>& Widths, int32_t First, int32_t X);

private:
    std::vector<char16_t> FTokens;
    int32_t FCaret = 0;
};

// The control. The dialog sets the placeholder callback (colour and display text of a code)
// and the change callback (called after every change of the tokens).
class TLevelTextEdit : public platform::TCustomControl {
public:
    explicit TLevelTextEdit(platform::TComponent* AOwner);

    TLevelTextTokens& Tokens() { return FTokens; }
    // Widths recomputed, first visible token adjusted to the caret, repainted.
    void UpdateDisplay();
    int32_t FirstVisible() const { return FFirst; }

    std::function<void(char16_t Code, TColor& Color, WideString& Text)> OnPlaceholder;
    std::function<void()> OnTokensChange;

    void Paint() override;
    void KeyDown(uint16_t& Key, platform::TShiftState Shift) override;
    void KeyPress(WideChar& Key) override;
    void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                   int Y) override;
    void MouseMove(platform::TShiftState Shift, int X, int Y) override;
    void DoEnter() override;
    void DoExit() override;
    bool WantsKey(uint16_t Key) const override;
    // Pastes the clipboard's text at the caret.
    void PasteFromClipboard();

private:
    WideString DisplayText(char16_t C, TColor* Color);
    void Changed();
    void PlaceCaret();
    TLevelTextTokens FTokens;
    std::vector<int32_t> FWidths;
    int32_t FFirst = 0;
};

} // namespace mv
