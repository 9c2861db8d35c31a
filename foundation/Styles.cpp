/*
 * Styles refer to one another by index into their owning TStyleList, so a change to a list's order
 * or members has to renumber BasedOn, NextStyle and ParFormat.Style. A style stores just the
 * fields it sets, with NotSet for the rest, and its effective format is found by merging the chain
 * of bases from the root down to the style itself. Import runs on a working copy that is written
 * back at the end, so a cancelled question drops the whole run. The style manager builds the
 * default list and ties styles to built-in ids by comparing names, which is why it runs again
 * after each import.
 */
#include "foundation/Styles.h"
#include "foundation/Hooks.h"

#include <algorithm>

#include "foundation/Exceptions.h"
#include "foundation/FormatDescr.h"
#include "foundation/Fonts.h"
#include "foundation/MsgBox.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"

namespace mv {

TStyleManager* StyleManager = nullptr;

// The position in this table is the built-in id, so the TBuiltInStyle constants and the French
// table depend on its order: entry 19 is "TOC 1", the value of bsTOC1.
const char* const BuiltInStyleNames[BuiltInStyleCount] = {
    "Normal",
    "Heading 1", "Heading 2", "Heading 3", "Heading 4", "Heading 5",
    "Heading 6", "Heading 7", "Heading 8", "Heading 9",
    "Index 1", "Index 2", "Index 3", "Index 4", "Index 5", "Index 6", "Index 7", "Index 8",
    "Index 9",
    "TOC 1", "TOC 2", "TOC 3", "TOC 4", "TOC 5", "TOC 6", "TOC 7", "TOC 8", "TOC 9",
    "Normal Indent", "Footnote Text", "Annotation Text", "Header", "Footer", "Index Heading",
    "Caption", "Table of Figures", "Envelope Address", "Envelope Return",
    "Footnote Reference", "Annotation Reference", "Line Number", "Page Number",
    "Endnote Reference", "Endnote Text", "Table of Authorities", "Macro Text", "TOA Heading",
    "List", "List 2", "List 3", "List 4", "List 5",
    "List Bullet", "List Bullet 2", "List Bullet 3", "List Bullet 4", "List Bullet 5",
    "List Number", "List Number 2", "List Number 3", "List Number 4", "List Number 5",
    "Title", "Closing", "Signature", "Default Paragraph Font", "Body Text", "Body Text Indent",
    "List Continue", "List Continue 2", "List Continue 3", "List Continue 4", "List Continue 5",
    "Message Header", "Subtitle", "Salutation", "Date", "Body Text First Indent",
    "Body Text First Indent 2", "Note Heading", "Body Text 2", "Body Text 3",
    "Body Text Indent 2", "Body Text Indent 3", "Block Text", "Hyperlink", "Followed Hyperlink",
    "Strong", "Emphasis", "Document Map", "Plain Text", "TOC Title",
};

// This program shows the stored English names.
const char* const* const BuiltInStyleDisplayNames = BuiltInStyleNames;

namespace {

// French names of the built-in styles (UTF-8 here; compared in the program's code page).
const char* const kFrenchStyleNames[BuiltInStyleCount] = {
    "Normal",
    "Titre 1", "Titre 2", "Titre 3", "Titre 4", "Titre 5", "Titre 6", "Titre 7", "Titre 8",
    "Titre 9",
    "Index 1", "Index 2", "Index 3", "Index 4", "Index 5", "Index 6", "Index 7", "Index 8",
    "Index 9",
    "TM 1", "TM 2", "TM 3", "TM 4", "TM 5", "TM 6", "TM 7", "TM 8", "TM 9",
    "Retrait normal", "Note de bas de page", "Annotation", "En-tête", "Pied de page", "",
    "Légende", "Table de nombres", "Adresse destinataire", "Adresse expéditeur",
    "Appel de note de bas de page", "", "Numéro de ligne", "Numéro de page",
    "Appel de note de fin", "Note de fin", "Table de références juridiques", "Texte de macro",
    "Titre de table de références",
    "Liste", "Liste 2", "Liste 3", "Liste 4", "Liste 5",
    "Liste à puces", "Liste à puces 2", "Liste à puces 3", "Liste à puces 4", "Liste à puces 5",
    "Liste à numéros", "Liste à numéros 2", "Liste à numéros 3", "Liste à numéros 4",
    "Liste à numéros 5",
    "Titre", "Salutations", "Signature", "Police par défaut", "Corps de texte",
    "Retrait corps de texte",
    "Liste continue", "Liste continue 2", "Liste continue 3", "Liste continue 4",
    "Liste continue 5",
    "En-tête de message", "Sous-titre", "Salutation", "Date", "Retrait corps et 1re ligne",
    "Retrait corps et 1re ligne 2", "En-tête de message", "Corps de texte 2", "Corps de texte 3",
    "Retrait corps de texte 2", "Retrait corps de texte 3", "Texte en majuscules",
    "Lien hypertexte", "Lien hypertexte suivi", "Gras", "Italique", "Plan de document",
    "Texte ordinaire", "Titre TM",
};

// Pure ASCII text is compared byte by byte with only A-Z folded, so the result there does not
// depend on the user's locale. As soon as either string holds a byte from 0x80 up, both go through
// the locale comparison as wide text.
bool SameTextNoCase(const std::string& a, const std::string& b) {
    bool ascii = true;
    // The bytes are read as unsigned char because a plain char may be signed, and an accented
    // letter would then be negative and count as ASCII.
    for (unsigned char c : a) ascii &= c < 0x80;
    for (unsigned char c : b) ascii &= c < 0x80;
    if (ascii) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
               });
    }
    return platform::CompareStringLocale(platform::UserDefaultLcid(), platform::NORM_IGNORECASE,
                                         platform::AnsiToWideAcp(a),
                                         platform::AnsiToWideAcp(b)) == 0;
}

