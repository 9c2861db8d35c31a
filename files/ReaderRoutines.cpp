#include "files/ReaderRoutines.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "files/LoadState.h"
#include "foundation/Formats.h"
#include "foundation/Styles.h"
#include "foundation/TextUtils.h"
#include "platform/base/Encoding.h"

namespace mv {

TPar* LastParagraph(TDoc& Doc) {
    return Doc.Paragraphs.empty() ? nullptr : Doc.Paragraphs.back().get();
}

TPar& AppendReadParagraph(TDoc& Doc) {
    auto P = std::make_unique<TPar>(&Doc);
    P->Index = Doc.ParCount();
    Doc.Paragraphs.push_back(std::move(P));
    return *Doc.Paragraphs.back();
}

TField* AddReadField(TDoc& Doc, std::unique_ptr<TField> Field) {
    TField* Added = Field.get();
    Doc.Fields.push_back(std::move(Field));
    return Added;
}

TSection* FirstSection(TDoc& Doc) {
    return Doc.Sections.empty() ? nullptr : Doc.Sections.front().get();
}

TSection* LastSection(TDoc& Doc) {
    return Doc.Sections.empty() ? nullptr : Doc.Sections.back().get();
}

TSection* SectionBeforeLast(TDoc& Doc) {
    return Doc.Sections.size() >= 2 ? Doc.Sections[Doc.Sections.size() - 2].get() : nullptr;
}

TSection& AppendReadSection(TDoc& Doc, std::unique_ptr<TSection> Section) {
    Doc.Sections.push_back(std::move(Section));
    return *Doc.Sections.back();
}

int32_t FindStyleBySourceNumber(const TStyleList& List, int32_t Number) {
    for (int32_t I = List.Count() - 1; I >= 0; --I)
        if (List[I].FileNumber == Number) return I;
    return 0;
}

TStyleNumberIndex::TStyleNumberIndex(const TStyleList& List) {
    // Later styles win, as the search from the last style finds them.
    for (int32_t I = 0; I < List.Count(); ++I)
        Index[List[I].FileNumber] = I;
}

int32_t TStyleNumberIndex::Find(int32_t Number) const {
    const auto It = Index.find(Number);
    return It == Index.end() ? 0 : It->second;
}

void ResolveStyleNumbers(TStyleList& List) {
    const TStyleNumberIndex Numbers(List);
    for (int32_t I = 0; I < List.Count(); ++I) {
        TStyle& S = List[I];
        S.NextStyle = Numbers.Find(S.NextStyle);
        S.ParFormat.Style = I;
    }
}

namespace {

// The character-format fields a style may toggle against its base: bold, italic, the two
// strike kinds, the caps kinds and the effects.
constexpr std::array<int, 10> ToggleFields = {2, 3, 4, 5, 9, 10, 11, 12, 13, 14};
constexpr int32_t ToggleMarker = 129;

// Cuts every cycle of based-on links once: the style of the cycle that is based on its
// lowest-indexed member is based on the first style instead (on none when the first style
// is in the cycle or leads into it). Each style is walked once.
void BreakBasedOnCycles(TStyleList& List) {
    const int32_t N = List.Count();
    // The styles the first style's chain reaches: basing one of them on it would close a
    // new cycle.
    std::vector<uint8_t> FromFirst(size_t(N), 0);
    for (int32_t B = 0, Steps = 0; List.IsValidIndex(B) && !FromFirst[size_t(B)] && Steps < N;
         B = List[B].BasedOn, ++Steps)
        FromFirst[size_t(B)] = 1;
    enum : uint8_t { Unseen, OnPath, Done };
    std::vector<uint8_t> State(size_t(N), Unseen);
    std::vector<int32_t> Path;
    for (int32_t Start = 0; Start < N; ++Start) {
        Path.clear();
        int32_t X = Start;
        while (List.IsValidIndex(X) && State[size_t(X)] == Unseen) {
            State[size_t(X)] = OnPath;
            Path.push_back(X);
            X = List[X].BasedOn;
        }
        if (List.IsValidIndex(X) && State[size_t(X)] == OnPath) {
            const auto CycleStart = std::find(Path.begin(), Path.end(), X);
            const int32_t Lowest = *std::min_element(CycleStart, Path.end());
            for (auto It = CycleStart; It != Path.end(); ++It) {
                if (List[*It].BasedOn != Lowest) continue;
                List[*It].BasedOn = Lowest == 0 || FromFirst[size_t(*It)] ? -1 : 0;
                break;
            }
        }
        for (int32_t P : Path)
            State[size_t(P)] = Done;
    }
}

// Settles the toggled fields of every style, bases first: a toggle flips the value its base
// chain gives (the first base that sets the field), or the default. Effective holds, per style
// settled, the value its chain gives each toggle field, so that no chain is walked twice.
void ResolveStyleToggles(TStyleList& List, const TCharFormat& Defaults) {
    const int32_t N = List.Count();
    std::vector<std::array<int32_t, ToggleFields.size()>> Effective(static_cast<size_t>(N));
    std::vector<uint8_t> Done(size_t(N), 0);
    std::vector<int32_t> Pending;
    for (int32_t Start = 0; Start < N; ++Start) {
        // The unsettled styles from Start up its chain, settled from the top down.
        for (int32_t X = Start; List.IsValidIndex(X) && !Done[size_t(X)]; X = List[X].BasedOn) {
            Done[size_t(X)] = 1; // also stops a cycle left behind
            Pending.push_back(X);
        }
        while (!Pending.empty()) {
            const int32_t I = Pending.back();
            Pending.pop_back();
            TStyle& S = List[I];
            const int32_t Base = List.IsValidIndex(S.BasedOn) && S.BasedOn != I ? S.BasedOn : -1;
            for (size_t K = 0; K < ToggleFields.size(); ++K) {
                const int F = ToggleFields[K];
                const int32_t FromBase = Base >= 0 ? Effective[size_t(Base)][K] : NotSet;
                if (S.CharFormat[F] == ToggleMarker)
                    S.CharFormat[F] = ((FromBase != NotSet ? FromBase : Defaults[F]) & 0x7F) ^ 1;
                Effective[size_t(I)][K] = S.CharFormat[F] != NotSet ? S.CharFormat[F] : FromBase;
            }
        }
    }
}

} // namespace

void ResolveStyleInheritance(TStyleList& List, const TCharFormat& Defaults) {
    for (int32_t I = 0; I < List.Count(); ++I)
        if (List[I].BasedOn == I) List[I].BasedOn = -1;
    BreakBasedOnCycles(List);
    ResolveStyleToggles(List, Defaults);
}

bool IsFieldAtParStart(const TDocLoadState& State, const TField* Field) {
    if (!State.CurPar || !Field) return false;
    const TMemory& Text = State.CurPar->Text;
    constexpr uint32_t LeadingCodes = 0xC07FFFFFu;
    for (int32_t Pos = 0; Pos < Text.Size;) {
        const TTextItem Item = TextItemAt(Text, Pos);
        if (!Item.IsRecord() || !((LeadingCodes >> Item.Code) & 1u)) return false;
        if (Item.Code == 30 && uint32_t(Item.Value) == Field->Handle()) return true;
        Pos += Item.Len;
    }
    return false;
}

void CloseOpenFields(TDocLoadState& State) {
    if (!State.Doc) return;
    if (State.CurPar) {
        for (auto It = State.OpenFields.rbegin(); It != State.OpenFields.rend(); ++It)
            if (*It) AppendControlRecord(State.CurPar->Text, 31, int32_t((*It)->Handle()));
        if (!State.OpenFields.empty()) State.CurPar->TextChanged();
    }
    State.OpenFields.clear();
    auto& Fields = State.Doc->Fields;
    Fields.erase(std::remove(Fields.begin(), Fields.end(), nullptr), Fields.end());
}

namespace {

bool IsCodeLetter(uint8_t B) {
    return (B >= 'A' && B <= 'Z') || B >= 'a';
}

// Switch words of French, German and Spanish codes with their English forms (upper case,
// Windows-1252).
struct TSwitchWord {
    const char* English;
    std::array<const char*, 3> Foreign;
};
constexpr TSwitchWord SwitchWords[] = {
    {"ALPHABETIC", {"ALPHABETIQUE", "ALPHABETISCH", "ALFAB\xC9TICO"}},
    {"ARABIC",
     {"ARABE", "ARABISCH",
      "AR\xC1"
      "BIGO"}},
    {"CAPS", {"INITIALESMAJ", "INITIAL", "MAY\xDASCULAS"}},
    {"CARDTEXT", {"TEXTECARD", "GRUNDTEXT", "CARDTEXTO"}},
    {"CHARFORMAT",
     {"FORMATCAR", "ZEICHENFORMAT",
      "FORMATOCAR\xC1"
      "C"}},
    {"DOLLARTEXT", {"TEXTEMONNAIE", "W\xC4HRUNGSTEXT", "TEXTOMONEDA"}},
    {"FIRSTCAP", {"PREMIEREMAJ", "SATZANFANGGROSS", "PRIMERAMAY\xDAS"}},
    {"HEXLOWER", {"HEXMINUSCULE", "HEXKLEINBUCHSTABEN", "HEXMIN\xDAS"}},
    {"MERGEFORMAT", {"FUSIONFORMAT", "FORMATVERBINDEN", "COMFORMATO"}},
    {"ORDINAL", {"ORDINAL", "ORDNUNGSZAHL", "ORDINAL"}},
    {"ORDTEXT", {"TEXTEORD", "ORDTEXT", "ORDTEXTO"}},
    {"ROMANUPPER", {"ROMAINMAJUSCULE", "R\xD6MISCHGROSSBUCHSTABEN", "ROMANOMAY\xDAS"}},
};

const char* EnglishSwitchWord(const std::string& Upper) {
    for (const TSwitchWord& W : SwitchWords)
        for (const char* F : W.Foreign)
            if (Upper == F) return W.English;
    return nullptr;
}

} // namespace

bool NormalizeImportedFieldCode(std::string_view Code, int32_t& Kind, std::string& Result) {
    // Trim bytes up to 32 at both ends, then drop the control bytes left inside.
    size_t B = 0, E = Code.size();
    while (B < E && uint8_t(Code[B]) <= 32)
        ++B;
    while (E > B && uint8_t(Code[E - 1]) <= 32)
        --E;
    std::string S;
    S.reserve(E - B);
    for (size_t I = B; I < E; ++I)
        if (uint8_t(Code[I]) >= 32) S += Code[I];
    if (S.empty()) return false;

    // 255 asks for the type of the keyword; so does a number outside the keyword table (a
    // damaged Word field entry carries any byte), since type sets hold 96 bits only.
    if (Kind < 0 || Kind >= FieldTypeCount) {
        const std::string Word = S.substr(0, S.find(' '));
        if (Word == "?") return false;
        Kind = FieldTypeOfKeyword(Word);
        if (Kind < 0) return false;
    }
    const std::string Keyword = FieldKeyword(Kind);
    if (Keyword != "?") {
        size_t L = 0;
        while (L < S.size() && IsCodeLetter(uint8_t(S[L])))
            ++L;
        if (L > 0) S.replace(0, L, Keyword);
    }

    // Switch words, from the end backwards. Double quotes inside a run of letters are passed
    // over: they neither end the run nor belong to the word.
    const uint32_t Lcid = DesktopQueries().UserDefaultLocale();
    size_t I = S.size();
    while (I > 0) {
        if (!IsCodeLetter(uint8_t(S[I - 1]))) {
            --I;
            continue;
        }
        const size_t RunEnd = I;
        std::string Word;
        while (I > 0 && (IsCodeLetter(uint8_t(S[I - 1])) || S[I - 1] == '"')) {
            if (S[I - 1] != '"') Word.insert(Word.begin(), S[I - 1]);
            --I;
        }
        while (I < RunEnd && S[I] == '"')
            ++I; // a quote before the run is not part of it
        const char* English = EnglishSwitchWord(UpperCaseForLocale(Word, Lcid));
        if (English) S.replace(I, RunEnd - I, English);
    }
    Result = std::move(S);
    return true;
}

TField* ImportFieldCode(TDocLoadState& State, std::string_view Code, int32_t Kind) {
    if (!State.Doc || !State.CurPar) return nullptr;
    std::string Normal;
    if (!NormalizeImportedFieldCode(Code, Kind, Normal)) return nullptr;
    auto Field = std::make_unique<TField>();
    Field->Kind = fkField;
    Field->FieldType = uint8_t(Kind);
    Field->Code = std::move(Normal);
    Field->ReaderValue = State.CurPar->Index;
    Field->ReaderValue2 = State.CurPar->Text.Size;
    TField* Result = Field.get();
    AddReadField(*State.Doc, std::move(Field));
    State.OpenFields.push_back(Result);
    AppendControlRecord(State.CurPar->Text, 30, int32_t(Result->Handle()));
    State.CurPar->TextChanged();
    return Result;
}

TAutoList* FindListBySourceId(TDoc& Doc, int32_t Id) {
    if (Id == -1) return nullptr;
    for (auto& L : Doc.Lists)
        if (L && L->ListId == Id) return L.get();
    return nullptr;
}

bool AddOverrideToImportedList(TDoc& Doc, int32_t ListId, int32_t Number) {
    TAutoList* L = FindListBySourceId(Doc, ListId);
    if (!L) return false;
    L->OverrideIds.push_back(Number);
    return true;
}

int32_t MapImportedLanguageId(int32_t Id) {
    if (Id == 0) return int32_t(platform::UserDefaultLcid());
    if (Id >= 1 && Id <= 99) return Id + 1024;
    return Id;
}

std::string NormalizePathSeparators(std::string_view Path) {
    std::string S(Path);
    std::replace(S.begin(), S.end(), '/', '\\');
    std::string R;
    R.reserve(S.size());
    for (size_t I = 0; I < S.size(); ++I) {
        R += S[I];
        if (S[I] == '\\' && I + 1 < S.size() && S[I + 1] == '\\') ++I;
    }
    return R;
}

} // namespace mv
