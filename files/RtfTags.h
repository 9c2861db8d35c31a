// The RTF control-word table shared by the reader and the writer: 447 words, whose position in
// the table is their identity (TRtfWord), the lookup of a scanned word, the byte classes and the
// token and hexadecimal primitives that both sides use.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace mv {

constexpr int32_t RtfWordCount = 447;

// The words by index. Every reader switch and writer call names a word by this index.
enum TRtfWord : int32_t {
    rwNone = -1,
    rwAenddoc = 0,
    rwAendnotes = 1,
    rwAftncn = 2,
    rwAftnnalc = 3,
    rwAftnnar = 4,
    rwAftnnauc = 5,
    rwAftnnchi = 6,
    rwAftnnrlc = 7,
    rwAftnnruc = 8,
    rwAftnrestart = 9,
    rwAftnrstcont = 10,
    rwAftnsep = 11,
    rwAftnsepc = 12,
    rwAftnstart = 13,
    rwAlt = 14,
    rwAnnotation = 15,
    rwAtnauthor = 16,
    rwAtnicn = 17,
    rwAtnid = 18,
    rwAtnref = 19,
    rwAtntime = 20,
    rwAtrfend = 21,
    rwAtrfstart = 22,
    rwAuthor = 23,
    rwAutosavedorigfmt = 24,
    rwAutosavedorigname = 25,
    rwB = 26,
    rwBkmkend = 27,
    rwBkmkstart = 28,
    rwBlue = 29,
    rwBrdrcf = 30,
    rwBrdrdash = 31,
    rwBrdrdashd = 32,
    rwBrdrdashdd = 33,
    rwBrdrdashdotstr = 34,
    rwBrdrdashsm = 35,
    rwBrdrdb = 36,
    rwBrdrdot = 37,
    rwBrdremboss = 38,
    rwBrdrengrave = 39,
    rwBrdrhair = 40,
    rwBrdrinset = 41,
    rwBrdrnone = 42,
    rwBrdroutset = 43,
    rwBrdrs = 44,
    rwBrdrth = 45,
    rwBrdrthtnlg = 46,
    rwBrdrthtnmg = 47,
    rwBrdrthtnsg = 48,
    rwBrdrtnthlg = 49,
    rwBrdrtnthmg = 50,
    rwBrdrtnthsg = 51,
    rwBrdrtnthtnlg = 52,
    rwBrdrtnthtnmg = 53,
    rwBrdrtnthtnsg = 54,
    rwBrdrtriple = 55,
    rwBrdrw = 56,
    rwBrdrwavy = 57,
    rwBrdrwavydb = 58,
    rwBuptim = 59,
    rwCaps = 60,
    rwCell = 61,
    rwCellx = 62,
    rwCf = 63,
    rwCharscalex = 64,
    rwChftn = 65,
    rwChftnsep = 66,
    rwChftnsepc = 67,
    rwClbrdrb = 68,
    rwClbrdrl = 69,
    rwClbrdrr = 70,
    rwClbrdrt = 71,
    rwClcbpat = 72,
    rwDididovori = 73,
    rwClpadb = 74,
    rwClpadfb = 75,
    rwClpadfl = 76,
    rwClpadfr = 77,
    rwClpadft = 78,
    rwClpadl = 79,
    rwClpadr = 80,
    rwClpadt = 81,
    rwClvertalb = 82,
    rwClvertalc = 83,
    rwClvertalt = 84,
    rwClvmgf = 85,
    rwClvmrg = 86,
    rwColno = 87,
    rwColortbl = 88,
    rwCols = 89,
    rwColsr = 90,
    rwColsx = 91,
    rwColumn = 92,
    rwColw = 93,
    rwComment = 94,
    rwCompany = 95,
    rwCpg = 96,
    rwCreatim = 97,
    rwCs = 98,
    rwCtrl = 99,
    rwDatafield = 100,
    rwDeflang = 101,
    rwDeflangcoding = 102,
    rwDeftab = 103,
    rwDeleted = 104,
    rwDn = 105,
    rwDo = 106,
    rwDoccomm = 107,
    rwDptxbxtext = 108,
    rwDs = 109,
    rwDskcharnr = 110,
    rwDskparnr = 111,
    rwDy = 112,
    rwEmbo = 113,
    rwEmdash = 114,
    rwEmfblip = 115,
    rwEndash = 116,
    rwEndnhere = 117,
    rwExpnd = 118,
    rwExpndtw = 119,
    rwF = 120,
    rwFacingp = 121,
    rwFalt = 122,
    rwFcharset = 123,
    rwFdecor = 124,
    rwFet = 125,
    rwFi = 126,
    rwField = 127,
    rwFile = 128,
    rwFiletbl = 129,
    rwFldinst = 130,
    rwFldrslt = 131,
    rwFmodern = 132,
    rwFn = 133,
    rwFnetwork = 134,
    rwFnil = 135,
    rwFontemb = 136,
    rwFontfile = 137,
    rwFonttbl = 138,
    rwFooter = 139,
    rwFooterf = 140,
    rwFooterl = 141,
    rwFooterr = 142,
    rwFootery = 143,
    rwFootnote = 144,
    rwFprq = 145,
    rwFroman = 146,
    rwFs = 147,
    rwFscript = 148,
    rwFswiss = 149,
    rwFtnalt = 150,
    rwFtnbj = 151,
    rwFtncn = 152,
    rwFtnnalc = 153,
    rwFtnnar = 154,
    rwFtnnauc = 155,
    rwFtnnchi = 156,
    rwFtnnrlc = 157,
    rwFtnnruc = 158,
    rwFtnrestart = 159,
    rwFtnrstcont = 160,
    rwFtnrstpg = 161,
    rwFtnsep = 162,
    rwFtnsepc = 163,
    rwFtnstart = 164,
    rwFtntj = 165,
    rwGenerator = 166,
    rwGreen = 167,
    rwHeader = 168,
    rwHeaderf = 169,
    rwHeaderl = 170,
    rwHeaderr = 171,
    rwHeadery = 172,
    rwHighlight = 173,
    rwHr = 174,
    rwHtmautsp = 175,
    rwHyphauto = 176,
    rwHyphcaps = 177,
    rwHyphconsec = 178,
    rwHyphhotz = 179,
    rwHyphpar = 180,
    rwI = 181,
    rwIlvl = 182,
    rwImpr = 183,
    rwInfo = 184,
    rwIntbl = 185,
    rwJclisttab = 186,
    rwJpegblip = 187,
    rwJpegdata = 188,
    rwKeep = 189,
    rwKeepn = 190,
    rwKeepnoff = 191,
    rwKeepoff = 192,
    rwKerning = 193,
    rwKeycode = 194,
    rwKeywords = 195,
    rwLandscape = 196,
    rwLang = 197,
    rwLdblquote = 198,
    rwLevelfollow = 199,
    rwLeveljc = 200,
    rwLevellegal = 201,
    rwLevelnfc = 202,
    rwLevelnorestart = 203,
    rwLevelnumbers = 204,
    rwLevelpicture = 205,
    rwLevelstartat = 206,
    rwLeveltext = 207,
    rwLfolevel = 208,
    rwLi = 209,
    rwLine = 210,
    rwLinebetcol = 211,
    rwList = 212,
    rwListhybrid = 213,
    rwListid = 214,
    rwListlevel = 215,
    rwListoverride = 216,
    rwListoverridecount = 217,
    rwListoverridestartat = 218,
    rwListoverridetable = 219,
    rwListpicture = 220,
    rwListsimple = 221,
    rwListtable = 222,
    rwListtext = 223,
    rwLndscpsxn = 224,
    rwLquote = 225,
    rwLs = 226,
    rwMac = 227,
    rwMargb = 228,
    rwMargbsxn = 229,
    rwMargl = 230,
    rwMarglsxn = 231,
    rwMargmirror = 232,
    rwMargr = 233,
    rwMargrsxn = 234,
    rwMargt = 235,
    rwMargtsxn = 236,
    rwMin = 237,
    rwMo = 238,
    rwNextfile = 239,
    rwNofpages = 240,
    rwNonshppict = 241,
    rwNosupersub = 242,
    rwNowidctlpar = 243,
    rwObjalias = 244,
    rwObjautlink = 245,
    rwObjclass = 246,
    rwObjdata = 247,
    rwObject = 248,
    rwObjemb = 249,
    rwObjh = 250,
    rwObjhtml = 251,
    rwObjlink = 252,
    rwObjname = 253,
    rwObjocx = 254,
    rwObjsect = 255,
    rwObjtime = 256,
    rwObjw = 257,
    rwOperator = 258,
    rwOutl = 259,
    rwOutlinelevel = 260,
    rwPage = 261,
    rwPagebb = 262,
    rwPagebboff = 263,
    rwPaperh = 264,
    rwPaperw = 265,
    rwPar = 266,
    rwPard = 267,
    rwPghsxn = 268,
    rwPgncont = 269,
    rwPgndec = 270,
    rwPgnlcltr = 271,
    rwPgnlcrm = 272,
    rwPgnrestart = 273,
    rwPgnstarts = 274,
    rwPgnucltr = 275,
    rwPgnucrm = 276,
    rwPgwsxn = 277,
    rwPich = 278,
    rwPichgoal = 279,
    rwPicprop = 280,
    rwPicscalex = 281,
    rwPicscaley = 282,
    rwPict = 283,
    rwPicw = 284,
    rwPicwgoal = 285,
    rwPlain = 286,
    rwPn = 287,
    rwPnf = 288,
    rwPngblip = 289,
    rwPnhang = 290,
    rwPnindent = 291,
    rwPnlvl = 292,
    rwPnlvlblt = 293,
    rwPnprev = 294,
    rwPnseclvl = 295,
    rwPnstart = 296,
    rwPntext = 297,
    rwPntxta = 298,
    rwPntxtb = 299,
    rwPrintim = 300,
    rwPrivate1 = 301,
    rwQc = 302,
    rwQj = 303,
    rwQl = 304,
    rwQr = 305,
    rwRdblquote = 306,
    rwRed = 307,
    rwResult = 308,
    rwRevtbl = 309,
    rwRevtim = 310,
    rwRi = 311,
    rwRow = 312,
    rwRquote = 313,
    rwRxe = 314,
    rwS = 315,
    rwSa = 316,
    rwSaauto = 317,
    rwSaftnnalc = 318,
    rwSaftnnar = 319,
    rwSaftnnauc = 320,
    rwSaftnnchi = 321,
    rwSaftnnrlc = 322,
    rwSaftnnruc = 323,
    rwSaftnrestart = 324,
    rwSaftnrstcont = 325,
    rwSaftnstart = 326,
    rwSb = 327,
    rwSbasedon = 328,
    rwSbauto = 329,
    rwSbkcol = 330,
    rwSbkeven = 331,
    rwSbknone = 332,
    rwSbkodd = 333,
    rwSbkpage = 334,
    rwScaps = 335,
    rwSec = 336,
    rwSect = 337,
    rwSectd = 338,
    rwSectfullsaved = 339,
    rwSftnbj = 340,
    rwSftnnalc = 341,
    rwSftnnar = 342,
    rwSftnnauc = 343,
    rwSftnnchi = 344,
    rwSftnnrlc = 345,
    rwSftnnruc = 346,
    rwSftnrestart = 347,
    rwSftnrstcont = 348,
    rwSftnrstpg = 349,
    rwSftnstart = 350,
    rwSftntj = 351,
    rwShad = 352,
    rwShift = 353,
    rwShppict = 354,
    rwSl = 355,
    rwSlmult = 356,
    rwSn = 357,
    rwSnext = 358,
    rwSp = 359,
    rwStloverrides = 360,
    rwStrike = 361,
    rwStriked = 362,
    rwStylesheet = 363,
    rwSub = 364,
    rwSubject = 365,
    rwSuper = 366,
    rwSv = 367,
    rwTab = 368,
    rwTb = 369,
    rwTc = 370,
    rwTemplate = 371,
    rwTitle = 372,
    rwTitlepg = 373,
    rwTldot = 374,
    rwTlhyph = 375,
    rwTlul = 376,
    rwTqc = 377,
    rwTqdec = 378,
    rwTqr = 379,
    rwTrbrdrb = 380,
    rwTrbrdrh = 381,
    rwTrbrdrl = 382,
    rwTrbrdrr = 383,
    rwTrbrdrt = 384,
    rwTrbrdrv = 385,
    rwTrcbpat = 386,
    rwTrgaph = 387,
    rwTrhdr = 388,
    rwTrkeep = 389,
    rwTrleft = 390,
    rwTrowd = 391,
    rwTrpaddb = 392,
    rwTrpaddfb = 393,
    rwTrpaddfl = 394,
    rwTrpaddfr = 395,
    rwTrpaddft = 396,
    rwTrpaddl = 397,
    rwTrpaddr = 398,
    rwTrpaddt = 399,
    rwTrqc = 400,
    rwTrql = 401,
    rwTrqr = 402,
    rwTrrh = 403,
    rwTrspdb = 404,
    rwTrspdfb = 405,
    rwTrspdfl = 406,
    rwTrspdfr = 407,
    rwTrspdft = 408,
    rwTrspdl = 409,
    rwTrspdr = 410,
    rwTrspdt = 411,
    rwTx = 412,
    rwTxe = 413,
    rwU = 414,
    rwUc = 415,
    rwUd = 416,
    rwUl = 417,
    rwUlc = 418,
    rwUld = 419,
    rwUldash = 420,
    rwUldashd = 421,
    rwUldashdd = 422,
    rwUldb = 423,
    rwUlhwave = 424,
    rwUlldash = 425,
    rwUlnone = 426,
    rwUlth = 427,
    rwUlthd = 428,
    rwUlthdash = 429,
    rwUlthdashd = 430,
    rwUlthdashdd = 431,
    rwUlthldash = 432,
    rwUluldbwave = 433,
    rwUlw = 434,
    rwUlwave = 435,
    rwUp = 436,
    rwUpr = 437,
    rwUseltbaln = 438,
    rwVersion = 439,
    rwViewscale = 440,
    rwViewzk = 441,
    rwWidctlpar = 442,
    rwWidowctrl = 443,
    rwWmetafile = 444,
    rwXe = 445,
    rwYr = 446,
};