// Lays the set fields of s over o. The two indents are merged together because a negative first
// indent (a hanging one) is balanced by a larger left indent; the other fields simply replace.
void MergeParFormat(TParFormat& o, const TParFormat& s) {
    const bool sf = s.FirstIndent != NotSet, sl = s.LeftIndent != NotSet;
    const bool of = o.FirstIndent != NotSet, ol = o.LeftIndent != NotSet;
    // With both indents in s, or none yet in o, there is nothing to balance and the pair is taken
    // as it is.
    if ((sf && sl) || (!of && !ol)) {
        o.FirstIndent = s.FirstIndent;
        o.LeftIndent = s.LeftIndent;
    } else if (!sf) {
        if (sl) {
            o.LeftIndent = s.LeftIndent;
            // Only the left indent is new and o hangs: the left indent grows by the hang, so the
            // first line starts at the new value. With FirstIndent -360 in o and LeftIndent 720 in
            // s, the result is 1080, and 1080 - 360 = 720.
            if (of && o.FirstIndent < 0) o.LeftIndent = s.LeftIndent - o.FirstIndent;
        }
    } else {
        // Only the first indent is new: the old hang is taken out of the left indent before
        // FirstIndent is overwritten, then the new hang is added. From Left 1080 and First -360, a
        // new First of -200 gives 720 and then 920, so the first line still starts at 720.
        if (ol && of && o.FirstIndent < 0) o.LeftIndent = o.LeftIndent + o.FirstIndent;
        o.FirstIndent = s.FirstIndent;
        if (o.LeftIndent != NotSet && s.FirstIndent < 0) o.LeftIndent = o.LeftIndent - s.FirstIndent;
    }
    for (int i = pfLineSpacing; i < ParFormatFieldCount; ++i)
        if (s[i] != NotSet) o[i] = s[i];
}

}  // namespace

// ---- TStyle --------------------------------------------------------------------------------

