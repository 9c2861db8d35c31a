// The e-book metadata record, its remembered form and the small text rules of the export.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "document/Doc.h"
#include "formats/epub/Ebook.h"
#include "foundation/Files.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "platform/base/Encoding.h"

namespace mv {

// The order must match TEbookField, because the encoder indexes this array by field and the
// decoder turns a tag's position back into a field number. Each tag has to stay three characters
// long, the width the decoder reads.
const std::array<std::string_view, EbookFieldCount> EbookMetaTags = {
    "TTL", "AUT", "SUB", "DSC", "PBL", "IDN", "CVR", "RHT", "PRC", "DAT"};

// A title of "Hi" as the sole text gives 11 bytes: "TTL", 04 00 00 00, then 48 00 69 00. Empty
// fields leave no record, so metadata without texts encodes to an empty vector.
std::vector<uint8_t> EncodeEbookMeta(const TSaveDocAsEbook_Options& Meta) {
    std::vector<uint8_t> Out;
    for (int F = 0; F < EbookFieldCount; ++F) {
        const WideString& Text = Meta[F];
        if (Text.empty()) continue;
        Out.insert(Out.end(), EbookMetaTags[size_t(F)].begin(), EbookMetaTags[size_t(F)].end());
        // The length counts bytes, not characters, which lets the decoder step over a record
        // without knowing its tag.
        const uint32_t Len = uint32_t(Text.size() * 2);
        for (int B = 0; B < 4; ++B)
            Out.push_back(uint8_t(Len >> (8 * B)));
        for (const char16_t C : Text) {
            Out.push_back(uint8_t(C & 0xFF));
            Out.push_back(uint8_t(C >> 8));
        }
    }
    return Out;
}

// Meta is not cleared first: a field without a record keeps the value it had, and when a tag
// occurs twice the later record wins. A caller that wants just the stored fields has to pass empty
// metadata, as FindEbookMeta does.
bool DecodeEbookMeta(const uint8_t* Data, size_t Size, TSaveDocAsEbook_Options& Meta) {
    size_t Pos = 0;
    while (Pos < Size) {
        // A record header is 7 bytes, three of tag and four of length; checking the remainder
        // first keeps the reads up to Pos + 6 inside the data.
        if (Size - Pos < 7) return false;
        const std::string_view Tag(reinterpret_cast<const char*>(Data + Pos), 3);
        const uint32_t Len = uint32_t(Data[Pos + 3]) | uint32_t(Data[Pos + 4]) << 8 |
                             uint32_t(Data[Pos + 5]) << 16 | uint32_t(Data[Pos + 6]) << 24;
        Pos += 7;
        // The length is compared with what remains instead of being added to Pos, so a huge value
        // cannot wrap around and pass.
        if (Len > Size - Pos || Len % 2 != 0) return false;
        const auto It = std::find(EbookMetaTags.begin(), EbookMetaTags.end(), Tag);
        if (It != EbookMetaTags.end()) {
            WideString Text(Len / 2, u'\0');
            for (size_t I = 0; I < Len / 2; ++I)
                Text[I] = char16_t(Data[Pos + 2 * I] | Data[Pos + 2 * I + 1] << 8);
            Meta[int(It - EbookMetaTags.begin())] = std::move(Text);
        }
        Pos += Len;
    }
    return true;
}

// The fixed key keeps the entry the same wherever that file lies. An empty DididoVoriFile matches
// nothing, so a document with an empty file name does not get the fixed key.
std::string EbookMetaKey(const TDoc& Doc, const std::string& DididoVoriFile) {
    if (!DididoVoriFile.empty() && Doc.FileName == DididoVoriFile) return "Didido Vori";
    return Doc.FileName;
}

// Meta is changed only when the key is found. The decoder's result is not passed on, so a damaged
// entry still counts as found and gives the fields read before the damage.
bool FindEbookMeta(const std::string& Key, TSaveDocAsEbook_Options& Meta) {
    for (const TEbookMetaEntry& E : Options.EbookMeta)
        if (E.FileName == Key) {
            Meta = {};
            DecodeEbookMeta(E.Data.data(), E.Data.size(), Meta);
            return true;
        }
    return false;
}

// An existing entry is overwritten in place, since the lookup stops at the first match and would
// never reach a second one appended under the same key.
void StoreEbookMeta(const std::string& Key, const TSaveDocAsEbook_Options& Meta) {
    for (TEbookMetaEntry& E : Options.EbookMeta)
        if (E.FileName == Key) {
            E.Data = EncodeEbookMeta(Meta);
            return;
        }
    Options.EbookMeta.push_back({Key, EncodeEbookMeta(Meta)});
}

std::string EpubChapterFileName(int32_t Number) {
    std::string S = std::to_string(Number);
    // 7 becomes "007.html" and 1234 stays "1234.html"; the test also keeps the unsigned
    // subtraction from wrapping on longer numbers.
    if (S.size() < 3) S.insert(0, 3 - S.size(), '0');
    return S + ".html";
}

namespace {

// Changes ASCII letters only, which is enough for the particles and suffixes it is compared with.
WideString Upper(const WideString& S) {
    WideString U = S;
    for (char16_t& C : U)
        if (C < 128) C = char16_t(std::toupper(int(C)));
    return U;
}

} // namespace

// "Jean de la Fontaine" splits into four words; "la" joins "Fontaine" as the surname, "Jean"
// follows the comma and "de" comes last, giving "la Fontaine, Jean de".
WideString EpubFileAs(const WideString& Author) {
    std::vector<WideString> Words;
    WideString Word;
    // The added space ends the last word, so it is stored by the same branch as the others.
    for (const char16_t C : Author + u" ") {
        if (C == u' ' || C == u',') {
            if (!Word.empty()) Words.push_back(Word);
            Word.clear();
        } else {
            Word += C;
        }
    }
    if (Words.empty()) return {};
    if (Words.size() == 1) return Words[0];
    // The particle is joined only when a third word is left to stand as the given name, so at
    // least two words remain for the indexing below.
    if (Words.size() > 2) {
        const WideString Particle = Upper(Words[Words.size() - 2]);
        if (Particle == u"LA" || Particle == u"LE") {
            Words[Words.size() - 2] += u" " + Words.back();
            Words.pop_back();
        }
    }
    size_t Surname = Words.size() - 1;
    if (Words.size() > 1) {
        const WideString Last = Upper(Words.back());
        // A suffix moves the surname one word back: "Martin King Jr" gives "King, Martin Jr".
        if (Last == u"JR" || Last == u"JR." || Last == u"II" || Last == u"III") Surname -= 1;
    }
    // When the surname is the first word, as in "King Jr", the second word takes the place after
    // the comma.
    const size_t First = Surname == 0 ? 1 : 0;
    WideString Out = Words[Surname] + u", " + Words[First];
    for (size_t I = 0; I < Words.size(); ++I)
        if (I != Surname && I != First) Out += u" " + Words[I];
    return Out;
}

namespace {

// Primary language numbers and their two-letter codes; "hr" and "sh" share one number and the
// first wins.
struct TLangCode {
    uint16_t Primary;
    const char* Code;
};
constexpr TLangCode LangCodes[] = {
    {0x36, "af"}, {0x01, "ar"}, {0x4d, "as"}, {0x2c, "az"}, {0x23, "be"}, {0x02, "bg"},
    {0x45, "bn"}, {0x03, "ca"}, {0x05, "cs"}, {0x06, "da"}, {0x07, "de"}, {0x08, "el"},
    {0x09, "en"}, {0x0a, "es"}, {0x25, "et"}, {0x2d, "eu"}, {0x29, "fa"}, {0x0b, "fi"},
    {0x38, "fo"}, {0x0c, "fr"}, {0x56, "gl"}, {0x47, "gu"}, {0x0d, "he"}, {0x39, "hi"},
    {0x1a, "hr"}, {0x0e, "hu"}, {0x2b, "hy"}, {0x21, "id"}, {0x0f, "is"}, {0x10, "it"},
    {0x11, "ja"}, {0x37, "ka"}, {0x3f, "kk"}, {0x4b, "kn"}, {0x12, "ko"}, {0x60, "ks"},
    {0x40, "ky"}, {0x27, "lt"}, {0x26, "lv"}, {0x2f, "mk"}, {0x4c, "ml"}, {0x50, "mn"},
    {0x4e, "mr"}, {0x3e, "ms"}, {0x61, "ne"}, {0x13, "nl"}, {0x14, "no"}, {0x48, "or"},
    {0x15, "pl"}, {0x16, "pt"}, {0x18, "ro"}, {0x19, "ru"}, {0x4f, "sa"}, {0x59, "sd"},
    {0x1a, "sh"}, {0x1b, "sk"}, {0x24, "sl"}, {0x1c, "sq"}, {0x1d, "sv"}, {0x41, "sw"},
    {0x49, "ta"}, {0x4a, "te"}, {0x1e, "th"}, {0x1f, "tr"}, {0x44, "tt"}, {0x22, "uk"},
    {0x20, "ur"}, {0x43, "uz"}, {0x2a, "vi"}, {0x04, "zh"},
};
static_assert(std::size(LangCodes) == 70);

} // namespace

// The low ten bits hold the primary language and the bits above them the regional variant, so
// 0x0816 reduces to 0x16 and gives "pt".
std::string EpubLanguageCode(int32_t Lcid) {
    const uint16_t Primary = uint16_t(Lcid) & 0x3FF;
    for (const TLangCode& L : LangCodes)
        if (L.Primary == Primary) return L.Code;
    return "en";
}

bool IsValidPublicationDate(const WideString& Date) {
    WideString D = Date;
    // Short forms are completed so that one check serves all three: "2024" becomes "2024-01-01"
    // and "2024-05" becomes "2024-05-01".
    if (D.size() == 4) D += u"-01-01";
    if (D.size() == 7) D += u"-01";
    if (D.size() != 10 || D[4] != u'-' || D[7] != u'-') return false;
    // Accepts only the digits 0 to 9, so signs and spaces fail. The length test above must come
    // first, as it keeps these indexes in range.
    auto Number = [&D](size_t From, size_t Count, int Min, int Max) {
        int V = 0;
        for (size_t I = From; I < From + Count; ++I) {
            if (D[I] < u'0' || D[I] > u'9') return false;
            V = V * 10 + (D[I] - u'0');
        }
        return V >= Min && V <= Max;
    };
    return Number(0, 4, 1, 9999) && Number(5, 2, 1, 12) && Number(8, 2, 1, 31);
}

std::vector<std::string> SplitFontFamilies(std::string Text) {
    // Each pass replaces two characters with one, so the text shrinks until no separator is left
    // and the loop ends.
    for (size_t P; (P = Text.find("||")) != std::string::npos;)
        Text.replace(P, 2, "\n");
    std::vector<std::string> Out;
    std::string Word;
    for (const char C : Text + "\n") {
        if (C == '\n' || C == '\r') {
            // Dropping empty words lets "\r\n" and blank lines pass without producing an empty
            // family name. Spaces are kept as part of the name.
            if (!Word.empty()) Out.push_back(Word);
            Word.clear();
        } else {
            Word += C;
        }
    }
    return Out;
}

// With no title in the document, "books/Tale.epub" gives the title "Tale".
TSaveDocAsEbook_Options EbookMetaOfDocument(const TDoc& Doc, const std::string& FileName) {
    TSaveDocAsEbook_Options M;
    M[efTitle] = !Doc.Title.empty()
                     ? Doc.Title
                     : platform::Utf8ToWide(std::filesystem::path(FileName).stem().string());
    if (!Doc.Author.empty()) {
        M[efAuthor] = Doc.Author;
    } else {
        // The user name of the personal settings; the login name while that is empty.
        std::string User = Options.General.UsrName;
        if (User.empty()) GetCurrentUserName(User);
        M[efAuthor] = platform::Utf8ToWide(User);
    }
    M[efSubject] = Doc.Subject;
    M[efDescription] = Doc.Comments;
    // The first ten characters of an ISO date and time are YYYY-MM-DD, a form
    // IsValidPublicationDate accepts.
    M[efDate] = platform::Utf8ToWide(FormatISODateTime(NowDateTime()).substr(0, 10));
    return M;
}

// A stored margin of 55 comes back as 40. MaxRuns and FontFiles keep their defaults, so the font
// files are those of the system.
TEbookSettings EbookSettingsFromOptions() {
    TEbookSettings S;
    S.Margins = std::clamp(Options.LoadSave.EbookMargins, 0, 40);
    S.EmbedFonts = Options.LoadSave.EbookFntEmbed;
    S.EmbedExceptions = Options.LoadSave.EbookFntEmbedEx;
    return S;
}

} // namespace mv