// The words themselves, in index order (lower-case letters, no backslash).
extern const std::array<std::string_view, RtfWordCount> RtfWords;

// Words that open a destination group after "{\" or "{\*\".
bool IsRtfDestinationWord(int32_t Word);
// Words that a "\listlevel" group passes on to the control-word handler.
bool IsRtfListLevelWord(int32_t Word);
// The sorted index lists behind the two tests above.
std::span<const int16_t> RtfDestinationWords();
std::span<const int16_t> RtfListLevelWords();

// ---- Byte classes ------------------------------------------------------------------------

inline bool RtfIsLetter(uint8_t B) {
    return (B >= 'a' && B <= 'z') || (B >= 'A' && B <= 'Z');
}
inline uint8_t RtfLowerLetter(uint8_t B) {
    return B >= 'A' && B <= 'Z' ? uint8_t(B + 32) : B;
}
inline bool RtfIsParamChar(uint8_t B) {
    return B == '-' || (B >= '0' && B <= '9');
}
// Plain document text while reading: all but 0-31, "\", "{", "}", 150, 151 and 160 (the last
// three are read as special characters).
inline bool RtfIsTextByte(uint8_t B) {
    return B >= 32 && B != '\\' && B != '{' && B != '}' && B != 150 && B != 151 && B != 160;
}
// The value of a hexadecimal digit, 255 for any other byte.
inline uint8_t RtfHexValue(uint8_t B) {
    if (B >= '0' && B <= '9') return uint8_t(B - '0');
    if (B >= 'a' && B <= 'f') return uint8_t(B - 'a' + 10);
    if (B >= 'A' && B <= 'F') return uint8_t(B - 'A' + 10);
    return 255;
}
// How the writer emits a byte: 0 control bytes, 1 plain ASCII, 2 "\", "{" and "}", 3 high bytes.
inline uint8_t RtfWriterClass(uint8_t B) {
    if (B < 32) return 0;
    if (B == '\\' || B == '{' || B == '}') return 2;
    return B < 128 ? 1 : 3;
}