TStyle::TStyle(TStyleList* owner) : Owner(owner) {
    ResetCharFormat(CharFormat);
    ResetParFormat(ParFormat);
    // Must follow ResetParFormat, which would otherwise decide the value of List.
    ParFormat.List = 0;
}

// The owner is the one given, not the source's. FileNumber, UsedMark and OtherIndex start at their
// defaults, since Assign does not carry them over.
TStyle::TStyle(TStyleList* owner, const TStyle& source) : Owner(owner) {
    ResetCharFormat(CharFormat);
    ResetParFormat(ParFormat);
    Assign(source);
}

// BasedOn, NextStyle and ParFormat.Style are copied as plain numbers. They fit only a list with
// the same order as the source's; otherwise the caller must map them afterwards, as TStyleImporter
// does.
void TStyle::Assign(const TStyle& source) {
    BuiltInId = source.BuiltInId;
    BasedOn = source.BasedOn;
    NextStyle = source.NextStyle;
    Name = source.Name;
    DisplayName = source.DisplayName;
    HotKeyCode = source.HotKeyCode;
    CharFormat = source.CharFormat;
    ParFormat = source.ParFormat;
}

// Collects this style and its bases, then applies them from the root down so that the nearer style
// wins. If Normal sets Size 20 and a style based on it sets only Bold, the result has both.
void TStyle::GetEffectiveFormats(TCharFormat* charFormat, TParFormat* parFormat,
                                 int32_t flags) const {
    // The chain root first; a broken or cyclic base reference ends the chain.
    std::vector<const TStyle*> chain{this};
    if (Owner) {
        int32_t b = BasedOn;
        // A cycle of bases ends the chain where it comes round; a long chain is checked
        // through a mark per style rather than by searching the chain at every step.
        constexpr size_t ShortChain = 32;
        std::vector<uint8_t> seen;
        // The bound allows one entry more than the list holds, because this style may itself be a
        // copy outside the list.
        while (Owner->IsValidIndex(b) && chain.size() <= size_t(Owner->Count())) {
            const TStyle* s = &(*Owner)[b];
            if (chain.size() < ShortChain) {
                if (std::find(chain.begin(), chain.end(), s) != chain.end()) break;
            } else {
                // When the chain first reaches 32 styles, the marks are filled from all styles
                // already in it. Without this a cycle leading back to one of those early styles
                // would not be noticed here.
                if (seen.empty()) {
                    seen.assign(size_t(Owner->Count()), 0);
                    for (int32_t i = 0; i < Owner->Count(); ++i)
                        if (std::find(chain.begin(), chain.end(), &(*Owner)[i]) != chain.end())
                            seen[size_t(i)] = 1;
                }
                if (seen[size_t(b)]) break;
                seen[size_t(b)] = 1;
            }
            chain.push_back(s);
            b = s->BasedOn;
        }
    }
    std::reverse(chain.begin(), chain.end());

    // With efStartUnset, a field that no style in the chain sets stays NotSet, so the caller can
    // tell it from a value equal to the default.
    const bool startUnset = flags & efStartUnset;
    TCharFormat cf;
    TParFormat pf;
    if (startUnset) {
        ResetCharFormat(cf);
        ResetParFormat(pf);
    } else {
        cf = DefaultCharFormat;
        pf = DefaultParFormat;
        pf.WidowControl = 0;
        pf.InTable = NotSet;
    }
    for (const TStyle* s : chain) {
        for (int i = 0; i < CharFormatFieldCount; ++i)
            if (s->CharFormat[i] != NotSet) cf[i] = s->CharFormat[i];
        MergeParFormat(pf, s->ParFormat);
    }
    // Outline level and list are not inherited: whatever the bases merged in is replaced by this
    // style's own values. A style based on a heading does not become a heading level itself.
    pf.OutlineLevel = ParFormat.OutlineLevel;
    pf.List = ParFormat.List;
    if (!(flags & efKeepLanguage)) cf.Language = NotSet;

    if (parFormat) {
        // The list level's indents replace the merged ones only if the hook is installed and
        // returns true; otherwise the merged indents stay. A list style without a level counts as
        // level 0.
        if ((flags & efListIndents) && HasListFormat()) {
            const auto& indents = FoundationHooks().ListIndents;
            const int32_t level = ParFormat.ListLevel == NotSet ? 0 : ParFormat.ListLevel;
            int32_t first = 0, left = 0;
            if (indents && indents(ParFormat.List, level, first, left)) {
                pf.FirstIndent = first;
                pf.LeftIndent = left;
            }
        }
        // A level means nothing without a list, so for a style without one any merged ListLevel is
        // dropped, to 0 or, with efStartUnset, to NotSet. Likewise an unset outline level becomes
        // 9 only when starting from the defaults.
        int32_t fallbackLevel = NotSet;
        if (!startUnset) {
            if (pf.OutlineLevel == NotSet) pf.OutlineLevel = 9;
            fallbackLevel = 0;
        }
        if (!HasListFormat()) pf.ListLevel = fallbackLevel;
        *parFormat = pf;
    }
    if (charFormat) *charFormat = cf;
}

