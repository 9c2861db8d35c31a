/*
 * Edits a style sheet on a private copy and gives the result back to the document as a single
 * operation. The constructor copies the styles into Info and sets the list definitions aside;
 * edits then change the copy and note the affected document styles in Info->Changed and
 * Info->Deleted. Those two lists hold document indexes, while the methods take indexes into the
 * copy, so Source translates between them and must stay parallel to the copy. Apply passes Info to
 * PerformOperation, and without it the destructor only puts the list definitions back. The free
 * functions serve the dialogs: tree order, new names, deletion, and name and hot key checks.
 */
#include "panels/StyleSheetEdit.h"

#include <algorithm>
#include <any>
#include <cctype>

#include "document/Doc.h"
#include "document/FormatSteps.h"
#include "document/Lists.h"
#include "document/PerformOp.h"
#include "foundation/MsgBox.h"
#include "panels/HotKeyRules.h"
#include "shell/HotKeys.h"
#include "shell/KeyCode.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {
namespace style_sheet_edit {

// The size test comes first because this form of std::equal reads as many bytes from B as A has.
// Case is folded byte by byte, not by character.
bool SameNameNoCase(const std::string& A, const std::string& B) {
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [](unsigned char X, unsigned char Y) {
               // The unsigned char parameters matter: std::tolower is undefined for negative
               // values, which a plain char above 127 can be.
               return std::tolower(X) == std::tolower(Y);
           });
}

// Both names of each style are searched, because AddNewStyle uses the new name for both.
bool NameTaken(const TStyleList& List, const std::string& Name) {
    for (int32_t i = 0; i < List.Count(); ++i)
        if (SameNameNoCase(List[i].Name, Name) || SameNameNoCase(List[i].DisplayName, Name))
            return true;
    return false;
}

} // namespace style_sheet_edit
} // namespace

using namespace style_sheet_edit;

// Inserted text is not scanned again, so a style name that itself contains "%s" stays as it is.
// Once Args runs out, further placeholders are copied literally: "%s of %d" with only "A" gives "A
// of %d".
std::string FillIn(const std::string& Pattern, const std::vector<std::string>& Args) {
    std::string Out;
    size_t Next = 0;
    for (size_t i = 0; i < Pattern.size(); ++i) {
        if (Pattern[i] == '%' && i + 1 < Pattern.size() &&
            (Pattern[i + 1] == 's' || Pattern[i + 1] == 'd') && Next < Args.size()) {
            Out += Args[Next++];
            ++i;
        } else {
            Out += Pattern[i];
        }
    }
    return Out;
}

std::string HotKeyText(uint32_t Key) {
    return GetHotKeyManager().KeyCodeToText(Key);
}

// ---- The edited copy -------------------------------------------------------------------------

TStyleSheetEdit::TStyleSheetEdit(TDoc& ADoc)
    : Doc(ADoc), Info(std::make_shared<TFormatStyleListInfo>()) {
    Info->Styles = std::make_unique<TStyleList>(&Doc);
    if (Doc.Styles) Info->Styles->Assign(*Doc.Styles);
    // At the start the mapping is the identity: three styles give 0, 1, 2.
    for (int32_t i = 0; i < Info->Styles->Count(); ++i)
        Source.push_back(i);
    // Empty slots are saved as null, so that position i here and in Doc.Lists means the same list.
    for (const auto& L : Doc.Lists) {
        std::unique_ptr<TAutoList> Copy;
        if (L) {
            Copy = std::make_unique<TAutoList>();
            Copy->Assign(*L);
        }
        FSavedLists.push_back(std::move(Copy));
    }
}

// After Apply the saved definitions are cleared, so this restores nothing and leaves the applied
// change alone.
TStyleSheetEdit::~TStyleSheetEdit() {
    RestoreLists(false);
}

// Slots beyond the shorter of the two vectors, and slots null on either side, are left untouched.
void TStyleSheetEdit::RestoreLists(bool Keep) {
    const size_t Count = std::min(FSavedLists.size(), Doc.Lists.size());
    for (size_t i = 0; i < Count; ++i) {
        TAutoList* Now = Doc.Lists[i].get();
        const TAutoList* Saved = FSavedLists[i].get();
        if (!Now || !Saved || SameListDefinition(*Now, *Saved, false)) continue;
        // The edited definition has to be copied into Info before the saved one overwrites it
        // below. Slots of Info->Lists without a change stay null, which leaves the index as the
        // link to the document's list.
        if (Keep && Info) {
            Info->Lists.resize(Doc.Lists.size());
            Info->Lists[i] = std::make_unique<TAutoList>();
            Info->Lists[i]->Assign(*Now);
        }
        Now->Assign(*Saved);
    }
}

