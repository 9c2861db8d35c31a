#include "files/ReaderRoutines.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Services.h"
#include "files/LoadState.h"
#include "foundation/Formats.h"
#include "foundation/Styles.h"
#include "foundation/TextUtils.h"
#include "platform/base/Encoding.h"

namespace mv {

int32_t FindStyleBySourceNumber(const TStyleList& List, int32_t Number) {
    for (int32_t I = List.Count() - 1; I >= 0; --I)
        if (List[I].FileNumber == Number) return I;
    return 0;
}

void MapStyleNumbers(TStyleList& List) {
    for (int32_t I = 0; I < List.Count(); ++I) {
        TStyle& S = List[I];
        S.NextStyle = FindStyleBySourceNumber(List, S.NextStyle);
        S.ParFormat.Style = I;
    }
}

namespace {

// The character-format fields a style may toggle against its base: bold, italic, the two
// strike kinds, the caps kinds and the effects.
constexpr std::array<int, 10> ToggleFields = {2, 3, 4, 5, 9, 10, 11, 12, 13, 14};
constexpr int32_t ToggleMarker = 129;

void ResolveStyleToggles(TStyleList& List, int32_t Index, const TCharFormat& Defaults,
                         std::vector<uint8_t>& Done) {
    if (Done[size_t(Index)]) return;
    Done[size_t(Index)] = 1; // also stops a cycle left behind
    TStyle& S = List[Index];
    if (List.IsValidIndex(S.BasedOn)) ResolveStyleToggles(List, S.BasedOn, Defaults, Done);
    for (int F : ToggleFields) {
        if (S.CharFormat[F] != ToggleMarker) continue;
        int32_t Value = Defaults[F];
        std::vector<int32_t> Chain;
        List.GetBasedOnChain(Index, Chain);
        for (int32_t B : Chain) {
            if (List[B].CharFormat[F] != NotSet) {
                Value = List[B].CharFormat[F];
                break;
            }
        }
        S.CharFormat[F] = (Value & 0x7F) ^ 1;
    }
}

} // namespace

void ResolveStyleInheritance(TStyleList& List, const TCharFormat& Defaults) {
    for (int32_t I = 0; I < List.Count(); ++I)
        if (List[I].BasedOn == I) List[I].BasedOn = -1;
    for (int32_t I = 0; I < List.Count(); ++I) {
        std::vector<int32_t> Chain, Derived;
        List.GetBasedOnChain(I, Chain);
        List.GetDerivedStyles(I, Derived, true);
        for (int32_t D : Derived) {
            if (std::find(Chain.begin(), Chain.end(), List[D].BasedOn) == Chain.end()) continue;
            // The first style cannot be based on itself.
            List[D].BasedOn = D == 0 ? -1 : 0;
            Chain.clear();
            List.GetBasedOnChain(I, Chain);
        }
    }
    std::vector<uint8_t> Done(size_t(List.Count()), 0);
    for (int32_t I = 0; I < List.Count(); ++I)
        ResolveStyleToggles(List, I, Defaults, Done);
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

    if (Kind == 255) {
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
    State.Doc->Fields.push_back(std::move(Field));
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

bool AddListOverrideNumber(TDoc& Doc, int32_t ListId, int32_t Number) {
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