// ---- Tokens ------------------------------------------------------------------------------

// Names longer than this are kept only in part; no word of the table is that long, so such a
// name is simply unknown.
constexpr int32_t RtfTokenNameCapacity = 32;

// One scanned control word. The token keeps its own copy of the name, so that it stays valid
// when the input window moves while the word is read.
struct TRtfToken {
    std::array<char, RtfTokenNameCapacity> Name{}; // lower-case letters (the first ones)
    int32_t NameLength = 0;                        // letters of the name
    int32_t ParamLength = 0;                       // parameter characters ("-" and digits)
    int32_t Length = 0;     // bytes after the backslash: letters, parameter, one blank
    int32_t Param = 0;      // the parameter's value (32-bit, wrapping), 0 without one
    bool Blank = false;     // a delimiting blank belongs to the token
    uint32_t Magnitude = 0; // the digits read since the last "-"
    bool Negative = false;

    std::string_view NameView() const {
        return {Name.data(),
                size_t(NameLength < RtfTokenNameCapacity ? NameLength : RtfTokenNameCapacity)};
    }
    bool HasParam() const { return ParamLength > 0; }
    // Scanning one byte at a time: letters first, then parameter characters.
    void AddLetter(uint8_t B);
    void AddParamChar(uint8_t B);
};