TStyleList& TStyleSheetEdit::Styles() {
    return *Info->Styles;
}

// Indexes into the copy are turned into document indexes before they are recorded. If style 1 of
// four was removed, Source is 0, 2, 3, and marking copy index 1 records document style 2. New
// styles have no document index and are skipped, and an index already recorded is not added twice.
void TStyleSheetEdit::MarkChanged(int32_t Index, bool WithDerived) {
    std::vector<int32_t> All{Index};
    if (WithDerived) Styles().GetDerivedStyles(Index, All, true);
    for (int32_t i : All) {
        if (i < 0 || size_t(i) >= Source.size() || Source[size_t(i)] < 0) continue;
        auto& C = Info->Changed;
        if (std::find(C.begin(), C.end(), Source[size_t(i)]) == C.end())
            C.push_back(Source[size_t(i)]);
    }
}

int32_t TStyleSheetEdit::AddNewStyle() {
    auto Style = std::make_unique<TStyle>(&Styles());
    Style->Name = NewStyleName(Styles());
    Style->DisplayName = Style->Name;
    // Count() does not include the new style yet, so the first style of an empty sheet gets no
    // base instead of itself.
    Style->BasedOn = Count() > 0 ? 0 : -1;
    ResetCharFormat(Style->CharFormat);
    ResetParFormat(Style->ParFormat);
    int32_t FileNumber = 0;
    for (int32_t i = 0; i < Count(); ++i)
        FileNumber = std::max(FileNumber, Styles()[i].FileNumber);
    // One above the highest number in use: with 0, 3 and 5 present the new style gets 6.
    Style->FileNumber = FileNumber + 1;
    const int32_t Index = Styles().Add(std::move(Style));
    // The style can follow itself only once Add has given it an index.
    Styles()[Index].NextStyle = Index;
    Source.push_back(-1);
    TStyleManager::IdentifyBuiltInStyles(Styles());
    return Index;
}

// Nothing is recorded in Info here. A caller deleting a style the document knows must read its
// Source entry first, as DeleteStyle does, because the entry disappears with the style.
void TStyleSheetEdit::RemoveStyle(int32_t Index) {
    if (!Styles().IsValidIndex(Index)) return;
    Styles().DeleteStyle(Index);
    Source.erase(Source.begin() + Index);
}

// Entries are filled in at the end only, so the mapping holds just for styles that were appended
// behind the existing ones.
void TStyleSheetEdit::SyncSources() {
    Source.resize(size_t(Count()), -1);
}

bool TStyleSheetEdit::HasChanges() const {
    for (size_t i = 0; i < std::min(FSavedLists.size(), Doc.Lists.size()); ++i)
        if (Doc.Lists[i] && FSavedLists[i] &&
            !SameListDefinition(*Doc.Lists[i], *FSavedLists[i], false))
            return true;
    // A new style appears in neither Deleted nor Changed, so the count reveals it. Adding one and
    // deleting an old one leaves the count equal, but then Deleted is not empty.
    return !Info->Deleted.empty() || !Info->Changed.empty() ||
           (Doc.Styles && Info->Styles->Count() != Doc.Styles->Count());
}

// The steps depend on their order: the edited definitions move into Info first, then the operation
// runs, and only then are the saved definitions dropped. If the operation throws, they are still
// there for the destructor.
void TStyleSheetEdit::Apply() {
    // The document's lists are as they were; the change brings the edited ones, undoably.
    RestoreLists(true);
    if (Info->Styles) TStyleManager::IdentifyBuiltInStyles(Styles());
    {
        // Reformatting the style's paragraphs leaves the view where the user put it.
        TFlagScope KeepView(Doc, {dfNoScrollClamp, dfNoScrollToCaret});
        Doc.PerformOperation(opFormatStyleList, TOpArgs{std::any(Info)});
    }
    // The lists the change brought are the document's own now.
    FSavedLists.clear();
    if (Doc.Styles) TStyleManager::IdentifyBuiltInStyles(*Doc.Styles);
    MainServices().Refresh->RequestStyleListRefresh();
}