void TStyle::GetDescription(bool withBase, std::string& text) const {
    const bool hasBase = Owner && Owner->IsValidIndex(BasedOn);
    FormatDescription(&CharFormat, &ParFormat, "; ", text, withBase && BasedOn == -1);
    // Only the direct base is named, and its formats are not spelled out. A style that adds
    // nothing to its base reads just "Normal", without a trailing " + ".
    if (withBase && hasBase) {
        const std::string& base = (*Owner)[BasedOn].DisplayName;
        text = text.empty() ? base : base + " + " + text;
    }
    // The hot key goes on a line of its own, and is left out if no hook is installed or the hook
    // has no text for the code.
    if (const auto& keyText = FoundationHooks().StyleHotKeyText; HotKeyCode != 0 && keyText) {
        const std::string key = keyText(HotKeyCode);
        if (!key.empty()) {
            if (!text.empty()) text += "\r\n";
            text += "Hot key: " + key;
        }
    }
}

// ---- TStyleList ----------------------------------------------------------------------------

TReplaceAnswer AskReplaceStyleByMessage(const std::string& displayName) {
    MessageDlgInfo.LastButton = mbCancel;
    const TModalResult r = ShowMsgDlg(
        "Replace style \"" + displayName +
            "\" in destination style list with corresponding style from source style list?",
        mtConfirmation,
        TMessageButtons(ButtonSet(mbYes) | ButtonSet(mbNo) | ButtonSet(mbCancel) |
                        ButtonSet(mbNoToAll) | ButtonSet(mbYesToAll)));
    switch (r) {
    case mrYes:
        return TReplaceAnswer::Yes;
    case mrNo:
        return TReplaceAnswer::No;
    case mrNoToAll:
        return TReplaceAnswer::NoToAll;
    case mrYesToAll:
        return TReplaceAnswer::YesToAll;
    // Any other result, Cancel included, counts as Cancel, which ends the whole import rather than
    // skipping one style.
    default:
        return TReplaceAnswer::Cancel;
    }
}

// The style must not be null. Its BasedOn and NextStyle are kept as they come, so they must
// already be indices of this list or be mapped by the caller afterwards.
int32_t TStyleList::Add(std::unique_ptr<TStyle> style) {
    const int32_t index = Count();
    style->Owner = this;
    style->ParFormat.Style = index;
    // The list holds pointers, so growing it moves no style, and a reference to a TStyle stays
    // valid while others are added.
    Styles.push_back(std::move(style));
    return index;
}

void TStyleList::Assign(const TStyleList& source) {
    // Clearing the list would destroy the source if both were the same list.
    if (&source == this) return;
    Styles.clear();
    for (const auto& s : source.Styles) Styles.push_back(std::make_unique<TStyle>(this, *s));
}

