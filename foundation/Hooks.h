// The foundation library's open hooks: what its units need of the window layer, the shell,
// proofing, the document and the other subsystems built on top of it. The start-up root
// (app/) installs one set with SetFoundationHooks; every member left empty falls back to a
// harmless default (named with the member), so the library works windowless (tests, tools).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace mv {

namespace platform {
class TGdiBitmap;
}
class TMsgDlgPresenter;
class TMsgDlgHost;
class TOptionalAnswers;
class TLinkHost;
struct TPicturePixels;
enum class TReplaceAnswer;
enum class TTaskbarEdge;

struct TFoundationHooks {
    // ---- Message boxes and sounds (MsgBox.h)
    // Shows the boxes (the message-box window); unset: boxes answer Cancel, the plain box
    // is skipped.
    TMsgDlgPresenter* MsgDlgPresenter = nullptr;
    // What the program around a box does before and after it (shell); unset: the
    // TMsgDlgHost defaults.
    TMsgDlgHost* MsgDlgHost = nullptr;
    // The remembered answers of the optional questions (over the options); unset: every
    // question is asked.
    TOptionalAnswers* OptionalAnswers = nullptr;
    // Plays the sound the scheme assigns to a program event (sound manager); unset: silence.
    std::function<void(int32_t EventId)> PlayEvent;

    // ---- Links and dialogs (Links.h, DateTimeFormats.h)
    // Following a hyperlink (shell); unset: the TLinkHost defaults.
    TLinkHost* LinkHost = nullptr;
    // The folder browser: (title, folder in/out) -> picked; unset: nothing is picked.
    std::function<bool(const std::string& Title, std::string& Folder)> BrowseForFolder;
    // The full colour dialog preset to Color; unset: nothing is shown.
    std::function<bool(int32_t& Color)> RunColorDialog;

    // ---- Fonts (Fonts.h, Formats.h)
    // The manager added or removed private fonts: other windows learn of it (the font-change
    // broadcast); unset: nobody is told.
    std::function<void()> FontsChanged;
    // After RefreshFonts rebuilt the lists: the shell lays out the open documents again and
    // refills the symbol window's font box; unset: nothing.
    std::function<void()> FontsRefreshed;
    // A byte of each new font handle for the encryption entropy pool; unset: dropped.
    std::function<void(uint8_t)> AddFontEntropy;
    // The face shared by all character-set variants of a font number (the font manager);
    // unset: every font number is its own face.
    int32_t (*FontFaceId)(int32_t FontNumber) = nullptr;

    // ---- Colours (Colors.h)
    // After a system colour change: every document window repaints; unset: nothing.
    std::function<void()> RefreshDocuments;

    // ---- Drawing and cursors (DrawUtils.h, OffscreenBitmaps.h)
    // The find window's screen and normal-position rectangles; unset or false: both
    // coordinate systems are the same.
    std::function<bool(TRect& ScreenRect, TRect& NormalRect)> NormalPositionReference;
    // The pointer position in screen coordinates; unset: (0, 0).
    std::function<TPoint()> MousePosition;
    // Registers a loaded program cursor under its number (1-41); unset: not registered.
    std::function<void(int32_t Number, const TPicturePixels& Picture)> RegisterAppCursor;
    // Makes a cursor number the current pointer shape; unset: the shape stays.
    std::function<void(int32_t Number)> SetCurrentCursor;

    // ---- Styles (Styles.h)
    // The hot-key manager's text of a packed key code; unset: no key text.
    std::function<std::string(uint32_t KeyCode)> StyleHotKeyText;
    // Asks whether to replace a style (its display name); unset: AskReplaceStyleByMessage.
    std::function<TReplaceAnswer(const std::string& DisplayName)> AskReplaceStyle;

    // ---- Languages and proofing (Languages.h, TextUtils.h)
    // The languages of the registered spellcheckers, last registered first; unset: none.
    std::function<std::vector<uint32_t>()> SpellcheckerLanguages;
    // Whether a spellchecker covers a language; unset: none does.
    std::function<bool(uint32_t Lcid)> HasSpellchecker;
    // The 16 x 16 image marking such languages in language boxes; unset: no mark.
    std::function<const platform::TGdiBitmap*()> SpellcheckerMark;
    // The autocorrect options of a language accept capitals without accents; unset: no
    // language does.
    bool (*UnaccentedCapitals)(uint32_t Lcid) = nullptr;