// Walks depth first, calling Add for a parent before its children because they need the handle it
// returns.
void WalkStyleTree(const TStyleList& L, bool Flat,
                   const std::function<void*(void* Parent, int32_t Style)>& Add) {
    std::vector<bool> Placed(size_t(L.Count()), false);
    const auto ByName = [&L](std::vector<int32_t> Styles) {
        // The sort is stable, so names that differ only in letter case keep the order in which
        // they came in.
        std::stable_sort(Styles.begin(), Styles.end(), [&L](int32_t A, int32_t B) {
            const std::string &X = L[A].DisplayName, &Y = L[B].DisplayName;
            return std::lexicographical_compare(
                X.begin(), X.end(), Y.begin(), Y.end(),
                [](unsigned char P, unsigned char Q) { return std::tolower(P) < std::tolower(Q); });
        });
        return Styles;
    };
    std::function<void(void*, const std::vector<int32_t>&)> Level =
        [&](void* Parent, const std::vector<int32_t>& Styles) {
            for (int32_t i : ByName(Styles)) {
                if (Placed[size_t(i)]) continue;
                // Marked before descending, so a based-on cycle that leads back here stops instead
                // of recursing forever.
                Placed[size_t(i)] = true;
                void* Node = Add(Parent, i);
                if (Flat) continue;
                std::vector<int32_t> Children;
                L.GetDerivedStyles(i, Children, false);
                Level(Node, Children);
            }
        };
    std::vector<int32_t> Roots, Left;
    // A style based on itself counts as a root, like one whose base is no valid index.
    for (int32_t i = 0; i < L.Count(); ++i)
        if (Flat || !L.IsValidIndex(L[i].BasedOn) || L[i].BasedOn == i) Roots.push_back(i);
    Level(nullptr, Roots);
    // What is left hangs in a cycle. If styles 1 and 2 are based on each other, neither is a root
    // and both land in Left; the first by name goes to the top, the other under it, and its own
    // entry in Left is then skipped.
    for (int32_t i = 0; i < L.Count(); ++i)
        if (!Placed[size_t(i)]) Left.push_back(i);
    Level(nullptr, Left);
}

// The search ends because the list is finite. With "Style 1" and "style 2" present the result is
// "Style 3".
std::string NewStyleName(const TStyleList& List) {
    for (int32_t N = 1;; ++N) {
        const std::string Name = "Style " + std::to_string(N);
        if (!NameTaken(List, Name)) return Name;
    }
}

// ---- Deleting --------------------------------------------------------------------------------

bool DeleteStyle(TStyleSheetEdit& Edit, int32_t& Index) {
    TStyleList& L = Edit.Styles();
    if (!L.IsValidIndex(Index)) return false;
    const std::string Name = L[Index].DisplayName;
    // Index 0 is the default style, which is also the base AddNewStyle gives to new styles.
    if (Index == 0) {
        ShowInfoMsg(FillIn("Style \"%s\" is the default style and cannot be deleted.", {Name}));
        return false;
    }
    std::vector<int32_t> Derived;
    L.GetDerivedStyles(Index, Derived, true);
    bool WithDerived = false;
    if (!Derived.empty()) {
        std::string Names;
        for (int32_t d : Derived)
            Names += (Names.empty() ? "" : ", ") + L[d].DisplayName;
        const TModalResult R = ShowMsgDlg(
            FillIn("The following styles are based on the \"%s\" style:\r\r\r%s\r\r\rClick "
                   "\"Yes\" to delete \"%s\" with all its derivatives.\r\rClick \"No\" to delete "
                   "\"%s\" alone.",
                   {Name, Names, Name, Name}),
            mtConfirmation, mbYesNoCancel);
        // Any answer other than Yes or No leaves the sheet and Index untouched.
        if (R != mrYes && R != mrNo) return false;
        WithDerived = R == mrYes;
    } else {
        if (ShowMsgDlg(FillIn("Are you sure that you want to delete style \"%s\"?", {Name}),
                       mtConfirmation, mbYesNo) != mrYes)
            return false;
    }
    std::vector<int32_t> Gone{Index};
    if (WithDerived) Gone.insert(Gone.end(), Derived.begin(), Derived.end());
    // The binary searches and the removal from the back below both need ascending order.
    std::sort(Gone.begin(), Gone.end());
    TFormatStyleListInfo& Info = *Edit.Info;
    // Read while Source still matches the copy. A style made during the edit needs no record,
    // since the document never had it, and a deleted style is taken out of Changed so that it is
    // not listed in both.
    for (int32_t g : Gone) {
        const int32_t Src = Edit.Source[size_t(g)];
        if (Src < 0) continue;
        Info.Deleted.push_back(Src);
        Info.Changed.erase(std::remove(Info.Changed.begin(), Info.Changed.end(), Src),
                           Info.Changed.end());
    }
    // Counts the deleted styles in front of i, which is how far i moves down. With 2 and 5
    // deleted, index 4 becomes 3 and index 6 becomes 4.
    auto Before = [&Gone](int32_t i) {
        return int32_t(std::lower_bound(Gone.begin(), Gone.end(), i) - Gone.begin());
    };
    const int32_t Base = L[Index].BasedOn;
    // Worked out before the removal, while the base can still be read. Without a valid base the
    // default style is highlighted next.
    const int32_t NewIndex = L.IsValidIndex(Base) ? Base - Before(Base) : 0;
    if (Info.StyleIndex >= 0)
        Info.StyleIndex = std::binary_search(Gone.begin(), Gone.end(), Info.StyleIndex)
                              ? -1
                              : Info.StyleIndex - Before(Info.StyleIndex);
    // The surviving derived styles lose a base, so they count as changed. Derived already holds
    // the indirect ones, hence the false, and marking must precede the removal that shifts Source.
    if (!WithDerived)
        for (int32_t d : Derived)
            Edit.MarkChanged(d, false);
    // Removing the highest index first keeps the smaller ones in Gone valid.
    for (auto It = Gone.rbegin(); It != Gone.rend(); ++It)
        Edit.RemoveStyle(*It);
    Index = NewIndex;
    return true;
}