// Styles based on the deleted one move to its base, then references above the gap drop by one. The
// order matters: if style 2 is based on 5, deleting it first gives its derived styles base 5, and
// the second loop turns that into 4, the new index of the same style.
void TStyleList::DeleteStyle(int32_t d) {
    if (!IsValidIndex(d)) return;
    const int32_t dBase = (*this)[d].BasedOn;
    for (auto& s : Styles)
        if (s.get() != Styles[size_t(d)].get() && s->BasedOn == d) s->BasedOn = dBase;
    for (int32_t i = 0; i < Count(); ++i) {
        if (i == d) continue;
        TStyle& s = (*this)[i];
        if (s.BasedOn > d) --s.BasedOn;
        // A style whose next style disappears goes on with style 0. If style 0 is the one deleted,
        // it is followed by itself instead, at the index it will have after the erase.
        if (s.NextStyle == d) s.NextStyle = d == 0 ? (i > d ? i - 1 : i) : 0;
        else if (s.NextStyle > d) --s.NextStyle;
    }
    Styles.erase(Styles.begin() + d);
    for (int32_t i = 0; i < Count(); ++i) (*this)[i].ParFormat.Style = i;
}

namespace {

// One run of ImportStyles on a working copy of the destination.
class TStyleImporter {
public:
    TStyleImporter(TStyleList& work, TImportStylesInfo& info, bool ask)
        : Work(work), Info(info), Ask(ask), ToDo(info.Selected) {}

    void Run() {
        while (!ToDo.empty()) ImportOne(ToDo.front());
    }

private:
    TStyleList& Work;
    TImportStylesInfo& Info;
    bool Ask;
    bool SkipAll = false;
    std::vector<int32_t> ToDo;
    std::vector<int32_t> Done;

    bool Selected(int32_t s) const {
        return std::find(Info.Selected.begin(), Info.Selected.end(), s) != Info.Selected.end();
    }
    bool IsDone(int32_t r) const { return std::find(Done.begin(), Done.end(), r) != Done.end(); }

    // Brings in source style s, with the styles it refers to, and returns its index in the
    // destination, or -1 if s is no source index. A style of the same name that is not replaced
    // still yields its index, so that references can point to it.
    int32_t ImportOne(int32_t s) {
        // Removed before the index is checked, repeats included, so that Run comes to an end even
        // with invalid or duplicate selections.
        std::erase(ToDo, s);
        if (!Info.Source || !Info.Source->IsValidIndex(s)) return -1;
        const TStyle& src = (*Info.Source)[s];
        int32_t r = Work.IndexOfName(src.Name);
        if (r == -1) {
            r = Work.Add(std::make_unique<TStyle>(&Work, src));
            // Marked as done before the references are followed. A style that names itself as next
            // comes back here, is found by name and is left alone, which ends the recursion.
            Done.push_back(r);
            Info.Added.push_back(r);
            // Replacing needs mode 1. With ReplaceSelectedOnly, a style reached only through a
            // reference is not replaced, though it is still added when its name is missing.
            ImportReferences(r);
        } else if (!IsDone(r) && Info.Mode == 1 && !SkipAll &&
                   (Selected(s) || !Info.ReplaceSelectedOnly)) {
            // Marked even if the answer is No, so the question comes at most once for each style.
            Done.push_back(r);
            bool replace = true;
            if (Ask) {
                const auto& ask = FoundationHooks().AskReplaceStyle;
                const TReplaceAnswer a =
                    ask ? ask(src.DisplayName) : AskReplaceStyleByMessage(src.DisplayName);
                switch (a) {
                // Caught in ImportStyles, which then discards the working copy.
                case TReplaceAnswer::Cancel: throw EAbort();
                case TReplaceAnswer::No: replace = false; break;
                case TReplaceAnswer::NoToAll:
                    replace = false;
                    Ask = false;
                    // Stops further replacing only; styles whose names are missing are still
                    // added.
                    SkipAll = true;
                    break;
                case TReplaceAnswer::YesToAll: Ask = false; break;
                case TReplaceAnswer::Yes: break;
                }
            }
            if (replace) {
                Work[r].Assign(src);
                // Assign has just copied the source's index into this field.
                Work[r].ParFormat.Style = r;
                Info.Replaced.push_back(r);
                ImportReferences(r);
            }
        }
        return r;
    }