// A ready token for "par" (a backslash before a line end stands for "\par").
TRtfToken RtfParToken();

// Scans a control word from its first letter (after the backslash) within Text; returns false
// when Text ends before the word does (the caller has more input to give). Letters are read
// as lower case; Text is not changed.
bool ScanControlWord(std::span<const uint8_t> Text, TRtfToken& Token);

int32_t ControlWordParamLength(const TRtfToken& Token);
// The parameter's value: digits after the last "-" (negated when there is one), 0 when none.
int32_t ControlWordParam(const TRtfToken& Token);
// 1 without a parameter, else the parameter ("\b" on, "\b0" off).
int32_t ControlWordToggle(const TRtfToken& Token);

// The lookup structures of the word list: one-letter entries, a cell per two-letter pair with
// its two-letter word and the range of longer words that begin with the pair, and the
// remainders of the longer words.
class TTagStrs {
public:
    TTagStrs();
    // The index of a name of lower-case letters, or -1.
    int32_t Index(std::string_view Name) const;

private:
    struct TCell {
        int32_t Word = -1;
        int32_t First = -1;
        int32_t Last = -1;
    };
    std::array<int32_t, 26> FSingle;
    std::array<TCell, 26 * 26> FCells;
};

// The one table, built on first use.
const TTagStrs& TagStrs();
// The index of the token's name, or -1.
int32_t TagIndex(const TRtfToken& Token);
inline int32_t TagIndex(std::string_view Name) {
    return TagStrs().Index(Name);
}

