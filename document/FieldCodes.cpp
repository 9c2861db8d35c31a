/*
 * Translates field codes, the text commands behind fields, into options and back, and maps field
 * type numbers to keywords and display names. Most parsers work on the list from
 * TokenizeFieldCode, which splits the code, removes quotes and escapes and drops the keyword, so
 * they see only arguments and switches. The hyperlink and TOC builders escape their texts in the
 * form the tokenizer undoes. SYMBOL codes and the fallback display name are read from the raw text
 * instead. The functions share only constant tables and can be called in any order.
 */
#include "document/FieldCodes.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "document/Fields.h"
#include "foundation/Styles.h"
#include "foundation/TextUtils.h"

namespace mv {

namespace {

// Keywords by field type (the numbering of Word 97 files); "?" where a number has none.
constexpr std::array<const char*, FieldTypeCount> Keywords = {
    "?",
    "?",
    "BOOKMARK",
    "REF",
    "XE",
    "FTNREF",
    "SET",
    "IF",
    "INDEX",
    "TC",
    "STYLEREF",
    "RD",
    "SEQ",
    "TOC",
    "INFO",
    "TITLE",
    "SUBJECT",
    "AUTHOR",
    "KEYWORDS",
    "COMMENTS",
    "LASTSAVEDBY",
    "CREATEDATE",
    "SAVEDATE",
    "PRINTDATE",
    "REVNUM",
    "EDITTIME",
    "NUMPAGES",
    "NUMWORDS",
    "NUMCHARS",
    "FILENAME",
    "TEMPLATE",
    "DATE",
    "TIME",
    "PAGE",
    "=",
    "QUOTE",
    "?",
    "PAGEREF",
    "ASK",
    "FILLIN",
    "?",
    "NEXT",
    "NEXTIF",
    "SKIPIF",
    "MERGEREC",
    "DDE",
    "DDEAUTO",
    "?",
    "PRINT",
    "EQ",
    "?",
    "MACROBUTTON",
    "AUTONUMOUT",
    "AUTONUMLGL",
    "AUTONUM",
    "?",
    "LINK",
    "SYMBOL",
    "EMBED",
    "MERGEFIELD",
    "USERNAME",
    "USERINITIALS",
    "USERADDRESS",
    "BARCODE",
    "DOCVARIABLE",
    "SECTION",
    "SECTIONPAGES",
    "INCLUDEPICTURE",
    "INCLUDETEXT",
    "FILESIZE",
    "FORMTEXT",
    "FORMCHECKBOX",
    "NOTEREF",
    "TOA",
    "TA",
    "MERGESEQ",
    "?",
    "PRIVATE",
    "DATABASE",
    "AUTOTEXT",
    "COMPARE",
    "ADDIN",
    "?",
    "FORMDROPDOWN",
    "ADVANCE",
    "DOCPROPERTY",
    "?",
    "?",
    "HYPERLINK",
    "AUTOTEXTLIST",
    "LISTNUM",
    "?",
};

// Type is the same number that indexes Keywords. Types without an entry are shown by the first
// word of their code.
struct TDisplayName {
    int32_t Type;
    const char* Name;
};
constexpr TDisplayName DisplayNames[] = {
    {10, "Style Reference"},
    {13, "TOC"},
    {15, "Document Title"},
    {16, "Document Subject"},
    {17, "Document Author"},
    {18, "Document Keywords"},
    {19, "Document Comments"},
    {20, "Last Saved By"},
    {21, "Creation Date"},
    {22, "Last Save Date"},
    {23, "Print Date"},
    {26, "Page Count"},
    {27, "Word Count"},
    {28, "Character Count"},
    {29, "Document Filename"},
    {31, "Current Date"},
    {32, "Current Time"},
    {33, "Current Page Number"},
    {37, "Page Reference"},
    {57, "Symbol"},
    {65, "Number of Current Section"},
    {66, "Section Page Count"},
    {69, "Document File Size"},
    {72, "Note Reference"},
    {88, "Hyperlink"},
    {90, "List Element"},
};

// Works in one pass and does not search the inserted text again, so four backslashes become two
// when pairs are replaced by single ones. From must not be empty, since the position would then
// never advance.
void ReplaceAll(std::string& S, std::string_view From, std::string_view To) {
    std::string Out;
    Out.reserve(S.size());
    size_t Pos = 0;
    for (;;) {
        const size_t At = S.find(From, Pos);
        if (At == std::string::npos) break;
        Out.append(S, Pos, At - Pos);
        Out.append(To);
        Pos = At + From.size();
    }
    Out.append(S, Pos, std::string::npos);
    S = std::move(Out);
}

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

// Quoted for a code: the text escaped and between double quotes.
std::string Quoted(std::string_view S) {
    return "\"" + QuoteFieldText(S) + "\"";
}

// The first token that is no switch, skipping the arguments of the format and picture
// switches (a bookmark or style name never starts with a backslash).
std::string FirstPlainToken(const std::vector<std::string>& Tokens, size_t From = 0) {
    for (size_t i = From; i < Tokens.size(); ++i) {
        const std::string& T = Tokens[i];
        if (T == "\\*" || T == "\\@") {
            // Together with the loop's own step this passes over the argument, so the MERGEFORMAT
            // of a format switch is not returned as a bookmark.
            ++i;
            continue;
        }
        if (!T.empty() && T[0] != '\\') return T;
    }
    return {};
}

} // namespace

// ---- Field types ---------------------------------------------------------------------------

const char* FieldKeyword(int32_t FieldType) {
    // Numbers outside the table give the same "?" as its gaps, so the result is never null.
    if (FieldType < 0 || FieldType >= FieldTypeCount) return "?";
    return Keywords[size_t(FieldType)];
}

// The comparison ignores case. "?" is refused because it fills the gaps of the table and would
// otherwise match type 0.
int32_t FieldTypeOfKeyword(std::string_view Keyword) {
    if (Keyword.empty() || Keyword == "?") return -1;
    for (int32_t t = 0; t < FieldTypeCount; ++t) {
        const std::string_view K = Keywords[size_t(t)];
        if (K.size() == Keyword.size() &&
            std::equal(K.begin(), K.end(), Keyword.begin(), [](char A, char B) {
                // The cast keeps characters above 127 from reaching toupper as negative values,
                // for which it is undefined.
                return std::toupper(uint8_t(A)) == std::toupper(uint8_t(B));
            }))
            return t;
    }
    return -1;
}

// Returns null for a type without a display name; GetFieldDisplayName relies on that to fall back
// to the code.
const char* FieldTypeDisplayName(int32_t FieldType) {
    for (const TDisplayName& D : DisplayNames)
        if (D.Type == FieldType) return D.Name;
    return nullptr;
}

std::string GetFieldDisplayName(const TField& Field) {
    if (const char* Name = FieldTypeDisplayName(Field.FieldType)) return Name;
    std::string_view Code = Field.Code;
    // Leading spaces are skipped, so "  MERGEFIELD City" yields MERGEFIELD. A code of spaces alone
    // yields an empty name.
    const size_t Lead = Code.find_first_not_of(' ');
    Code.remove_prefix(Lead == std::string_view::npos ? Code.size() : Lead);
    const size_t Space = Code.find(' ');
    return std::string(Space == std::string_view::npos ? Code : Code.substr(0, Space));
}

// ---- Tokens, quoting and switches ------------------------------------------------------------

std::vector<std::string> TokenizeFieldCode(std::string_view Code) {
    // Separators are turned into line breaks first, and the lines then become tokens. HYPERLINK "a
    // b" \l "c" is split into four lines; without quotes and keyword the result is a b, \l and c.
    std::string S(Code);
    // Walking backwards, a quote is met as a closing one first: spaces outside quotes become
    // line breaks, and a quoted argument never sticks to the one after it.
    bool Inside = false;
    for (size_t i = S.size(); i-- > 0;) {
        const char C = S[i];
        if (C == ' ' && !Inside) {
            S[i] = '\r';
        } else if (C == '"' && (i == 0 || S[i - 1] != '\\')) {
            // A quote after a backslash belongs to the text and does not reach this toggle.
            Inside = !Inside;
            // For "a""b" a break goes in after the closing quote of the first argument. It lands
            // behind the current position, so the characters still to be visited do not shift.
            if (Inside && i + 1 < S.size() && S[i + 1] != '\r') S.insert(i + 1, 1, '\r');
        }
    }
    ReplaceAll(S, "\\\\", "\\");

    std::vector<std::string> Lines;
    size_t Start = 0;
    // Runs one step past the end so that the last line is collected as well. A CR LF pair counts
    // as a single break.
    for (size_t i = 0; i <= S.size(); ++i) {
        if (i < S.size() && S[i] != '\r' && S[i] != '\n') continue;
        if (i < S.size() || Start < S.size()) Lines.push_back(S.substr(Start, i - Start));
        if (i + 1 < S.size() && S[i] == '\r' && S[i + 1] == '\n') ++i;
        Start = i + 1;
    }

    std::vector<std::string> Tokens;
    for (std::string& L : Lines) {
        if (!L.empty() && L.front() == '"') L.erase(0, 1);
        if (!L.empty() && L.back() == '"') L.pop_back();
        // Repeated spaces and empty quoted arguments leave no token, so tokens are never empty and
        // callers may read their first character. A quoted space does survive as a token.
        if (L.empty()) continue;
        // Done after splitting and after the outer quotes are gone: the scan above knows an
        // escaped quote by its backslash, and a text quote at the start must not be stripped as a
        // delimiter.
        ReplaceAll(L, "\\\"", "\"");
        Tokens.push_back(std::move(L));
    }
    // The first token is dropped without a check, so a code passed without its keyword loses its
    // first argument.
    if (!Tokens.empty()) Tokens.erase(Tokens.begin()); // the keyword
    return Tokens;
}

// Puts a backslash before each quote and backslash, so C:\a becomes C:\\a. The surrounding quotes
// are left to the caller.
std::string QuoteFieldText(std::string_view S) {
    std::string R;
    R.reserve(S.size() + 4);
    for (char C : S) {
        if (C == '"' || C == '\\') R += '\\';
        R += C;
    }
    return R;
}

// The switch must equal a whole token, with the same case: \h is not found in \high, nor inside a
// longer quoted argument.
bool FieldCodeHasSwitch(std::string_view Code, std::string_view Switch) {
    if (Code.find(Switch) == std::string_view::npos) return false; // the common case, cheaply
    const std::vector<std::string> Tokens = TokenizeFieldCode(Code);
    return std::find(Tokens.begin(), Tokens.end(), Switch) != Tokens.end();
}

bool FieldCodeHasFormatSwitch(std::string_view Code, std::string_view Name) {
    if (Code.find(Name) == std::string_view::npos) return false;
    const std::vector<std::string> Tokens = TokenizeFieldCode(Code);
    // The name counts only directly after \*, so the same word used as an ordinary argument does
    // not match. Stopping one token early keeps the look-ahead within the list.
    for (size_t i = 0; i + 1 < Tokens.size(); ++i)
        if (Tokens[i] == "\\*" && Tokens[i + 1] == Name) return true;
    return false;
}

std::string FieldCodeSwitchArgument(std::string_view Code, std::string_view Switch) {
    const std::vector<std::string> Tokens = TokenizeFieldCode(Code);
    // Searched from the end, so the last occurrence of a repeated switch decides. A switch without
    // an argument gives an empty string, just like a missing switch.
    for (size_t i = Tokens.size(); i-- > 0;)
        if (Tokens[i] == Switch) return i + 1 < Tokens.size() ? Tokens[i + 1] : std::string();
    return {};
}

// ---- Parsers and builders ------------------------------------------------------------------

void ParseHyperlinkCode(std::string_view Code, std::string& Address, std::string& Location,
                        std::string& ScreenTip) {
    Address.clear();
    Location.clear();
    ScreenTip.clear();
    const std::vector<std::string> Tokens = TokenizeFieldCode(Code);
    for (size_t i = 0; i < Tokens.size(); ++i) {
        const std::string& T = Tokens[i];
        if (T == "\\l" || T == "\\o") {
            // Advancing past the argument keeps a location or screen tip from being taken as the
            // address. When a switch is repeated, its last argument wins.
            if (i + 1 < Tokens.size()) (T == "\\l" ? Location : ScreenTip) = Tokens[++i];
        } else if (Address.empty()) {
            Address = T;
        }
    }
}

std::string BuildHyperlinkCode(std::string Address, std::string_view Location,
                               std::string_view ScreenTip) {
    // Text with an @ is treated as a mail address unless it already has the prefix or contains //,
    // as a web address with an @ in it does.
    if (Address.find('@') != std::string::npos && Address.find("//") == std::string::npos &&
        Address.find("mailto:") == std::string::npos)
        Address.insert(0, "mailto:");
    std::string Code = "HYPERLINK ";
    // A link with only a location leaves the address out. Without a location the address is
    // written even when empty, as a pair of quotes.
    if (!Location.empty()) {
        if (!Address.empty()) Code += Quoted(Address) + " ";
        Code += "\\l " + Quoted(Location);
    } else {
        Code += Quoted(Address);
    }
    if (!ScreenTip.empty()) Code += " \\o " + Quoted(ScreenTip);
    return Code;
}

void ParseTocCode(std::string_view Code, TGenerateTOC_Options& Options) {
    // Every option is reset first, so the caller's earlier values do not show through: a bare TOC
    // code means three levels with page numbers that are not right-aligned.
    Options.ShowPageNumbers = true;
    Options.RightAlignPageNumbers = false;
    Options.TabLeader = 0;
    Options.Levels = 3;
    Options.ShowTitle = false;
    Options.Title.clear();
    const std::vector<std::string> Tokens = TokenizeFieldCode(Code);
    for (size_t i = 0; i < Tokens.size(); ++i) {
        const std::string& T = Tokens[i];
        const bool HasNext = i + 1 < Tokens.size();
        if (T == "\\e") {
            Options.ShowTitle = true;
            if (HasNext) Options.Title = Tokens[++i];
        } else if (T == "\\n") {
            Options.ShowPageNumbers = false;
        } else if (T == "\\o") {
            // Only a range that starts with 1 is accepted, and its last digit gives the depth:
            // "1-4" sets four levels. The clamp raises a final 0 to 1.
            if (HasNext && Tokens[i + 1][0] == '1') {
                const char Last = Tokens[i + 1].back();
                if (IsDigit(Last)) Options.Levels = std::clamp(Last - '0', 1, 9);
                ++i;
            }
        } else if (T == "\\p") {
            // The separator is skipped so that it is not examined as a switch of its own.
            if (HasNext) ++i;
        } else if (T.size() == 3 && T[0] == '\\' && T[1] == 'r' && IsDigit(T[2])) {
            Options.RightAlignPageNumbers = true;
            // The digit is the leader plus one, with 0 standing for 255: \r3 gives leader 2 and
            // \r0 gives 255.
            Options.TabLeader = T[2] == '0' ? 255 : T[2] - '0' - 1;
        }
    }
}

// Writes what ParseTocCode reads back. Leader 2 becomes \r3 and 255 becomes \r0; the limit of 9
// keeps the number to the single digit the parser expects. Page numbers that are not right-aligned
// are marked by \p with a space as separator, hidden ones by \n.
std::string BuildTocCode(const TGenerateTOC_Options& Options) {
    std::string Code = "TOC \\h \\o \"1-" + std::to_string(std::clamp(Options.Levels, 1, 9)) + "\"";
    if (Options.ShowPageNumbers && Options.RightAlignPageNumbers)
        Code += " \\r" +
                std::to_string(Options.TabLeader == 255 ? 0 : std::min(Options.TabLeader + 1, 9));
    else if (Options.ShowPageNumbers)
        Code += " \\p \" \"";
    else
        Code += " \\n";
    if (Options.ShowTitle) Code += " \\e " + Quoted(Options.Title);
    return Code;
}

void ParseSymbolCode(std::string_view Code, int32_t& CharCode, std::string& FontName) {
    FontName.clear();
    const size_t Space = Code.find(' ');
    // Without a space there is no argument: the character code falls back to 63 and the font name
    // stays empty.
    if (Space == std::string_view::npos) {
        CharCode = 63;
        return;
    }
    // The number is capped at 0x10FFFF, the highest Unicode code point, after each digit, so a
    // long run of digits cannot overflow. If no digit follows the space, the code is 0.
    int64_t N = 0;
    for (size_t i = Space + 1; i < Code.size() && IsDigit(Code[i]); ++i)
        N = std::min<int64_t>(N * 10 + (Code[i] - '0'), 0x10FFFF);
    CharCode = int32_t(N);
    const size_t F = Code.find("\\f ");
    if (F == std::string_view::npos || F + 4 > Code.size()) return;
    // The offset of 4 covers the switch, its space and the opening quote. For SYMBOL 183 \f
    // "Symbol" the name runs up to the closing quote; without one the font name stays empty.
    const size_t Close = Code.find('"', F + 4);
    if (Close == std::string_view::npos) return;
    FontName = std::string(Code.substr(F + 4, Close - (F + 4)));
}

// The font name goes in unescaped, because ParseSymbolCode takes it raw up to the next quote.
std::string BuildSymbolCode(int32_t CharCode, std::string_view FontName) {
    std::string Code =
        "SYMBOL " + std::to_string(CharCode) + " \\f \"" + std::string(FontName) + "\"";
    if (CharCode > 255) Code += " \\u";
    return Code;
}

// Returns true when \l is present. The first token that is neither a switch nor the argument of \*
// names the style.
bool ParseStyleRefCode(const TStyleList* Styles, std::string_view Code, int32_t& StyleIndex,
                       bool& InsertNumber, std::string& StyleName) {
    bool FromBottom = false;
    InsertNumber = false;
    StyleName.clear();
    bool Named = false;
    const std::vector<std::string> Tokens = TokenizeFieldCode(Code);
    for (size_t i = 0; i < Tokens.size(); ++i) {
        const std::string& T = Tokens[i];
        if (T == "\\l")
            FromBottom = true;
        else if (T == "\\n")
            InsertNumber = true;
        else if (T == "\\*")
            ++i;
        else if (!Named && T[0] != '\\') {
            StyleName = T;
            Named = true;
        }
    }
    // Everything from the first comma on is cut, so "Heading 1,h1" is looked up as "Heading 1".
    if (const size_t Comma = StyleName.find(','); Comma != std::string::npos)
        StyleName.erase(Comma);
    StyleIndex = -1;
    if (Styles && !StyleName.empty()) {
        // The name is tried as a style name, then as a display name, and last through its
        // translation to a built-in name. On a match StyleName becomes the list's own spelling;
        // otherwise the index is -1 and the name stays as the code gave it.
        StyleIndex = Styles->IndexOfName(StyleName);
        if (StyleIndex < 0) StyleIndex = Styles->IndexOfDisplayName(StyleName);
        if (StyleIndex < 0) {
            std::string BuiltIn;
            TranslateStyleName(StyleName, BuiltIn);
            if (!BuiltIn.empty()) StyleIndex = Styles->IndexOfName(BuiltIn);
        }
        if (StyleIndex >= 0) StyleName = (*Styles)[StyleIndex].Name;
    }
    return FromBottom;
}

// The order of switches and bookmark does not matter: PAGEREF Intro \h and PAGEREF \h Intro both
// give the bookmark Intro with Hyperlink set. Without a bookmark the name is empty.
void ParsePageRefCode(std::string_view Code, bool& Hyperlink, bool& RelativePos,
                      std::string& Bookmark) {
    const std::vector<std::string> Tokens = TokenizeFieldCode(Code);
    Hyperlink = std::find(Tokens.begin(), Tokens.end(), "\\h") != Tokens.end();
    RelativePos = std::find(Tokens.begin(), Tokens.end(), "\\p") != Tokens.end();
    Bookmark = FirstPlainToken(Tokens);
}

// Works like ParsePageRefCode, except that \f sets MarkFormat and \p is not reported.
void ParseNoteRefCode(std::string_view Code, bool& Hyperlink, bool& MarkFormat,
                      std::string& Bookmark) {
    const std::vector<std::string> Tokens = TokenizeFieldCode(Code);
    Hyperlink = std::find(Tokens.begin(), Tokens.end(), "\\h") != Tokens.end();
    MarkFormat = std::find(Tokens.begin(), Tokens.end(), "\\f") != Tokens.end();
    Bookmark = FirstPlainToken(Tokens);
}

// DATE \@ "d MMMM yyyy" gives d MMMM yyyy, with its spaces kept by the quotes. An empty result
// means the code has no picture.
std::string GetDatePicture(std::string_view Code) {
    return FieldCodeSwitchArgument(Code, "\\@");
}

// Case decides between the styles: \* roman gives 3 and \* ROMAN gives 4. If several are present,
// the earliest in the table wins. Without a match Default is returned, with 255 turned into 0.
int32_t FindNumberStyleSwitch(std::string_view Code, int32_t Default) {
    static constexpr const char* Names[] = {"alphabetic", "ALPHABETIC", "roman", "ROMAN"};
    for (int32_t s = 0; s < 4; ++s)
        if (FieldCodeHasFormatSwitch(Code, Names[s])) return s + 1;
    return Default == 255 ? 0 : Default;
}

} // namespace mv