    // BasedOn and NextStyle still hold source indices: map them to destination indices.
    void ImportReferences(int32_t r) {
        // Must run once for each copied style: a second run would take the mapped destination
        // indices for source indices. The Done list ensures this.
        const int32_t base = Work[r].BasedOn;
        if (base != -1) {
            const int32_t b = ImportOne(base);
            Work[r].BasedOn = b == r ? -1 : b;  // a style is never its own base
        }
        const int32_t next = Work[r].NextStyle;
        if (next != -1) Work[r].NextStyle = ImportOne(next);
    }
};

}  // namespace

// Only EAbort counts as a cancel. Another exception passes through with this list still
// unmodified, as nothing is written back before the run has finished.
bool TStyleList::ImportStyles(TImportStylesInfo& info, bool ask) {
    info.Added.clear();
    info.Replaced.clear();
    TStyleList work(Doc);
    work.Assign(*this);
    bool ok = true;
    try {
        TStyleImporter(work, info, ask).Run();
    } catch (const EAbort&) {
        ok = false;
    }
    if (ok) {
        const int32_t existing = Count();
        // Existing styles are assigned in place rather than exchanged, so their objects and
        // FileNumber survive.
        for (int32_t i = 0; i < existing; ++i) (*this)[i].Assign(work[i]);
        // New styles are appended in the order of the working copy and get the same indices there
        // and here, so the references between them stay right.
        for (int32_t i = existing; i < work.Count(); ++i)
            Add(std::make_unique<TStyle>(this, work[i]));
    }
    TStyleManager::IdentifyBuiltInStyles(*this);
    return ok;
}

// Searches from the end, so the last of several styles with the same name is found.
int32_t TStyleList::IndexOfName(const std::string& name) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (SameTextNoCase((*this)[i].Name, name)) return i;
    return -1;
}

int32_t TStyleList::IndexOfDisplayName(const std::string& name) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (SameTextNoCase((*this)[i].DisplayName, name)) return i;
    return -1;
}

int32_t TStyleList::IndexOfBuiltIn(int32_t builtInId) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if ((*this)[i].BuiltInId == builtInId) return i;
    return -1;
}

// Key 0 stands for no hot key and would match a style without one; HotKeyInUse excludes it first.
int32_t TStyleList::IndexOfHotKey(uint32_t key) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if ((*this)[i].HotKeyCode == key) return i;
    return -1;
}

// Appends the bases to list, nearest first, without clearing it or adding index itself. If style 4
// is based on 2 and 2 on 0, it adds 2, 0. The step count stops a cycle after Count() entries.
void TStyleList::GetBasedOnChain(int32_t index, std::vector<int32_t>& list) const {
    if (!IsValidIndex(index)) return;
    int32_t b = (*this)[index].BasedOn;
    for (int32_t steps = 0; IsValidIndex(b) && steps < Count(); ++steps) {
        list.push_back(b);
        b = (*this)[b].BasedOn;
    }
}