// ---- Hexadecimal data ----------------------------------------------------------------------

// Decodes hex pairs from Cursor (within [Cursor, End)) into Buffer until Count bytes are
// written, the first character of a pair is no hex digit or no whole pair is left; advances
// Cursor past the pairs read and returns the bytes written. A second character that is no
// hex digit counts as 0.
int32_t HexToBin(const uint8_t*& Cursor, const uint8_t* End, uint8_t* Buffer, int32_t Count);
// Decodes consecutive "\'hh" escapes from Text into Out (one byte each) while the budget (4 per
// escape) lasts and Text holds a whole escape; returns the budget left. A character that is no
// hex digit counts as 0.
int32_t DecodeHexEscapes(std::span<const uint8_t> Text, uint8_t* Out, int32_t Budget);
// Two lower-case hex digits per byte, high nibble first.
void BinToHex(const uint8_t* Source, char* Dest, int32_t Count);
// "\'hh" for each byte.
void EncodeHexEscapes(const uint8_t* Source, char* Dest, int32_t Count);

// Writer run scanners: leading bytes of writer class 1, and of class 3, at most Len.
int32_t WriterPlainRunLength(const uint8_t* Data, int32_t Len);
int32_t HighRunLength(const uint8_t* Data, int32_t Len);

} // namespace mv