// ---- Checks ----------------------------------------------------------------------------------

TStyleListConflict FindStyleListConflict(const TStyleList& List) {
    // The first pair in list order wins, whichever kind it is: a shared key of styles 0 and 1 is
    // reported before a shared name of 0 and 2. Since both tests are symmetric, First is always
    // the smaller index.
    for (int32_t i = 0; i < List.Count(); ++i)
        for (int32_t j = 0; j < List.Count(); ++j) {
            if (i == j) continue;
            if (SameNameNoCase(List[i].DisplayName, List[j].DisplayName))
                return {TStyleListConflict::SameName, i, j};
            // Code 0 means no hot key, so styles without one do not clash.
            if (List[i].HotKeyCode != 0 && List[i].HotKeyCode == List[j].HotKeyCode)
                return {TStyleListConflict::SameHotKey, i, j};
        }
    return {};
}

// Style is passed apart from List, so a name can be checked before it is stored; the entry at
// Index is skipped, or an unchanged name would clash with itself.
std::string CheckStyleName(const TStyleList& List, int32_t Index, const TStyle& Style) {
    const std::string& Name = Style.DisplayName;
    if (Name.empty()) return "Style name cannot be blank.";
    if (Name.size() >= 256) return "Style name cannot be longer than 255 characters.";
    for (int32_t i = 0; i < List.Count(); ++i)
        if (i != Index && SameNameNoCase(List[i].DisplayName, Name))
            return FillIn("Style \"%s\" is already present in the style list being edited.",
                          {Name});
    // Display names were checked first, so a match here is with an internal name the user may not
    // see. The message therefore shows both, such as "Body(Main text)".
    for (int32_t i = 0; i < List.Count(); ++i)
        if (i != Index && SameNameNoCase(List[i].Name, Name))
            return FillIn("Style \"%s\" is already present in the style list being edited.",
                          {Name + "(" + List[i].DisplayName + ")"});
    return {};
}

TKeyOwner FindHotKeyOwner(const TStyleList& List, int32_t Index, uint32_t Key) {
    TKeyOwner O;
    if (Key == 0) return O;
    for (int32_t i = 0; i < List.Count(); ++i)
        if (i != Index && List[i].HotKeyCode == Key) {
            O.Kind = TKeyOwner::OtherStyle;
            O.Index = i;
            O.Text = List[i].DisplayName;
            return O;
        }
    // Escape and the moving keys stay with the document window even where a command lists
    // them, so they are refused before any owner is offered to give them up.
    if (IsReservedHotKey(Key)) {
        O.Kind = TKeyOwner::Reserved;
        return O;
    }
    O.Holder = mv::FindHotKeyOwner(GetHotKeyManager(), Key);
    switch (O.Holder.Kind) {
    case THotKeyOwner::okNone:
        return O;
    case THotKeyOwner::okCommand:
        O.Kind = TKeyOwner::Command;
        O.Index = O.Holder.Command;
        break;
    case THotKeyOwner::okValue:
        O.Kind = TKeyOwner::ComplexCommand;
        break;
    case THotKeyOwner::okPaletteItem:
        O.Kind = TKeyOwner::PaletteItem;
        O.Index = O.Holder.PaletteIndex;
        break;
    case THotKeyOwner::okSymbol:
        O.Kind = TKeyOwner::Symbol;
        break;
    }
    O.Text = DescribeHotKeyOwner(GetCommandManager(), O.Holder);
    // A command without a description is named by its number, so the question is not left blank.
    if (O.Text.empty() && O.Kind == TKeyOwner::Command) O.Text = std::to_string(O.Index);
    return O;
}

void TakeHotKeyFrom(const TKeyOwner& Owner, uint32_t Key) {
    // Holder, not Kind, decides here, so a result without a program-wide owner changes nothing.
    if (Owner.Holder.Kind == THotKeyOwner::okNone) return;
    TakeHotKeyFromOwner(GetHotKeyManager(), Owner.Holder, Key);
    MainServices().Refresh->RequestUpdateUI();
}

} // namespace mv