// Appends to list without clearing it. The recursive form puts each style directly before its own
// descendants: with 1 and 2 based on 0, and 3 based on 1, the result for 0 is 1, 3, 2.
void TStyleList::GetDerivedStyles(int32_t index, std::vector<int32_t>& list,
                                  bool recursive) const {
    const int32_t n = Count();
    if (!recursive) {
        for (int32_t i = 0; i < n; ++i)
            if ((*this)[i].BasedOn == index && i != index) list.push_back(i);
        return;
    }
    // The styles based on each style, in index order, found in one pass; the walk is depth
    // first (a style, then the styles derived from it) without recursion, so that a long
    // chain of bases costs its length and no stack.
    std::vector<int32_t> first(size_t(n) + 2, 0), kids;
    // The counts are stored two places up so that the fill below can use first[b + 1] as a moving
    // write position. For three styles with bases -1, 0, 0 the counts are 0 0 2 0 0 and the sums 0
    // 0 2 2 2; after the fill first is 0 2 2 2 2, so style 0 owns kids[0] and kids[1].
    for (int32_t i = 0; i < n; ++i)
        if (IsValidIndex((*this)[i].BasedOn)) ++first[size_t((*this)[i].BasedOn) + 2];
    for (size_t i = 2; i < first.size(); ++i) first[i] += first[i - 1];
    kids.resize(size_t(first.back()));
    for (int32_t i = 0; i < n; ++i)
        if (IsValidIndex((*this)[i].BasedOn)) kids[size_t(first[size_t((*this)[i].BasedOn) + 1]++)] = i;
    // first[b] .. first[b + 1] now holds the styles based on b.
    if (!IsValidIndex(index)) {
        // Styles on an index outside the list (none, or -1) are found by the plain scan.
        for (int32_t i = 0; i < n; ++i)
            if ((*this)[i].BasedOn == index) list.push_back(i);
        return;
    }
    // A style on the current path is not entered again: a cycle of bases ends the walk.
    std::vector<uint8_t> onPath(size_t(n), 0);
    // Each entry holds a style and the position in kids of the next derived style to visit.
    std::vector<std::pair<int32_t, int32_t>> stack{{index, first[size_t(index)]}};
    onPath[size_t(index)] = 1;
    while (!stack.empty()) {
        auto& top = stack.back();
        if (top.second == first[size_t(top.first) + 1]) {
            onPath[size_t(top.first)] = 0;
            stack.pop_back();
            continue;
        }
        const int32_t child = kids[size_t(top.second++)];
        if (onPath[size_t(child)]) continue;
        list.push_back(child);
        onPath[size_t(child)] = 1;
        // This may reallocate the stack and invalidate top, so top must not be used after it.
        stack.emplace_back(child, first[size_t(child)]);
    }
}

// Looks from the front, unlike the searches above, and at the style's own fields only; a list or
// level set by a base does not count.
int32_t TStyleList::IndexOfListStyle(int32_t list, int32_t level) const {
    for (int32_t i = 0; i < Count(); ++i) {
        const TParFormat& p = (*this)[i].ParFormat;
        if (p.List == list && p.ListLevel == level) return i;
    }
    return -1;
}

// Each name carries its index, so the caller can reorder the names and still find the style.
void TStyleList::GetDisplayNames(std::vector<std::pair<std::string, int32_t>>& names) const {
    names.clear();
    for (int32_t i = 0; i < Count(); ++i) names.emplace_back((*this)[i].DisplayName, i);
}

// ---- TStyleManager -------------------------------------------------------------------------

