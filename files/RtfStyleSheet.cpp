// The RTF style sheet: each entry becomes a style of the document's new style list (or
// updates its Normal style, or joins the file's character styles), and the numbers the file
// uses for styles become list indices once the sheet is read.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>

#include "document/Doc.h"
#include "document/Par.h"
#include "files/ReaderRoutines.h"
#include "files/RtfDestinationParts.h"
#include "files/RtfDestinations.h"
#include "files/RtfReader.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"

namespace mv {

namespace {

constexpr int32_t NoBasedOnNumber = 222; // "\sbasedon222": based on no style
constexpr size_t MaxStyleNameLength = 255;

// Hot-key modifier flags of "\keycode". A style's hot key is packed as the hot-key manager
// packs every key: the modifier flags in the low byte, the virtual key in the byte above.
constexpr uint32_t HotKeyShift = 1, HotKeyAlt = 2, HotKeyCtrl = 4;

// Passes over a line end at the read position: CR LF and LF CR count as one.
void PassLineEnd(TRtfReader& R) {
    const int C = R.Peek();
    R.Advance();
    const int N = R.Peek();
    if ((C == '\r' && N == '\n') || (C == '\n' && N == '\r')) R.Advance();
}

// "{\*\keycode ...}" inside a style entry (read position past the word).
uint32_t ReadHotKey(TRtfReader& R) {
    uint32_t Flags = 0, Key = 0;
    WalkRtfGroup(
        R,
        [&](const TRtfToken& Token, int32_t Word) {
            switch (Word) {
            case rwShift:
                Flags |= HotKeyShift;
                break;
            case rwAlt:
                Flags |= HotKeyAlt;
                break;
            case rwCtrl:
                Flags |= HotKeyCtrl;
                break;
            case rwFn:
                Key = uint32_t(Token.Param + 111) & 0xFFu;
                break;
            default:
                break;
            }
            return TRtfWalk::Continue;
        },
        [&](int32_t, bool) {
            R.SkipGroup();
            return TRtfWalk::Continue;
        },
        [&](uint8_t C) {
            if (C == '\r' || C == '\n') {
                PassLineEnd(R);
            } else if (C == '\\' && R.Peek(1) == '\'') {
                Key = R.ReadHexEscape();
            } else if (C == '\\') {
                const int N = R.Peek(1);
                R.Advance(N < 0 ? 1 : 2);
                if (N == '\\' || N == '{' || N == '}') Key = uint32_t(N);
            } else {
                Key = C;
                R.Advance();
            }
            return TRtfWalk::Continue;
        });
    return Key ? Flags | (Key << 8) : 0;
}

bool IsAsciiName(const std::string& Name) {
    return std::all_of(Name.begin(), Name.end(), [](char C) { return uint8_t(C) < 0x80; });
}

std::string AsciiLower(std::string Name) {
    for (char& C : Name)
        if (C >= 'A' && C <= 'Z') C = char(C + 32);
    return Name;
}

// The names of a sheet's styles without regard to case, kept as entries are added, so that
// whether a name is taken costs one look-up however long the sheet. The first style is asked
// directly (an entry may rename it); a name outside ASCII is compared the long way.
class TSheetNames {
public:
    bool Has(const TStyleList& Styles, const std::string& Name) const {
        if (!IsAsciiName(Name)) return Styles.IndexOfName(Name) != -1;
        if (Styles.Count() > 0 && IsAsciiName(Styles[0].Name) &&
            AsciiLower(Styles[0].Name) == AsciiLower(Name))
            return true;
        return Keys.count(AsciiLower(Name)) > 0;
    }
    void Add(const std::string& Name) {
        if (IsAsciiName(Name)) Keys.insert(AsciiLower(Name));
    }

private:
    std::unordered_set<std::string> Keys;
};

// One entry of the style sheet: the read position is past its "{" (and a "\*" marker).
// FirstTaken: whether an entry of the sheet already gave the list's first style its formats.
void ReadStyleEntry(TRtfReader& R, bool& FirstTaken, TSheetNames& Names) {
    TDoc& Doc = R.Doc;
    TStyleList& Styles = *Doc.Styles;
    auto Style = std::make_unique<TStyle>(&Styles);
    TStyle& S = *Style;
    int32_t CharStyleNumber = NotSet;
    bool SectionStyle = false;
    bool Named = false;
    R.CurStyle = &S;

    WalkRtfGroup(
        R,
        [&](const TRtfToken& Token, int32_t Word) {
            switch (Word) {
            case rwCs:
                CharStyleNumber = Token.Param;
                break;
            case rwSbasedon:
                S.BasedOn = Token.Param;
                break;
            case rwSnext:
                S.NextStyle = Token.Param;
                break;
            case rwDs:
                SectionStyle = true;
                break;
            default:
                R.HandleControlWord(Token, Word, S.CharFormat, S.ParFormat);
                break;
            }
            return TRtfWalk::Continue;
        },
        [&](int32_t Word, bool Star) {
            if (Word == rwKeycode) {
                EnterRtfGroup(R);
                S.HotKeyCode = ReadHotKey(R);
            } else if (Word == rwPn) {
                R.GroupInDestination();
            } else if (Word == rwStloverrides) {
                // Only the formatting given here stays with the style: the tab stops read
                // before it (the effective ones) go too.
                const int32_t Number = S.ParFormat.Style;
                ResetCharFormat(S.CharFormat);
                ResetParFormat(S.ParFormat);
                if (R.State.Tabs) R.State.Tabs->Clear();
                S.ParFormat.Style = Number;
                EnterRtfGroup(R);
                WalkRtfGroup(
                    R,
                    [&](const TRtfToken& Token, int32_t Inner) {
                        R.HandleControlWord(Token, Inner, S.CharFormat, S.ParFormat);
                        return TRtfWalk::Continue;
                    },
                    [&](int32_t, bool) {
                        R.SkipGroup();
                        return TRtfWalk::Continue;
                    },
                    [&](uint8_t) {
                        PassRtfByte(R);
                        return TRtfWalk::Continue;
                    });
            } else if (Word < 0 && !Star && R.Peek(1) != '\\') {
                // A plain group starts the name.
                Named = true;
                R.ReadDestinationText(&S.Name, nullptr);
                R.SkipRestOfGroup();
                return TRtfWalk::Stop;
            } else {
                R.SkipGroup();
            }
            return TRtfWalk::Continue;
        },
        [&](uint8_t C) {
            if (C == ' ') {
                R.Advance();
                return TRtfWalk::Continue;
            }
            if (C == '\r' || C == '\n') {
                PassLineEnd(R);
                return TRtfWalk::Continue;
            }
            // Any other character starts the name, which runs to the entry's end.
            Named = true;
            R.ReadDestinationText(&S.Name, nullptr);
            R.SkipRestOfGroup();
            return TRtfWalk::Stop;
        });
    R.CurStyle = nullptr;

    if (Named) {
        if (!S.Name.empty() && S.Name.back() == ';') S.Name.pop_back();
        if (S.Name.size() > MaxStyleNameLength) S.Name.resize(MaxStyleNameLength);
    }
    bool Dropped = SectionStyle;
    // Style 0, the style of paragraphs that name none: an entry without "\s" or with "\s0"
    // (a file saved here writes its first style so, under whatever name it has).
    const bool StyleZero = !SectionStyle && (S.ParFormat.Style == NotSet || S.ParFormat.Style == 0);
    // Once an entry gave it, a later "Normal" with a number of its own is a style of its own
    // (this program writes such a sheet when its first style has another name).
    if (CharStyleNumber == NotSet && Named && !FirstTaken &&
        (S.Name == "Normal" || (StyleZero && !S.Name.empty()))) {
        // The entry updates the list's first style.
        TStyle& First = Styles[0];
        if (S.Name != "Normal") First.Name = S.Name;
        FirstTaken = true;
        First.CharFormat = S.CharFormat;
        First.ParFormat = S.ParFormat;
        First.ParFormat.TabTable = RegisterRtfPendingTabs(R, S.ParFormat.TabTable);
        First.BasedOn = -1;
        First.FileNumber = 0;
        Dropped = true;
    } else if (CharStyleNumber == NotSet &&
               (S.ParFormat.Style == NotSet || (Named && Names.Has(Styles, S.Name)))) {
        Dropped = true;
    }
    if (CharStyleNumber != NotSet) {
        // Character styles are kept apart; the hyperlink rule and the note-reference fix-up
        // find them by their number.
        S.FileNumber = CharStyleNumber;
        S.CharFormat.CharStyle = CharStyleNumber;
        if (!R.State.Styles) R.State.Styles = std::make_unique<TStyleList>(&Doc);
        Style->Owner = R.State.Styles.get();
        R.State.Styles->Styles.push_back(std::move(Style));
    } else if (!Dropped) {
        S.FileNumber = S.ParFormat.Style;
        S.ParFormat.TabTable = RegisterRtfPendingTabs(R, S.ParFormat.TabTable);
        Names.Add(S.Name);
        Styles.Add(std::move(Style));
    }
    // The tab stops of an entry belong to it alone.
    if (R.State.Tabs) R.State.Tabs->Clear();
}

// Gives every style without a name "Style %d" with the first free number.
void NameUnnamedStyles(TStyleList& Styles) {
    TSheetNames Names;
    for (int32_t I = 1; I < Styles.Count(); ++I)
        Names.Add(Styles[I].Name);
    int32_t Next = 1;
    for (int32_t I = 0; I < Styles.Count(); ++I) {
        if (!Styles[I].Name.empty()) continue;
        std::string Name;
        do
            Name = "Style " + std::to_string(Next++);
        while (Names.Has(Styles, Name));
        Styles[I].Name = Name;
        Names.Add(Name);
    }
}

} // namespace

void ReadRtfStyleSheet(TRtfReader& R) {
    TDoc& Doc = R.Doc;
    // Whatever reaches the text while the sheet is read is no text of the document.
    TRtfDiscardScope Discard(R, true);
    const uint16_t SavedFlag = R.Flags & rfInStyleSheet;
    R.Flags |= rfInStyleSheet;

    auto Styles = std::make_unique<TStyleList>(&Doc);
    if (StyleManager && StyleManager->DefaultStyles.Count() > 0) {
        Styles->Add(std::make_unique<TStyle>(Styles.get(), StyleManager->DefaultStyles[0]));
    } else {
        auto Normal = std::make_unique<TStyle>(Styles.get());
        Normal->Name = "Normal";
        Normal->BuiltInId = bsNormal;
        Styles->Add(std::move(Normal));
    }
    Styles->Styles[0]->FileNumber = 0;
    Doc.Styles = std::move(Styles);

    bool FirstTaken = false;
    TSheetNames Names;
    R.StyleNumbersList = nullptr;
    WalkRtfGroup(
        R, [](const TRtfToken&, int32_t) { return TRtfWalk::Continue; },
        [&](int32_t, bool) {
            R.Advance(); // the entry's "{"
            if (R.Peek() == '\\' && R.Peek(1) == '*') R.Advance(2);
            ReadStyleEntry(R, FirstTaken, Names);
            return TRtfWalk::Continue;
        },
        [&](uint8_t) {
            PassRtfByte(R);
            return TRtfWalk::Continue;
        });

    TStyleList& List = *Doc.Styles;
    NameUnnamedStyles(List);
    ResolveStyleNumbers(List);
    const TStyleNumberIndex Numbers(List);
    for (int32_t I = 0; I < List.Count(); ++I) {
        TStyle& S = List[I];
        // An entry without "\sbasedon" is based on no style, as "\sbasedon222" says.
        S.BasedOn = S.BasedOn == NoBasedOnNumber || S.BasedOn < 0 ? -1 : Numbers.Find(S.BasedOn);
    }
    // The Normal style has no base.
    List[0].BasedOn = -1;
    ResolveStyleInheritance(List, R.State.DefaultCharFormat);
    // The file's styles are known as built-in styles by their names ("heading 1" is the
    // program's "Heading 1"), so that the commands that look for headings, notes or headers
    // find them.
    TStyleManager::IdentifyBuiltInStyles(List);

    R.Flags = uint16_t((R.Flags & ~rfInStyleSheet) | SavedFlag);
}

} // namespace mv
