/*
 * Turns the letters and digits of an RTF control word into a word number, and converts between
 * bytes and hexadecimal text. ScanControlWord collects a word's name and parameter in a TRtfToken;
 * TagIndex looks the name up in the word table and gives its position there, or -1. That position
 * is what the destination and list-level tests expect, and callers read the parameter through the
 * ControlWord helpers. The hexadecimal and run-length routines at the end work on plain buffers
 * and keep no state between calls.
 */
#include "files/RtfTags.h"

#include <algorithm>

namespace mv {

// A word's position in this table is the number a look-up returns, so inserting or removing an
// entry shifts the numbers of all entries after it, and the rw constants must shift with them. The
// entry count must equal RtfWordCount: a missing entry would leave an empty string, whose first
// letter the TTagStrs constructor would still read.
const std::array<std::string_view, RtfWordCount> RtfWords = {
    "aenddoc",
    "aendnotes",
    "aftncn",
    "aftnnalc",
    "aftnnar",
    "aftnnauc",
    "aftnnchi",
    "aftnnrlc",
    "aftnnruc",
    "aftnrestart",
    "aftnrstcont",
    "aftnsep",
    "aftnsepc",
    "aftnstart",
    "alt",
    "annotation",
    "atnauthor",
    "atnicn",
    "atnid",
    "atnref",
    "atntime",
    "atrfend",
    "atrfstart",
    "author",
    "autosavedorigfmt",
    "autosavedorigname",
    "b",
    "bkmkend",
    "bkmkstart",
    "blue",
    "brdrcf",
    "brdrdash",
    "brdrdashd",
    "brdrdashdd",
    "brdrdashdotstr",
    "brdrdashsm",
    "brdrdb",
    "brdrdot",
    "brdremboss",
    "brdrengrave",
    "brdrhair",
    "brdrinset",
    "brdrnone",
    "brdroutset",
    "brdrs",
    "brdrth",
    "brdrthtnlg",
    "brdrthtnmg",
    "brdrthtnsg",
    "brdrtnthlg",
    "brdrtnthmg",
    "brdrtnthsg",
    "brdrtnthtnlg",
    "brdrtnthtnmg",
    "brdrtnthtnsg",
    "brdrtriple",
    "brdrw",
    "brdrwavy",
    "brdrwavydb",
    "buptim",
    "caps",
    "cell",
    "cellx",
    "cf",
    "charscalex",
    "chftn",
    "chftnsep",
    "chftnsepc",
    "clbrdrb",
    "clbrdrl",
    "clbrdrr",
    "clbrdrt",
    "clcbpat",
    "dididovori",
    "clpadb",
    "clpadfb",
    "clpadfl",
    "clpadfr",
    "clpadft",
    "clpadl",
    "clpadr",
    "clpadt",
    "clvertalb",
    "clvertalc",
    "clvertalt",
    "clvmgf",
    "clvmrg",
    "colno",
    "colortbl",
    "cols",
    "colsr",
    "colsx",
    "column",
    "colw",
    "comment",
    "company",
    "cpg",
    "creatim",
    "cs",
    "ctrl",
    "datafield",
    "deflang",
    "deflangcoding",
    "deftab",
    "deleted",
    "dn",
    "do",
    "doccomm",
    "dptxbxtext",
    "ds",
    "dskcharnr",
    "dskparnr",
    "dy",
    "embo",
    "emdash",
    "emfblip",
    "endash",
    "endnhere",
    "expnd",
    "expndtw",
    "f",
    "facingp",
    "falt",
    "fcharset",
    "fdecor",
    "fet",
    "fi",
    "field",
    "file",
    "filetbl",
    "fldinst",
    "fldrslt",
    "fmodern",
    "fn",
    "fnetwork",
    "fnil",
    "fontemb",
    "fontfile",
    "fonttbl",
    "footer",
    "footerf",
    "footerl",
    "footerr",
    "footery",
    "footnote",
    "fprq",
    "froman",
    "fs",
    "fscript",
    "fswiss",
    "ftnalt",
    "ftnbj",
    "ftncn",
    "ftnnalc",
    "ftnnar",
    "ftnnauc",
    "ftnnchi",
    "ftnnrlc",
    "ftnnruc",
    "ftnrestart",
    "ftnrstcont",
    "ftnrstpg",
    "ftnsep",
    "ftnsepc",
    "ftnstart",
    "ftntj",
    "generator",
    "green",
    "header",
    "headerf",
    "headerl",
    "headerr",
    "headery",
    "highlight",
    "hr",
    "htmautsp",
    "hyphauto",
    "hyphcaps",
    "hyphconsec",
    "hyphhotz",
    "hyphpar",
    "i",
    "ilvl",
    "impr",
    "info",
    "intbl",
    "jclisttab",
    "jpegblip",
    "jpegdata",
    "keep",
    "keepn",
    "keepnoff",
    "keepoff",
    "kerning",
    "keycode",
    "keywords",
    "landscape",
    "lang",
    "ldblquote",
    "levelfollow",
    "leveljc",
    "levellegal",
    "levelnfc",
    "levelnorestart",
    "levelnumbers",
    "levelpicture",
    "levelstartat",
    "leveltext",
    "lfolevel",
    "li",
    "line",
    "linebetcol",
    "list",
    "listhybrid",
    "listid",
    "listlevel",
    "listoverride",
    "listoverridecount",
    "listoverridestartat",
    "listoverridetable",
    "listpicture",
    "listsimple",
    "listtable",
    "listtext",
    "lndscpsxn",
    "lquote",
    "ls",
    "mac",
    "margb",
    "margbsxn",
    "margl",
    "marglsxn",
    "margmirror",
    "margr",
    "margrsxn",
    "margt",
    "margtsxn",
    "min",
    "mo",
    "nextfile",
    "nofpages",
    "nonshppict",
    "nosupersub",
    "nowidctlpar",
    "objalias",
    "objautlink",
    "objclass",
    "objdata",
    "object",
    "objemb",
    "objh",
    "objhtml",
    "objlink",
    "objname",
    "objocx",
    "objsect",
    "objtime",
    "objw",
    "operator",
    "outl",
    "outlinelevel",
    "page",
    "pagebb",
    "pagebboff",
    "paperh",
    "paperw",
    "par",
    "pard",
    "pghsxn",
    "pgncont",
    "pgndec",
    "pgnlcltr",
    "pgnlcrm",
    "pgnrestart",
    "pgnstarts",
    "pgnucltr",
    "pgnucrm",
    "pgwsxn",
    "pich",
    "pichgoal",
    "picprop",
    "picscalex",
    "picscaley",
    "pict",
    "picw",
    "picwgoal",
    "plain",
    "pn",
    "pnf",
    "pngblip",
    "pnhang",
    "pnindent",
    "pnlvl",
    "pnlvlblt",
    "pnprev",
    "pnseclvl",
    "pnstart",
    "pntext",
    "pntxta",
    "pntxtb",
    "printim",
    "private1",
    "qc",
    "qj",
    "ql",
    "qr",
    "rdblquote",
    "red",
    "result",
    "revtbl",
    "revtim",
    "ri",
    "row",
    "rquote",
    "rxe",
    "s",
    "sa",
    "saauto",
    "saftnnalc",
    "saftnnar",
    "saftnnauc",
    "saftnnchi",
    "saftnnrlc",
    "saftnnruc",
    "saftnrestart",
    "saftnrstcont",
    "saftnstart",
    "sb",
    "sbasedon",
    "sbauto",
    "sbkcol",
    "sbkeven",
    "sbknone",
    "sbkodd",
    "sbkpage",
    "scaps",
    "sec",
    "sect",
    "sectd",
    "sectfullsaved",
    "sftnbj",
    "sftnnalc",
    "sftnnar",
    "sftnnauc",
    "sftnnchi",
    "sftnnrlc",
    "sftnnruc",
    "sftnrestart",
    "sftnrstcont",
    "sftnrstpg",
    "sftnstart",
    "sftntj",
    "shad",
    "shift",
    "shppict",
    "sl",
    "slmult",
    "sn",
    "snext",
    "sp",
    "stloverrides",
    "strike",
    "striked",
    "stylesheet",
    "sub",
    "subject",
    "super",
    "sv",
    "tab",
    "tb",
    "tc",
    "template",
    "title",
    "titlepg",
    "tldot",
    "tlhyph",
    "tlul",
    "tqc",
    "tqdec",
    "tqr",
    "trbrdrb",
    "trbrdrh",
    "trbrdrl",
    "trbrdrr",
    "trbrdrt",
    "trbrdrv",
    "trcbpat",
    "trgaph",
    "trhdr",
    "trkeep",
    "trleft",
    "trowd",
    "trpaddb",
    "trpaddfb",
    "trpaddfl",
    "trpaddfr",
    "trpaddft",
    "trpaddl",
    "trpaddr",
    "trpaddt",
    "trqc",
    "trql",
    "trqr",
    "trrh",
    "trspdb",
    "trspdfb",
    "trspdfl",
    "trspdfr",
    "trspdft",
    "trspdl",
    "trspdr",
    "trspdt",
    "tx",
    "txe",
    "u",
    "uc",
    "ud",
    "ul",
    "ulc",
    "uld",
    "uldash",
    "uldashd",
    "uldashdd",
    "uldb",
    "ulhwave",
    "ulldash",
    "ulnone",
    "ulth",
    "ulthd",
    "ulthdash",
    "ulthdashd",
    "ulthdashdd",
    "ulthldash",
    "ululdbwave",
    "ulw",
    "ulwave",
    "up",
    "upr",
    "useltbaln",
    "version",
    "viewscale",
    "viewzk",
    "widctlpar",
    "widowctrl",
    "wmetafile",
    "xe",
    "yr",
};

namespace {

// Searched by std::binary_search, so the numbers must stay in ascending order. The array size must
// match the entries exactly: a size too large would fill the tail with zeros and break that order.
const std::array<int16_t, 94> DestinationWordList = {
    rwAftncn,
    rwAftnsep,
    rwAftnsepc,
    rwAnnotation,
    rwAtnauthor,
    rwAtnicn,
    rwAtnid,
    rwAtnref,
    rwAtntime,
    rwAtrfend,
    rwAtrfstart,
    rwAuthor,
    rwAutosavedorigfmt,
    rwAutosavedorigname,
    rwBkmkend,
    rwBkmkstart,
    rwBuptim,
    rwColortbl,
    rwComment,
    rwCompany,
    rwCreatim,
    rwDatafield,
    rwDo,
    rwDoccomm,
    rwDptxbxtext,
    rwFalt,
    rwField,
    rwFile,
    rwFiletbl,
    rwFldinst,
    rwFldrslt,
    rwFnetwork,
    rwFontemb,
    rwFontfile,
    rwFonttbl,
    rwFooter,
    rwFooterf,
    rwFooterl,
    rwFooterr,
    rwFootnote,
    rwFtncn,
    rwFtnsep,
    rwFtnsepc,
    rwGenerator,
    rwHeader,
    rwHeaderf,
    rwHeaderl,
    rwHeaderr,
    rwInfo,
    rwJpegdata,
    rwKeywords,
    rwLevelnumbers,
    rwLeveltext,
    rwLfolevel,
    rwList,
    rwListlevel,
    rwListoverride,
    rwListoverridetable,
    rwListpicture,
    rwListtable,
    rwListtext,
    rwNextfile,
    rwNonshppict,
    rwObjalias,
    rwObjclass,
    rwObjdata,
    rwObject,
    rwObjname,
    rwObjsect,
    rwObjtime,
    rwOperator,
    rwPicprop,
    rwPict,
    rwPn,
    rwPnseclvl,
    rwPntext,
    rwPntxta,
    rwPntxtb,
    rwPrintim,
    rwPrivate1,
    rwResult,
    rwRevtbl,
    rwRevtim,
    rwRxe,
    rwShppict,
    rwStylesheet,
    rwSubject,
    rwTc,
    rwTemplate,
    rwTitle,
    rwTxe,
    rwUd,
    rwUpr,
    rwXe,
};

// Kept in ascending order of word number, read row by row, because IsRtfListLevelWord uses a
// binary search. A new word goes in at its place in that order, and the array size grows with it.
const std::array<int16_t, 71> ListLevelWordList = {
    rwB,          rwCaps,        rwCf,        rwCharscalex, rwDn,        rwEmbo,    rwExpnd,
    rwExpndtw,    rwF,           rwFi,        rwFs,         rwHyphpar,   rwI,       rwImpr,
    rwJclisttab,  rwKeep,        rwKeepn,     rwKeepnoff,   rwKeepoff,   rwKerning, rwLi,
    rwNosupersub, rwNowidctlpar, rwOutl,      rwPagebb,     rwPagebboff, rwPlain,   rwQc,
    rwQj,         rwQl,          rwQr,        rwRi,         rwSa,        rwSb,      rwScaps,
    rwShad,       rwSl,          rwSlmult,    rwStrike,     rwStriked,   rwSub,     rwSuper,
    rwTb,         rwTldot,       rwTlhyph,    rwTlul,       rwTqc,       rwTqdec,   rwTqr,
    rwTx,         rwUl,          rwUlc,       rwUld,        rwUldash,    rwUldashd, rwUldashdd,
    rwUldb,       rwUlhwave,     rwUlldash,   rwUlnone,     rwUlth,      rwUlthd,   rwUlthdash,
    rwUlthdashd,  rwUlthdashdd,  rwUlthldash, rwUluldbwave, rwUlw,       rwUlwave,  rwUp,
    rwWidctlpar,
};

} // namespace

// A word number that is not in the list gives false, and so does the -1 of an unknown word, so
// callers need not test for it first.
bool IsRtfDestinationWord(int32_t Word) {
    return std::binary_search(DestinationWordList.begin(), DestinationWordList.end(), Word);
}

bool IsRtfListLevelWord(int32_t Word) {
    return std::binary_search(ListLevelWordList.begin(), ListLevelWordList.end(), Word);
}

// The span refers to a constant array that lives as long as the program, so a caller may keep it.
// The numbers come in ascending order.
std::span<const int16_t> RtfDestinationWords() {
    return DestinationWordList;
}

std::span<const int16_t> RtfListLevelWords() {
    return ListLevelWordList;
}

// ---- Tokens --------------------------------------------------------------------------------

void TRtfToken::AddLetter(uint8_t B) {
    // Letters beyond the capacity are not stored, but NameLength still counts them. That is how
    // TagIndex recognizes a name that was cut off.
    if (NameLength < RtfTokenNameCapacity) Name[size_t(NameLength)] = char(RtfLowerLetter(B));
    ++NameLength;
    ++Length;
}

// Expects a digit or "-", as anything else would add a meaningless amount to the magnitude. Param
// is brought up to date after every character, so it is valid wherever the parameter ends.
void TRtfToken::AddParamChar(uint8_t B) {
    // Forward reading with a reset at each "-" gives the value of the digits after the last
    // "-", as reading backwards from the end would; the arithmetic wraps in 32 bits.
    if (B == '-') {
        // Digits before this sign are dropped, and Negative stays set from here on: "12-34" goes
        // through 1, 12, 0, -3 and ends at -34, with a ParamLength of 5.
        Magnitude = 0;
        Negative = true;
    } else {
        Magnitude = Magnitude * 10u + uint32_t(B - '0');
    }
    // The negation is done on the unsigned value because negating the smallest int32_t as a signed
    // number would overflow. A lone "-" gives 0.
    Param = Negative ? int32_t(0u - Magnitude) : int32_t(Magnitude);
    ++ParamLength;
    ++Length;
}

// Builds the token a scan of "par" would give: a length of 3, no parameter and no blank. It lets a
// caller handle a paragraph end that was not spelled out as a control word.
TRtfToken RtfParToken() {
    TRtfToken Token;
    for (char C : std::string_view("par"))
        Token.AddLetter(uint8_t(C));
    return Token;
}

// Text starts at the word's first letter, past the backslash, which Length therefore leaves out.
// False means the text ran out before a character that ends the word, so more letters or digits
// might follow; the token then holds what was read so far.
bool ScanControlWord(std::span<const uint8_t> Text, TRtfToken& Token) {
    Token = TRtfToken();
    size_t I = 0;
    while (I < Text.size() && RtfIsLetter(Text[I]))
        Token.AddLetter(Text[I++]);
    while (I < Text.size() && RtfIsParamChar(Text[I]))
        Token.AddParamChar(Text[I++]);
    if (I >= Text.size()) return false;
    // One blank after the word belongs to it and is counted in Length; any other character is left
    // for the caller. "b0 x" gives the name "b", parameter 0, Blank set and a Length of 3.
    if (Text[I] == ' ') {
        Token.Blank = true;
        ++Token.Length;
    }
    return true;
}

// Counts minus signs as well as digits, so "-5" gives 2. Zero means that no parameter was written,
// which is how a bare word differs from one with an explicit 0.
int32_t ControlWordParamLength(const TRtfToken& Token) {
    return Token.ParamLength;
}

int32_t ControlWordParam(const TRtfToken& Token) {
    return Token.Param;
}

// A word without a parameter switches its property on: "\b" gives 1, "\b0" gives 0. Other
// parameters pass through unchanged, so the result is not limited to 0 and 1.
int32_t ControlWordToggle(const TRtfToken& Token) {
    return Token.ParamLength == 0 ? 1 : Token.Param;
}

// ---- Lookup --------------------------------------------------------------------------------

TTagStrs::TTagStrs() {
    // Letters that are no word by themselves keep -1, the same answer an unknown name gets.
    FSingle.fill(-1);
    for (int32_t I = 0; I < RtfWordCount; ++I) {
        const std::string_view W = RtfWords[size_t(I)];
        const int A = W[0] - 'a';
        if (W.size() == 1) {
            FSingle[size_t(A)] = I;
            continue;
        }
        // Longer words are grouped by their first two letters in a 26 by 26 grid: "par" goes to
        // cell 15 * 26 + 0 = 390. Both letters must be lower case a to z, or the index would point
        // to a wrong cell or outside the grid.
        TCell& Cell = FCells[size_t(A * 26 + (W[1] - 'a'))];
        if (W.size() == 2) {
            Cell.Word = I;
        } else {
            // Last moves on with each word of the cell while First keeps the earliest, so the two
            // end up enclosing the range that Index searches. Two-letter words are held apart in
            // Word and need no search.
            Cell.Last = I;
            if (Cell.First == -1) Cell.First = I;
        }
    }
}

// Gives the word's position in RtfWords, or -1. Names of one or two letters are answered directly
// from the tables; longer ones take a binary search within their cell's range.
int32_t TTagStrs::Index(std::string_view Name) const {
    // Must come before the table look-ups, which use the letters as array indices. Upper case is
    // refused too; AddLetter has already lowered the names that come from a token.
    for (char C : Name)
        if (C < 'a' || C > 'z') return -1;
    if (Name.empty()) return -1;
    const int A = Name[0] - 'a';
    if (Name.size() == 1) return FSingle[size_t(A)];
    const TCell& Cell = FCells[size_t(A * 26 + (Name[1] - 'a'))];
    if (Name.size() == 2) return Cell.Word;
    if (Cell.First == -1) return -1;
    const std::string_view Rest = Name.substr(2);
    int32_t Low = Cell.First, High = Cell.Last;
    while (Low <= High) {
        const int32_t Mid = (Low + High) / 2;
        const int C = RtfWords[size_t(Mid)].substr(2).compare(Rest);
        if (C == 0) return Mid;
        if (C < 0)
            Low = Mid + 1;
        else
            High = Mid - 1;
    }
    return -1;
}

// The table is built on the first call and shared by all later ones.
const TTagStrs& TagStrs() {
    static const TTagStrs Table;
    return Table;
}

int32_t TagIndex(const TRtfToken& Token) {
    // The stored name is only the beginning of the real one here, and that beginning could happen
    // to equal a known word.
    if (Token.NameLength > RtfTokenNameCapacity) return -1;
    return TagStrs().Index(Token.NameView());
}

// ---- Hexadecimal data ----------------------------------------------------------------------

namespace {

// Reads a character that is no hexadecimal digit as 0, so a damaged pair still yields a byte.
uint8_t HexNibble(uint8_t B) {
    const uint8_t V = RtfHexValue(B);
    return V == 255 ? 0 : V;
}

const char HexDigits[] = "0123456789abcdef";

} // namespace

// Reads up to Count bytes and returns how many it wrote. Cursor is left at the first character not
// used, so the caller can pass over a line end there and call again. An odd last digit is not
// consumed: "4a4" gives the byte 0x4a and leaves the final "4".
int32_t HexToBin(const uint8_t*& Cursor, const uint8_t* End, uint8_t* Buffer, int32_t Count) {
    int32_t N = 0;
    // Only the first digit of a pair is tested. If the second is no digit it counts as 0 and is
    // consumed all the same, so "4g" gives 0x40.
    while (N < Count && End - Cursor >= 2 && RtfHexValue(Cursor[0]) != 255) {
        Buffer[N++] = uint8_t(RtfHexValue(Cursor[0]) << 4 | HexNibble(Cursor[1]));
        Cursor += 2;
    }
    return N;
}

// Budget counts source characters, four for each escape, and the return value is what remains of
// it. With a Budget of 10 and two escapes in a row, two bytes are written and 2 is returned.
// Decoding stops at the first text that is not an escape.
int32_t DecodeHexEscapes(std::span<const uint8_t> Text, uint8_t* Out, int32_t Budget) {
    size_t I = 0;
    while (Budget >= 4 && Text.size() - I >= 4 && Text[I] == '\\' && Text[I + 1] == '\'') {
        *Out++ = uint8_t(HexNibble(Text[I + 2]) << 4 | HexNibble(Text[I + 3]));
        I += 4;
        Budget -= 4;
    }
    return Budget;
}

// Dest needs room for 2 * Count characters; no terminating zero is written.
void BinToHex(const uint8_t* Source, char* Dest, int32_t Count) {
    for (int32_t I = 0; I < Count; ++I) {
        *Dest++ = HexDigits[Source[I] >> 4];
        *Dest++ = HexDigits[Source[I] & 15];
    }
}

// Writes the form DecodeHexEscapes reads: the byte 0xE9 becomes \'e9. Dest needs room for 4 *
// Count characters, and no terminating zero is added.
void EncodeHexEscapes(const uint8_t* Source, char* Dest, int32_t Count) {
    for (int32_t I = 0; I < Count; ++I) {
        *Dest++ = '\\';
        *Dest++ = '\'';
        *Dest++ = HexDigits[Source[I] >> 4];
        *Dest++ = HexDigits[Source[I] & 15];
    }
}

// Measures the run of class 1 bytes at the start of Data, at most Len. The result is 0 when the
// first byte is of another class or Len is 0, so a caller looping over the data must handle that
// byte itself to move on.
int32_t WriterPlainRunLength(const uint8_t* Data, int32_t Len) {
    int32_t N = 0;
    while (N < Len && RtfWriterClass(Data[N]) == 1)
        ++N;
    return N;
}

// Counts the leading bytes from 128 up, those outside ASCII, and stops at the first ASCII byte or
// at Len.
int32_t HighRunLength(const uint8_t* Data, int32_t Len) {
    int32_t N = 0;
    while (N < Len && Data[N] >= 128)
        ++N;
    return N;
}

} // namespace mv