TStyleManager::TStyleManager() {
    auto add = [&](const char* name, int32_t basedOn, int32_t next) -> TStyle& {
        auto s = std::make_unique<TStyle>(&DefaultStyles);
        s->Name = name;
        s->BasedOn = basedOn;
        s->NextStyle = next;
        return DefaultStyles[DefaultStyles.Add(std::move(s))];
    };
    // Has to be added first: the styles below use 0 as their base, and AddNormalStyle selects
    // index 0.
    TStyle& normal = add("Normal", -1, 0);
    // Without a font manager (tests), the label format's font is Arial's number too.
    normal.CharFormat.Font = FontManager ? FontManager->ArialFont : MarkLabelFormat.Font;
    normal.CharFormat.Size = 20;
    for (int32_t i = 1; i <= 9; ++i) {
        TStyle& h = add(BuiltInStyleNames[i], 0, 0);
        // Outline and list levels count from 0, so Heading 1 gets 0 and Heading 9 gets 8.
        h.ParFormat.OutlineLevel = i - 1;
        h.ParFormat.ListLevel = i - 1;
    }
    for (const char* name : {"Header", "Footer"}) {
        // Count() is read before the style is added and so is the index it is about to get: Header
        // becomes 10 with next style 10, and is followed by itself.
        TStyle& s = add(name, 0, DefaultStyles.Count());
        (void)s;
    }
    TStyle& title = add("TOC Title", -1, -1);
    title.CharFormat.Size = 24;
    title.CharFormat.Bold = 1;
    title.ParFormat.Alignment = 1;
    title.ParFormat.KeepWithNext = 1;
    title.ParFormat.SpaceBefore = 120;
    for (int32_t i = 1; i <= 9; ++i) {
        TStyle& toc = add(BuiltInStyleNames[bsTOC1 + i - 1], -1, -1);
        // Each level is 240 further in: TOC 1 at 0, TOC 3 at 480.
        toc.ParFormat.LeftIndent = (i - 1) * 240;
    }
    for (const char* name : {"Footnote Text", "Endnote Text"}) {
        TStyle& s = add(name, 0, DefaultStyles.Count());
        s.CharFormat.Size = 20;
    }
    // The styles above were given only a Name; their BuiltInId and DisplayName come from here.
    IdentifyBuiltInStyles(DefaultStyles);
}

// Derives the id from the name alone, trying shown names before stored ones, and ignores any id
// the style had. A match also restores the standard spelling, so "heading 1" becomes "Heading 1",
// and gives a heading its outline level, here 0.
void TStyleManager::IdentifyBuiltInStyles(TStyleList& list) {
    for (auto& sp : list.Styles) {
        TStyle& s = *sp;
        s.BuiltInId = -1;
        for (int32_t i = 0; i < BuiltInStyleCount && s.BuiltInId == -1; ++i)
            if (SameTextNoCase(BuiltInStyleDisplayNames[i], s.Name)) s.BuiltInId = i;
        for (int32_t i = 0; i < BuiltInStyleCount && s.BuiltInId == -1; ++i)
            if (SameTextNoCase(BuiltInStyleNames[i], s.Name)) s.BuiltInId = i;
        if (s.BuiltInId >= 0) {
            s.Name = BuiltInStyleNames[s.BuiltInId];
            s.DisplayName = BuiltInStyleDisplayNames[s.BuiltInId];
            if (s.IsHeading()) s.ParFormat.OutlineLevel = s.BuiltInId - 1;
        } else {
            // A style of the user's own is shown under its stored name.
            s.DisplayName = s.Name;
        }
    }
}

// Mode 0 leaves a Normal style already in the list as it is. The default Normal has no base and is
// its own next style, so no other style comes with it.
void TStyleManager::AddNormalStyle(TStyleList& list) const {
    TImportStylesInfo info;
    info.Mode = 0;
    info.Source = &DefaultStyles;
    info.Selected = {0};
    list.ImportStyles(info, false);
}

void TranslateStyleName(const std::string& name, std::string& result) {
    result.clear();
    const uint32_t lcid = platform::UserDefaultLcid();
    const WideString lower = platform::WideLowerCase(platform::AnsiToWideAcp(name), lcid);
    for (int32_t i = 0; i < BuiltInStyleCount; ++i) {
        // Some built-in styles have no French name here; without this test an empty name would
        // match the first of them.
        if (!*kFrenchStyleNames[i]) continue;
        const WideString french =
            platform::WideLowerCase(platform::Utf8ToWide(kFrenchStyleNames[i]), lcid);
        // The first match wins, which matters because "En-tête de message" occurs twice in the
        // table: it gives "Message Header", not "Note Heading".
        if (french.size() == lower.size() && french == lower) {
            result = BuiltInStyleNames[i];
            return;
        }
    }
}

}  // namespace mv