    // ---- Format descriptions (FormatDescr.h)
    // A length in twips as the user sees it; unset: FormatTwips in the options' unit.
    std::function<std::string(int32_t Twips)> FormatTwips;
    // The display name of a font number; unset: the font manager's name.
    std::function<std::string(int32_t Font)> FontDisplayName;
    // The kind of the list a paragraph format names (0 bulleted, 1 numbered, 2 multilevel,
    // -1 unknown); unset: the list part of descriptions is left out.
    std::function<int32_t(int32_t List)> ListKind;
    // The first-line and left indents of a list's level; unset or false: unknown.
    std::function<bool(int32_t List, int32_t Level, int32_t& First, int32_t& Left)> ListIndents;

    // ---- Desktop and windows (SystemRoutines.h, SysFuncs.h, Files.h)
    // The desktop area free of panels; unset: 0, 0, 1024, 768.
    std::function<TRect()> WorkArea;
    // The edge of an auto-hiding panel; unset: none.
    std::function<TTaskbarEdge()> AutoHideTaskbar;
    // A virtual key is down now; unset: no key is.
    std::function<bool(int32_t VirtualKey)> IsKeyDown;
    // TShiftState bits of the keys and buttons held now; unset: none.
    std::function<uint32_t()> AsyncShiftState;
    // Sounds the desktop's beep of a type; unset: silence.
    std::function<void(uint32_t Type)> Beep;
    // The sound scheme gives the event a sound; unset: no event has one.
    std::function<bool(const std::string& Event)> HasSchemeSound;
    // Turns the desktop's minimise/restore animation on or off; unset: only the value is kept.
    std::function<void(bool On)> SetWindowAnimation;
    // Shows a window with a show command; unset: nothing is shown.
    std::function<void(void* Window, int32_t ShowCmd)> ShowWindow;
    // Another instance of the program runs (temporary files are then kept); unset: none.
    std::function<bool()> OtherInstanceRunning;

    // Calls Visit(Name, Member) for every member, in declaration order; the start-up test
    // uses it to find hooks nobody installs.
    template <class TVisit> void ForEach(TVisit&& Visit) const {
        Visit("MsgDlgPresenter", MsgDlgPresenter);
        Visit("MsgDlgHost", MsgDlgHost);
        Visit("OptionalAnswers", OptionalAnswers);
        Visit("PlayEvent", PlayEvent);
        Visit("LinkHost", LinkHost);
        Visit("BrowseForFolder", BrowseForFolder);
        Visit("RunColorDialog", RunColorDialog);
        Visit("FontsChanged", FontsChanged);
        Visit("FontsRefreshed", FontsRefreshed);
        Visit("AddFontEntropy", AddFontEntropy);
        Visit("FontFaceId", FontFaceId);
        Visit("RefreshDocuments", RefreshDocuments);
        Visit("NormalPositionReference", NormalPositionReference);
        Visit("MousePosition", MousePosition);
        Visit("RegisterAppCursor", RegisterAppCursor);
        Visit("SetCurrentCursor", SetCurrentCursor);
        Visit("StyleHotKeyText", StyleHotKeyText);
        Visit("AskReplaceStyle", AskReplaceStyle);
        Visit("SpellcheckerLanguages", SpellcheckerLanguages);
        Visit("HasSpellchecker", HasSpellchecker);
        Visit("SpellcheckerMark", SpellcheckerMark);
        Visit("UnaccentedCapitals", UnaccentedCapitals);
        Visit("FormatTwips", FormatTwips);
        Visit("FontDisplayName", FontDisplayName);
        Visit("ListKind", ListKind);
        Visit("ListIndents", ListIndents);
        Visit("WorkArea", WorkArea);
        Visit("AutoHideTaskbar", AutoHideTaskbar);
        Visit("IsKeyDown", IsKeyDown);
        Visit("AsyncShiftState", AsyncShiftState);
        Visit("Beep", Beep);
        Visit("HasSchemeSound", HasSchemeSound);
        Visit("SetWindowAnimation", SetWindowAnimation);
        Visit("ShowWindow", ShowWindow);
        Visit("OtherInstanceRunning", OtherInstanceRunning);
    }
};

// The installed hooks (all empty until the start-up root installs them).
const TFoundationHooks& FoundationHooks();
// Replaces the whole set; tests keep the previous set and put it back.
void SetFoundationHooks(const TFoundationHooks& Hooks);

} // namespace mv
