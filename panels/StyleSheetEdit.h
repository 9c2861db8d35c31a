// Editing a document's style sheet on a copy: the copy with each style's index in the
// document's list (or -1 for a style made during the edit), new style names, deleting a style
// with or without its derived styles, the checks of the style editor and of the whole list,
// and handing the copy back to the document as one undoable style-sheet change.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Styles.h"
#include "panels/HotKeyRules.h"

namespace mv {

class TAutoList;
class TDoc;
class TFormatStyleListInfo;

// A copy of a document's style sheet being edited. The document's list definitions are
// copied aside too: the dialogs may change them while the edit runs, and whatever way the
// edit ends (Cancel, a refusal, an exception) they are given back exactly; Apply hands the
// changed ones to the undoable change instead.
class TStyleSheetEdit {
public:
    // The copy of Doc's style list; every style starts as its own source.
    explicit TStyleSheetEdit(TDoc& Doc);
    // Restores the list definitions that changed since the copy was taken.
    ~TStyleSheetEdit();
    TStyleSheetEdit(const TStyleSheetEdit&) = delete;
    TStyleSheetEdit& operator=(const TStyleSheetEdit&) = delete;

    TDoc& Doc;
    std::shared_ptr<TFormatStyleListInfo> Info;
    // Parallel to the copy: the index each style had in the document's list; -1 for new.
    std::vector<int32_t> Source;

    TStyleList& Styles();
    int32_t Count() { return Styles().Count(); }
    // Index and the styles derived from it (recursively) that existed before count as
    // changed (their paragraphs take the new formats).
    void MarkChanged(int32_t Index, bool WithDerived = true);
    // Adds a new style ("Style N", based on Normal, followed by itself); its index.
    int32_t AddNewStyle();
    // Drops a style (the last one added, after a cancelled New).
    void RemoveStyle(int32_t Index);
    // Styles added to the copy after it was taken (an import) become new styles.
    void SyncSources();
    // Whether anything would change the document.
    bool HasChanges() const;
    // Applies the copy to the document as one undoable change (list definitions changed
    // meanwhile included); the info is used up.
    void Apply();

private:
    std::vector<std::unique_ptr<TAutoList>> FSavedLists; // parallel to Doc.Lists at the start
    // Puts every saved definition back; with Keep the changed ones go into the info first.
    void RestoreLists(bool Keep);
};

// The styles of List as the style trees show them: every style once, each under its base
// (at the top without one, or when caught in a based-on cycle), siblings in display-name
// order (letter case ignored); Flat puts every style at the top. Add gets the parent's handle
// (null at the top) and the style, and returns the style's own handle.
void WalkStyleTree(const TStyleList& List, bool Flat,
                   const std::function<void*(void* Parent, int32_t Style)>& Add);

// "Style N" with the first N from 1 on that is neither a name nor a display name of the list
// (letter case ignored).
std::string NewStyleName(const TStyleList& List);

// Deletes the style at Index after asking (the default style is refused). Index becomes the
// style to highlight next (the deleted style's base); true when something was deleted.
bool DeleteStyle(TStyleSheetEdit& Edit, int32_t& Index);

// What the style list's check found: nothing, two styles with the same display name, or two
// styles with the same hot key (First before Second in list order).
struct TStyleListConflict {
    enum TKind { None, SameName, SameHotKey } Kind = None;
    int32_t First = -1, Second = -1;
};
TStyleListConflict FindStyleListConflict(const TStyleList& List);

// The style editor's name check of Style (at Index of List); the message, empty when valid.
std::string CheckStyleName(const TStyleList& List, int32_t Index, const TStyle& Style);

// Who else holds a hot key, as the style editor reports it.
struct TKeyOwner {
    enum TKind {
        None,
        OtherStyle,
        Command,
        ComplexCommand,
        PaletteItem,
        Symbol,
        Reserved
    } Kind = None;
    int32_t Index = -1; // the style or the command
    std::string Text;   // the owner as the question names it
    THotKeyOwner Holder; // the program-wide owner (command, value, palette item, symbol)
};
// Key at Index of List: another style, then the keys a style may not take (Escape and the
// moving keys without Alt), then a command, a complex command's value, a format palette item
// or a symbol. Reserved keys come before the program-wide owners, so that a key is never
// taken from its owner and then refused.
TKeyOwner FindHotKeyOwner(const TStyleList& List, int32_t Index, uint32_t Key);
// Takes Key from its owner (command, complex command, palette item or symbol).
void TakeHotKeyFrom(const TKeyOwner& Owner, uint32_t Key);
// The text of a key as the program shows it.
std::string HotKeyText(uint32_t Key);

// Pattern with each "%s" or "%d" replaced by the next of Args.
std::string FillIn(const std::string& Pattern, const std::vector<std::string>& Args);

} // namespace mv
