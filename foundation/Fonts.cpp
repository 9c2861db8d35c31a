/*
 * Maps font names to installed families and hands out measured fonts ready for drawing.
 * TFontManager keeps Families, a sorted list of installed faces, and RegFonts, whose indexes are
 * the font numbers that formats carry; the code here only appends to RegFonts, so a number stays
 * valid. Families must be listed before registered fonts are matched, because each font's Family
 * is an index into that list. Drawing goes through SelectSharedFont, which searches a cache and
 * otherwise builds a TSharedFont from BuildLogFont's description. When a TSharedFont gets another
 * face than it asked for, LearnSubstitute can record that for later calls of GetSubstituteName.
 */
#include "foundation/Fonts.h"
#include "foundation/Hooks.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "foundation/CodePages.h"
#include "foundation/Kerning.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "platform/base/AsciiCase.h"
#include "platform/base/Encoding.h"

namespace mv {

// The first manager constructed puts itself here, and its destructor sets the pointer back to
// null.
TFontManager* FontManager = nullptr;
// Points into a manager's SharedFonts without owning the font, so it must be reset or replaced
// whenever that font is freed.
TSharedFont* LastSharedFont = nullptr;

// Each row is "name,substitute", split at the first comma. Substitutes are looked up again as
// names, so rows form chains and even rings, such as Times to Times Roman to Times New Roman and
// back to Times; GetSubstituteName has to detect these. The size must equal the number of rows, as
// a missing row would be a null pointer that TSubstTable reads as text.
const char* const FontSubstitutes[71] = {
    "Arial,Helvetica",
    "Arial Narrow,Helvetica-Narrow",
    "Avant Garde,Century Gothic",
    "AvantGarde,Avant Garde",
    "Book Antiqua,Palatino",
    "Bookman,Bookman Old Style",
    "Bookman Old Style,Bookman",
    "Century Gothic,AvantGarde",
    "Century Schoolbook,NewCenturySchlbk",
    "CG Times,CG Times (W1)",
    "CG Times (W1),Times New Roman",
    "CGTimes_Scale,CG Times",
    "Chicago,Arial",
    "Courier 10cpi,Roman 10cpi",
    "Courier 12cpi,Roman 12cpi",
    "Courier 5cpi,Roman 5cpi",
    "Courier 6cpi,Roman 6cpi",
    "Courier New,Courier",
    "Courier PS,Roman PS",
    "Courier,Courier New",
    "CourierPC,MS LineDraw",
    "Elite,Roman 12cpi",
    "EliteD,Roman 6cpi",
    "Garamond MT,Garamond",
    "Geneva,Arial",
    "Gothic,Century Gothic",
    "Helv,Helvetica",
    "Helvetica,Arial",
    "Helvetica Narrow,Arial Narrow",
    "Helvetica-Narrow,Helvetica Narrow",
    "HGGothicE-PRO,HGPGothicE",
    "Kafisma,Arial",
    "Letter Gothic,Courier New",
    "Linedraw,Courier New",
    "London,Old English Text MT",
    "Los Angeles,Onyx",
    "Meiryo,MS Gothic",
    "Monaco,Courier New",
    "Monotype Corsiva,ZapfChancery",
    "Monotype Sorts,ZapfDingbats",
    "MS LineDraw,Courier New",
    "MT Symbol,Symbol",
    "New Century Schlbk,Century Schoolbook",
    "New York,Times New Roman",
    "NewCenturySchlbk,New Century Schlbk",
    "NLQ,Roman 10cpi",
    "NLQDblHigh,NLQII 10cpi",
    "Palatino,Book Antiqua",
    "Pica,Roman 10cpi",
    "PicaD,Roman 5cpi",
    "PS,Roman PS",
    "PSD,Roman PX",
    "PSNLQ,Courier PS",
    "Roman 10cpi,Courier 10cpi",
    "Roman 12cpi,Courier 12cpi",
    "Roman 5cpi,Courier 5cpi",
    "Roman 6cpi,Courier 6cpi",
    "Roman PS,Courier PS",
    "StarSymbol,OpenSymbol",
    "Times,Times Roman",
    "Times New Roman,Times",
    "Times Roman,Times New Roman",
    "TimesNewRoman,Times New Roman",
    "Tms Rmn,Times Roman",
    "Univers,Univers (W1)",
    "Univers (W1),Arial",
    "Univers_Scale,Univers",
    "Zapf Chancery,Monotype Corsiva",
    "Zapf Dingbats,Monotype Sorts",
    "ZapfChancery,Zapf Chancery",
    "ZapfDingbats,Zapf Dingbats",
};

namespace {

// Face names compare without regard to case (ASCII letters; other bytes as they are).
int CompareText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is
        // signed. Sorting and binary search must share this one order.
        const auto ca = static_cast<unsigned char>(platform::LowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(platform::LowerAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // When one name is the start of the other, the shorter sorts first: "Courier" comes before
    // "Courier New".
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}
bool SameText(std::string_view a, std::string_view b) {
    return CompareText(a, b) == 0;
}

// The name less its last word: everything before the last blank; empty without a blank.
std::string DropLastWord(std::string_view Name) {
    const size_t blank = Name.rfind(' ');
    return blank == std::string_view::npos ? std::string() : std::string(Name.substr(0, blank));
}

// The substitutes table as a sorted name list (with row numbers) and the rows' substitutes.
struct TSubstTable {
    // The row number travels with the name because sorting moves Names while Substitutes stays in
    // row order.
    std::vector<std::pair<std::string, size_t>> Names;
    std::vector<std::string> Substitutes;
    TSubstTable() {
        for (size_t row = 0; row < std::size(FontSubstitutes); ++row) {
            const std::string_view text = FontSubstitutes[row];
            const size_t comma = text.find(',');
            // Without a comma the whole row becomes the name, since substr accepts npos as its
            // length, and the substitute is empty.
            Names.emplace_back(std::string(text.substr(0, comma)), row);
            Substitutes.emplace_back(comma == std::string_view::npos
                                         ? std::string()
                                         : std::string(text.substr(comma + 1)));
        }
        // Sorted here so that rows may be added to FontSubstitutes in any order; stable, so that
        // of two rows with the same name the earlier one is found.
        std::stable_sort(Names.begin(), Names.end(), [](const auto& a, const auto& b) {
            return CompareText(a.first, b.first) < 0;
        });
    }
    const std::string* Find(std::string_view Name) const {
        auto it = std::lower_bound(
            Names.begin(), Names.end(), Name,
            [](const auto& e, std::string_view n) { return CompareText(e.first, n) < 0; });
        // lower_bound gives the first name not less than the one sought, which may be a different
        // name, so equality is checked separately.
        if (it == Names.end() || !SameText(it->first, Name)) return nullptr;
        return &Substitutes[it->second];
    }
};

const TSubstTable& SubstTable() {
    // Built at the first call and kept until the program ends, so the pointers that Find returns
    // stay valid.
    static const TSubstTable table;
    return table;
}

// Two formats give the same shared font when font, size, bold to underline and scale agree.
bool SameFontFormat(const TCharFormat& a, const TCharFormat& b) {
    // Font is the registered number, so two numbers for one family get separate shared fonts.
    // Strike and Underline count too, although the handle is created without them, because the
    // Format kept with the shared font carries them.
    return a.Font == b.Font && a.Size == b.Size && a.Bold == b.Bold && a.Italic == b.Italic &&
           a.Strike == b.Strike && a.DoubleStrike == b.DoubleStrike && a.Underline == b.Underline &&
           a.Scale == b.Scale;
}

bool IsFarEastCharset(int32_t c) {
    return c == platform::SHIFTJIS_CHARSET || c == platform::GB2312_CHARSET ||
           c == platform::CHINESEBIG5_CHARSET;
}

} // namespace

// ---- TSharedFont -----------------------------------------------------------------------------

TSharedFont::TSharedFont(TFontManager& Manager, const TCharFormat& Fmt, bool Preview,
                         platform::TDeviceContext* DC, int32_t Size) {
    using namespace platform;
    Format = Fmt;
    Format.Size = Size;
    // Null for a number out of range; face then stays empty and resolvable false.
    const TRegFont* reg = Manager.RegFont(Format.Font);
    const TFontFamily* fam = reg ? Manager.FamilyOf(*reg) : nullptr;
    std::string face;
    bool resolvable = false;
    if (fam) {
        face = fam->Name;
        resolvable = true;
    } else if (reg) {
        face = reg->Name;
        std::string subst;
        // Strict, so an empty answer means that no chain in the table leads to an installed
        // family.
        Manager.GetSubstituteName(face, true, subst);
        resolvable = !subst.empty();
    }

    TLogFont lf = Manager.BuildLogFont(Format);
    // Decided by the family's own character set, not by the one the font was registered with.
    if (fam && IsFarEastCharset(fam->Charset)) lf.Charset = DEFAULT_CHARSET;
    lf.Underline = 0; // lines are drawn by the layout code
    lf.StrikeOut = 0;

    // Reads lf by reference: change Width, FaceName or Charset first, then call it again. Without
    // a DC the font is still created and measured, just not selected.
    auto create = [&] {
        Handle = std::make_unique<TGdiFont>(lf);
        if (const auto& sink = FoundationHooks().AddFontEntropy)
            sink(uint8_t(reinterpret_cast<uintptr_t>(Handle.get())));
        if (DC) DC->SelectFont(Handle.get());
        Metrics = Handle->Metrics();
    };
    create();
    if (Format.Scale != 100 && Format.Scale > 0) {
        // The first creation supplies the natural average width to scale. With an average of 7 and
        // a Scale of 150 this gives (1050 + 50) / 100 = 11, rounded to nearest. The lower bound of
        // 1 matters because a width of 0 asks GDI for the natural width again.
        lf.Width = std::max<int32_t>(
            1, int32_t((int64_t(Metrics.tmAveCharWidth) * Format.Scale + 50) / 100));
        create();
    }

    std::string used = Handle->TextFace();
    if (used.size() > 32) used.resize(32);
    // For a font without a family, face is its registered name, not the substitute that
    // BuildLogFont may have put into lf. Equality therefore means the system supplied that very
    // name although it is not in Families.
    if (SameText(used, face)) {
        if (!resolvable) {
            // A face that is no scalable installed family: draw with a standard face instead.
            lf.FaceName = "Arial";
            // lf keeps any Width set for scaling, so Arial is drawn at the width worked out from
            // the first face.
            create();
        }
    } else {
        // A face that is not installed keeps its character set: the run's bytes are in it,
        // and the face standing in draws them (or has them drawn by a face of their script).
        // Asking again in the default set would read Cyrillic bytes as Western letters.
        const bool retry = lf.Charset == ANSI_CHARSET && fam && fam->Charset != SYMBOL_CHARSET;
        if (retry) {
            lf.Charset = DEFAULT_CHARSET;
            create();
        }
        // A preview leaves the learned substitutes as they were.
        if (!Preview) {
            // create has replaced the handle, so the face name has to be read again before it is
            // compared.
            if (retry) used = Handle->TextFace();
            // A symbol font keeps its name: the face standing in shows its symbols.
            if (!SameText(used, lf.FaceName) && !IsKnownSymbolFont(lf.FaceName)) {
                // Recorded under the name asked for, so that BuildLogFont can later request the
                // face actually obtained at once.
                Manager.LearnSubstitute(lf.FaceName, used);
            }
        }
    }
    // External leading is split between top and bottom, with the odd unit below: a leading of 3
    // adds 1 to Ascent and 2 to Descent, so no unit is lost to rounding.
    Ascent = Metrics.tmAscent + Metrics.tmExternalLeading / 2;
    Descent = Metrics.tmDescent + Metrics.tmExternalLeading - Metrics.tmExternalLeading / 2;
    // If the whole range cannot be measured in one call, each byte value is tried alone, and one
    // that still fails gets width 0.
    if (!Handle->GetCharWidths(0, 255, Widths)) {
        for (int c = 255; c >= 0; --c)
            if (!Handle->GetCharWidths(uint32_t(c), uint32_t(c), &Widths[c])) Widths[c] = 0;
    }
}

int32_t TSharedFont::TextWidth(std::string_view Text) const {
    // Adds one table width per byte, without kerning; an empty text gives 0. The cast to uint8_t
    // keeps the index within 0 to 255 where char is signed.
    int32_t w = 0;
    for (char c : Text)
        w += Widths[static_cast<uint8_t>(c)];
    return w;
}

// ---- TFontManager ----------------------------------------------------------------------------

TFontManager::TFontManager(bool Portable, const std::filesystem::path& ProgramFolder)
    : FPortable(Portable) {
    // Private fonts must be added before EnumerateFamilies runs below, or their faces would be
    // missing from Families.
    if (Portable && !ProgramFolder.empty()) {
        for (const char* ext : {".otf", ".ttc", ".ttf"}) {
            std::error_code ec;
            std::vector<std::string> found;
            // The error_code forms are used so that the walk does not throw: failing to open the
            // folder or to advance ends the loop, and the files found so far are still used.
            for (auto it = std::filesystem::recursive_directory_iterator(
                     ProgramFolder, std::filesystem::directory_options::skip_permission_denied, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                if (!it->is_regular_file(ec)) continue;
                if (SameText(it->path().extension().string(), ext))
                    found.push_back(it->path().string());
            }
            // Directory order is unspecified; sorting makes the order in which fonts are added
            // repeatable within each extension.
            std::sort(found.begin(), found.end());
            // Only files the system accepted are remembered, so the destructor removes exactly
            // what was added here.
            for (const std::string& f : found)
                if (platform::AddFontResource(f)) PrivateFontFiles.push_back(f);
        }
        if (!PrivateFontFiles.empty() && FoundationHooks().FontsChanged)
            FoundationHooks().FontsChanged();
    }
    FDefaultCharset = mv::DefaultCharset();
    // RegisterFont sends a text family requested in the symbol set back to itself with
    // FDefaultCharset. If that were the symbol set as well, the call would repeat without end.
    if (FDefaultCharset == platform::SYMBOL_CHARSET) FDefaultCharset = platform::ANSI_CHARSET;
    EnumerateFamilies();
    // Gives each family without a registered font one in the family's own character set; the loop
    // that follows adds the other sets under which scalable faces are listed.
    MatchRegisteredFonts();
    for (const auto& rec : platform::EnumFontFamilies())
        if (rec.Scalable) RegisterFont(rec.FaceName, rec.Charset, true);
    // RegisterFont returns a number even for a face that is not installed, so these three fields
    // can be used in either case.
    ArialFont = RegisterFont("Arial", FDefaultCharset, false);
    TimesFont = RegisterFont("Times New Roman", FDefaultCharset, false);
    // If the Symbol family is installed with the symbol set, RegisterFont switches this request to
    // that set; if it is not installed, the default set stays.
    SymbolFont = RegisterFont("Symbol", platform::DEFAULT_CHARSET, false);
    // Text is Times New Roman unless formatted otherwise; the layout code's labels are Arial.
    SetDefaultFormatFonts(TimesFont, ArialFont);
    if (!FontManager) FontManager = this;
}

TFontManager::~TFontManager() {
    // Cleared only if it points at a font of this manager, since another manager may own it.
    for (const auto& f : SharedFonts)
        if (LastSharedFont == f.get()) LastSharedFont = nullptr;
    // Frees the font handles before the files they may come from are removed from the system.
    SharedFonts.clear();
    for (const std::string& f : PrivateFontFiles)
        platform::RemoveFontResource(f);
    if (!PrivateFontFiles.empty() && FoundationHooks().FontsChanged)
        FoundationHooks().FontsChanged();
    if (FontManager == this) FontManager = nullptr;
}

const TRegFont* TFontManager::RegFont(int32_t FontNumber) const {
    // Accepts any number, so callers can pass an unchecked Format.Font and test for null. The
    // pointer survives growth of RegFonts, which stores unique_ptrs.
    if (FontNumber < 0 || size_t(FontNumber) >= RegFonts.size()) return nullptr;
    return RegFonts[size_t(FontNumber)].get();
}

const TFontFamily* TFontManager::FamilyOf(const TRegFont& Font) const {
    if (!Font.Installed || Font.Family < 0 || size_t(Font.Family) >= Families.size())
        return nullptr;
    return Families[size_t(Font.Family)].get();
}

std::string TFontManager::GetRegFontName(int32_t FontNumber) const {
    const TRegFont* f = RegFont(FontNumber);
    if (!f) return {};
    const TFontFamily* fam = FamilyOf(*f);
    // The family's name wins over the registered one: a font registered as "Arial Foo" and matched
    // to the family "Arial" reports "Arial".
    return fam ? fam->Name : f->Name;
}

std::string TFontManager::SavedFontName(int32_t FontNumber) const {
    const TRegFont* f = RegFont(FontNumber);
    if (!f) return {};
    const TFontFamily* fam = FamilyOf(*f);
    // Here the registered name wins if it differs by more than case, so "Arial Foo" matched to
    // "Arial" is saved as "Arial Foo", while "ARIAL" is saved in the family's spelling.
    return fam && !SameText(fam->Name, f->Name) ? f->Name : GetRegFontName(FontNumber);
}

void TFontManager::EnumerateFamilies() {
    // Makes every stored Family index out of date; both callers run MatchRegisteredFonts straight
    // afterwards.
    Families.clear();
    std::string lastFace;
    bool haveLast = false;
    for (const auto& rec : platform::EnumFontFamilies()) {
        if (!rec.Scalable || !(rec.PitchAndFamily & platform::TMPF_VECTOR)) continue;
        // Neighbouring records of one face collapse into a single family, which takes the
        // character set of the first one. OEM records are passed over without setting lastFace, so
        // a face listed first as OEM and then as ANSI becomes an ANSI family.
        if ((haveLast && rec.FaceName == lastFace) || rec.Charset == platform::OEM_CHARSET)
            continue;
        lastFace = rec.FaceName;
        haveLast = true;
        if (!rec.FaceName.empty() && rec.FaceName[0] == '@') continue; // vertical faces
        auto fam = std::make_unique<TFontFamily>();
        fam->Name = rec.FaceName;
        fam->Charset = rec.Charset;
        fam->PitchAndFamily = rec.PitchAndFamily;
        Families.push_back(std::move(fam));
    }
    // FindFamily's binary search and the duplicate check in FamiliesCovering both rely on this
    // order.
    std::stable_sort(Families.begin(), Families.end(), [](const auto& a, const auto& b) {
        return CompareText(a->Name, b->Name) < 0;
    });
}

void TFontManager::MatchRegisteredFonts() {
    // The index groups fonts by Family, which changes below. RegFontIndex notices only a changed
    // list, not a changed field, so it must be dropped by hand.
    ForgetRegFontIndex();
    // Holds the fonts still looking for a family; whatever remains at the end is marked as not
    // installed.
    std::vector<TRegFont*> work;
    for (const auto& f : RegFonts)
        work.push_back(f.get());
    for (const auto& fam : Families)
        fam->Used = false;
    for (size_t i = 0; i < Families.size(); ++i) {
        for (auto it = work.begin(); it != work.end(); ++it) {
            if (SameText((*it)->Name, Families[i]->Name)) {
                (*it)->Installed = true;
                (*it)->Family = int32_t(i);
                Families[i]->Used = true;
                // erase invalidates the iterator, so the inner loop has to be left at once.
                work.erase(it);
                break;
            }
        }
    }
    for (size_t k = work.size(); k-- > 0;) {
        const std::string shorter = DropLastWord(work[k]->Name);
        const int32_t fam = shorter.empty() ? -1 : IndexOfFamily(shorter);
        if (fam >= 0) {
            work[k]->Installed = true;
            work[k]->Family = fam;
            Families[size_t(fam)]->Used = true;
            work.erase(work.begin() + std::ptrdiff_t(k));
            break;
        }
    }
    for (size_t i = 0; i < Families.size(); ++i) {
        if (Families[i]->Used) continue;
        // A family that no registered font claimed gets a new font with a fresh FontId, appended
        // so that existing numbers do not move.
        auto f = std::make_unique<TRegFont>();
        f->Installed = true;
        f->Family = int32_t(i);
        f->FontId = NextFontId++;
        f->Name = Families[i]->Name;
        f->Charset = Families[i]->Charset;
        RegFonts.push_back(std::move(f));
        Families[i]->Used = true;
    }
    // These fonts keep their number and name, so formats using them remain valid. Family -1 is the
    // mark by which RegisterFont recognises a font that is not installed.
    for (TRegFont* f : work) {
        f->Installed = false;
        f->Family = -1;
    }
}

int32_t TFontManager::IndexOfFamily(std::string_view Name) const {
    // Searches from the end, so of several families with equal names the last one is returned.
    for (size_t i = Families.size(); i-- > 0;)
        if (SameText(Families[i]->Name, Name)) return int32_t(i);
    return -1;
}

namespace {

// FNV-1a over the ASCII-folded bytes of a name, never 0 in its upper half's use.
uint32_t FoldedNameHash(std::string_view Name) {
    // Folds case exactly as SameFoldedName does. Names that differ only in case must hash alike,
    // or a lookup would stop at an empty slot and miss them.
    uint32_t H = 2166136261u;
    for (const char C : Name) {
        H ^= uint8_t(platform::LowerAscii(C));
        H *= 16777619u;
    }
    // The multiply carries a change only upwards, so names that differ in their last
    // characters share low bits; mixing the high bits down spreads them over the table.
    H ^= H >> 16;
    H *= 0x85EBCA6Bu;
    H ^= H >> 13;
    return H;
}

bool SameFoldedName(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (platform::LowerAscii(A[i]) != platform::LowerAscii(B[i])) return false;
    return true;
}

} // namespace

// Looks a name up in a hash table with linear probing and returns the lowest font number bearing
// it, or -1. A slot holds the hash in its upper 32 bits and the font number plus 1 in its lower
// 32, so 0 can mean empty. The loop ends because AddName keeps at least half of the slots empty.
int32_t
TFontManager::TRegFontIndex::FirstNamed(std::string_view Name) const {
    // An empty table would make Mask wrap round to the largest size_t and the first probe read out
    // of bounds.
    if (NameSlots.empty()) return -1;
    const uint32_t H = FoldedNameHash(Name);
    // Works as a remainder because the size is a power of two: 64 at first, then doubled.
    const size_t Mask = NameSlots.size() - 1;
    for (size_t Slot = H & Mask;; Slot = (Slot + 1) & Mask) {
        const uint64_t W = NameSlots[Slot];
        if (W == 0) return -1;
        // Comparing the stored hash first avoids most string comparisons; equal hashes still need
        // the check of the name itself.
        if (uint32_t(W >> 32) != H) continue;
        const int32_t First = int32_t(uint32_t(W) - 1);
        const auto [Start, Len] = HeadName[size_t(First)];
        if (SameFoldedName(std::string_view(HeadNames).substr(Start, Len), Name)) return First;
    }
}

// Must be called with rising indexes, since the resizes would cut off entries if an index were
// smaller than an earlier one. Only the first font of a name occupies a slot; later ones hang from
// it through NextSameName.
void TFontManager::TRegFontIndex::AddName(int32_t Index,
                                          const std::vector<std::unique_ptr<TRegFont>>& Fonts) {
    NextSameName.resize(size_t(Index) + 1, -1);
    HeadName.resize(size_t(Index) + 1);
    const std::string_view Name = Fonts[size_t(Index)]->Name;
    if (const int32_t First = FirstNamed(Name); First >= 0) {
        // Appending at the end keeps the chain in rising order, which RegisterFont needs when it
        // takes the first font of a name.
        int32_t Last = First;
        while (NextSameName[size_t(Last)] >= 0)
            Last = NextSameName[size_t(Last)];
        NextSameName[size_t(Last)] = Index;
        return;
    }
    // At most half full: grow to twice the size and place every name again.
    if ((Names + 1) * 2 > NameSlots.size()) {
        // The first name creates 64 slots. With 32 names stored, the 33rd gives 33 * 2 = 66, more
        // than 64, and the table grows to 128.
        std::vector<uint64_t> Old(std::max<size_t>(64, NameSlots.size() * 2), 0);
        Old.swap(NameSlots);
        const size_t Mask = NameSlots.size() - 1;
        for (const uint64_t W : Old) {
            if (W == 0) continue;
            // The stored hash is enough to place the word again, so the names need not be read.
            size_t Slot = (W >> 32) & Mask;
            while (NameSlots[Slot] != 0)
                Slot = (Slot + 1) & Mask;
            NameSlots[Slot] = W;
        }
    }
    const uint32_t H = FoldedNameHash(Name);
    const size_t Mask = NameSlots.size() - 1;
    size_t Slot = H & Mask;
    while (NameSlots[Slot] != 0)
        Slot = (Slot + 1) & Mask;
    NameSlots[Slot] = uint64_t(H) << 32 | uint32_t(Index + 1);
    // Kept as offset and length, not as a pointer, because HeadNames may move when it grows.
    HeadName[size_t(Index)] = {uint32_t(HeadNames.size()), uint32_t(Name.size())};
    HeadNames.append(Name);
    ++Names;
}

int32_t TFontManager::IndexOfFont(std::string_view Name) const {
    return RegFontIndex().FirstNamed(Name);
}

const TFontManager::TRegFontIndex& TFontManager::RegFontIndex() const {
    // Starts afresh if the list has become shorter or if the last font indexed is no longer at its
    // place; otherwise only fonts added since the last call are indexed. Although const, the
    // method changes FIndex, so concurrent calls would need a lock.
    if (FIndex.Count > RegFonts.size() ||
        (FIndex.Count > 0 && RegFonts[FIndex.Count - 1].get() != FIndex.Last))
        FIndex = TRegFontIndex();
    for (; FIndex.Count < RegFonts.size(); ++FIndex.Count) {
        const TRegFont& F = *RegFonts[FIndex.Count];
        FIndex.AddName(int32_t(FIndex.Count), RegFonts);
        FIndex.ByFamily[F.Family].push_back(int32_t(FIndex.Count));
        FIndex.ById[F.FontId].push_back(int32_t(FIndex.Count));
        FIndex.Last = &F;
    }
    return FIndex;
}

// Binary search over the sorted Families. With MatchPrefix one word is dropped, and only once:
// "Arial Narrow Bold" is also tried as "Arial Narrow", but not as "Arial".
int32_t TFontManager::FindFamily(std::string_view Name, bool MatchPrefix) const {
    auto search = [&](std::string_view n) -> int32_t {
        size_t lo = 0, hi = Families.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            const int c = CompareText(Families[mid]->Name, n);
            if (c == 0) return int32_t(mid);
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return -1;
    };
    int32_t found = search(Name);
    if (found < 0 && MatchPrefix) {
        const std::string shorter = DropLastWord(Name);
        if (!shorter.empty()) found = search(shorter);
    }
    return found;
}

// Returns the number of a font that already fits the name and character set, or appends a new one.
// Installed fonts are sought by family, others by name. Fonts of one family or name in different
// sets share a FontId, by which GetCharsetVariant moves between them.
int32_t TFontManager::RegisterFont(std::string_view Name, int32_t Charset, bool MatchPrefix,
                                   bool KeepName) {
    const int32_t family = FindFamily(Name, MatchPrefix);
    // Found by a prefix and kept apart: only a font of that very name will do.
    const bool ByName = KeepName && family >= 0 && !SameText(Families[size_t(family)]->Name, Name);
    int32_t reuseId = -1;
    // The reference is to the manager's own index; RegFonts grows only after its last use here.
    const TRegFontIndex& Index = RegFontIndex();
    static const std::vector<int32_t> None;
    auto listOf = [&](const auto& Map, const auto& Key) -> const std::vector<int32_t>& {
        const auto It = Map.find(Key);
        return It == Map.end() ? None : It->second;
    };
    if (family >= 0) {
        const std::vector<int32_t>& Same = listOf(Index.ByFamily, family);
        if (Charset == AnyCharset) {
            // With AnyCharset an exact registered name wins in whatever set it has; if there is
            // none, the search goes on in the default set.
            for (const int32_t i : Same)
                if (SameText(RegFonts[size_t(i)]->Name, Name)) return i;
            Charset = FDefaultCharset;
        }
        // A font of that very name in that set, registered before (by a reader that takes
        // no prefix, not installed), is the one the name stands for.
        if (ByName)
            for (int32_t i = Index.FirstNamed(Name); i >= 0; i = Index.NextSameName[size_t(i)])
                if (RegFonts[size_t(i)]->Charset == Charset) return i;
        for (size_t k = Same.size(); k-- > 0;) {
            const TRegFont& F = *RegFonts[size_t(Same[k])];
            if (F.Charset == Charset && !ByName) return Same[k];
            // No fitting font yet, but a new one should share the FontId of its relatives. As the
            // loop runs backwards, the earliest registered font decides.
            reuseId = F.FontId;
        }
    } else {
        // Not installed. "Any" takes the first font of that name, else the default set.
        const int32_t First = Index.FirstNamed(Name);
        const auto Next = [&](int32_t i) { return Index.NextSameName[size_t(i)]; };
        if (Charset == AnyCharset) {
            for (int32_t i = First; i >= 0; i = Next(i))
                if (RegFonts[size_t(i)]->Family == -1) return i;
            Charset = FDefaultCharset;
        }
        for (int32_t i = First; i >= 0; i = Next(i)) {
            const TRegFont& F = *RegFonts[size_t(i)];
            // A font of this name that was matched to a family by prefix is not a candidate when
            // the name itself finds no family.
            if (F.Family != -1) continue;
            if (F.Charset == Charset) return i;
            reuseId = F.FontId;
        }
    }
    if (family >= 0) {
        const bool symbolFamily = Families[size_t(family)]->Charset == platform::SYMBOL_CHARSET;
        // A symbol face is used in its symbol set, a text face never in the symbol set. A
        // request that already names the right set is added below (never redirected again).
        if (symbolFamily && Charset != platform::SYMBOL_CHARSET)
            return RegisterFont(Name, platform::SYMBOL_CHARSET, false);
        if (!symbolFamily && Charset == platform::SYMBOL_CHARSET)
            return RegisterFont(Name, FDefaultCharset, false);
    }
    auto f = std::make_unique<TRegFont>();
    f->FontId = reuseId >= 0 ? reuseId : NextFontId++;
    f->Name = std::string(Name);
    f->Family = family;
    f->Installed = family >= 0;
    f->Charset = Charset;
    RegFonts.push_back(std::move(f));
    return int32_t(RegFonts.size() - 1);
}

int32_t TFontManager::GetCharsetVariant(int32_t FontId, int32_t Charset) {
    const TRegFontIndex& index = RegFontIndex();
    const auto variants = index.ById.find(FontId);
    if (variants == index.ById.end()) return -1;
    // A list in ById is created together with its first entry, so front exists. The reference
    // stays valid through the push_back below, because the fonts are held by pointer.
    const TRegFont& base = *RegFonts[size_t(variants->second.front())];
    if (const TFontFamily* fam = FamilyOf(base)) {
        const bool symbolFamily = fam->Charset == platform::SYMBOL_CHARSET;
        // Symbol and text sets do not mix: asking for a Cyrillic variant of a symbol family yields
        // the family's own symbol set, and asking for the symbol set of a text family yields that
        // family's set.
        if (symbolFamily != (Charset == platform::SYMBOL_CHARSET)) Charset = fam->Charset;
    }
    for (const int32_t i : variants->second)
        if (RegFonts[size_t(i)]->Charset == Charset) return i;
    // The copy keeps FontId, name and family, so it joins the same group of variants once the
    // index catches up.
    auto copy = std::make_unique<TRegFont>(base);
    copy->Charset = Charset;
    RegFonts.push_back(std::move(copy));
    return int32_t(RegFonts.size() - 1);
}

int32_t TFontManager::NameCharset(int32_t FontNumber) const {
    const TRegFont* font = RegFont(FontNumber);
    if (!font) return 0;
    const auto variants = RegFontIndex().ById.find(font->FontId);
    if (variants == RegFontIndex().ById.end() || variants->second.empty()) return font->Charset;
    // Fonts sharing a FontId all answer with the set of the one registered first, whichever number
    // is asked about; a number out of range gives 0.
    return RegFonts[size_t(variants->second.front())]->Charset;
}

void TFontManager::GetSubstituteName(std::string_view Name, bool Strict,
                                     std::string& Result) const {
    const TSubstTable& table = SubstTable();
    // Name must not be a view of Result, because Name is read again after Result has been
    // overwritten.
    Result = std::string(Name);
    std::vector<std::string> visited{Result};
    // Follows the table until a substitute is installed. "Geneva" gives "Arial" if that is
    // installed; if neither Arial nor Helvetica is, the chain runs Arial, Helvetica, Arial, and
    // the repeated name ends it with an empty result. Name itself is not tested for being
    // installed.
    for (;;) {
        const std::string* subst = table.Find(Result);
        if (!subst) {
            Result.clear();
            break;
        }
        Result = *subst;
        if (std::any_of(visited.begin(), visited.end(),
                        [&](const std::string& v) { return SameText(v, Result); })) {
            Result.clear();
            break;
        }
        if (IndexOfFamily(Result) >= 0) break;
        visited.push_back(Result);
    }
    if (!Strict && Result.empty()) {
        // Outside strict mode a learned pair comes next, and last the name itself, so a non-empty
        // Name never gives an empty result through a failed chain alone.
        const auto learned = FSubstIndex.find(platform::LowerAscii(std::string(Name)));
        if (learned != FSubstIndex.end() && learned->second < SubstTo.size()) {
            Result = SubstTo[learned->second];
            return;
        }
        Result = std::string(Name);
    }
}

void TFontManager::LearnSubstitute(const std::string& From, const std::string& To) {
    // The first pair learned for a face is the one asked for later: a later one is dropped.
    const auto [at, added] = FSubstIndex.emplace(platform::LowerAscii(From), SubstFrom.size());
    if (!added) return;
    SubstFrom.push_back(From);
    SubstTo.push_back(To);
}

platform::TLogFont TFontManager::BuildLogFont(const TCharFormat& Format) const {
    platform::TLogFont lf;
    lf.Height = Format.Size;
    // A Bold of 0 gives the normal weight 400, and 1 gives the bold weight 700.
    lf.Weight = Format.Bold * 300 + 400;
    lf.Italic = uint8_t(Format.Italic != 0);
    lf.Underline = uint8_t(Format.Underline != 0);
    lf.StrikeOut = uint8_t(Format.Strike != 0);
    const TRegFont* reg = RegFont(Format.Font);
    // For an unknown font number the face and character set keep their defaults, while size and
    // style are already filled in.
    if (!reg) return lf;
    lf.Charset = reg->Charset;
    if (const TFontFamily* fam = FamilyOf(*reg))
        lf.FaceName = fam->Name;
    else
        GetSubstituteName(reg->Name, false, lf.FaceName);
    // The face field of a Windows LOGFONT has room for 32 characters including the terminating
    // zero.
    if (lf.FaceName.size() > 31) lf.FaceName.resize(31);
    return lf;
}

// Finds or builds the shared font for a format and size. The manager owns the result; it can be
// freed when the cache is full and a new font is built, and by RefreshFonts, so callers should not
// keep it.
TSharedFont* TFontManager::SelectSharedFont(const TCharFormat& Format, int32_t Size, bool Preview,
                                            bool Select, platform::TDeviceContext* DC) {
    TCharFormat want = Format;
    want.Size = Size;
    // A repeat of the last request neither searches nor raises UseCount. If FontSelected is
    // already true nothing is selected, whichever DC is passed.
    if (LastSharedFont && SameFontFormat(LastSharedFont->Format, want)) {
        if (Select && !FontSelected) {
            if (DC) DC->SelectFont(LastSharedFont->Handle.get());
            FontSelected = true;
        }
        return LastSharedFont;
    }
    for (const auto& f : SharedFonts) {
        if (!SameFontFormat(f->Format, want)) continue;
        LastSharedFont = f.get();
        if (Select) {
            if (DC) DC->SelectFont(f->Handle.get());
            FontSelected = true;
        } else {
            // LastSharedFont now names a font that this call did not select, so the next request
            // with Select has to do it.
            FontSelected = false;
        }
        ++f->UseCount;
        return LastSharedFont;
    }
    auto font = std::make_unique<TSharedFont>(*this, Format, Preview, DC, Size);
    if (SharedFonts.size() >= MaxSharedFonts) {
        // Free the fonts at places 30 to 39; the 40th (least used after a sort) stays.
        SharedFonts.erase(SharedFonts.begin() + 29, SharedFonts.begin() + 39);
    }
    // Goes to the front, well away from the places that are freed when the cache is full.
    SharedFonts.insert(SharedFonts.begin(), std::move(font));
    LastSharedFont = SharedFonts.front().get();
    ++LastSharedFont->UseCount;
    // Set regardless of Select, because the constructor has already selected the new font into a
    // given DC.
    FontSelected = true;
    return LastSharedFont;
}

void TFontManager::SortSharedFonts() {
    // Brings often used fonts to the front, where the search finds them sooner, and rarely used
    // ones towards the places that are freed. Only the owning pointers move, so LastSharedFont
    // stays valid.
    std::stable_sort(SharedFonts.begin(), SharedFonts.end(),
                     [](const auto& a, const auto& b) { return a->UseCount > b->UseCount; });
}

bool TFontManager::FontCovers(int32_t FontNumber, char16_t Ch) {
    const TRegFont* f = RegFont(FontNumber);
    // Half of a surrogate pair is not a character by itself, so it is reported as not covered.
    if (!f || !f->Installed || (Ch >= 0xD800 && Ch <= 0xDFFF)) return false;
    const TFontFamily* fam = FamilyOf(*f);
    if (!fam) return false;
    // Keyed by family name rather than font number, so all character set variants share an answer.
    // Negative answers are kept too, until RefreshFonts clears them.
    const auto key = std::make_pair(fam->Name, Ch);
    if (auto it = FCoverage.find(key); it != FCoverage.end()) return it->second;
    const bool covers = platform::FaceCoversChar(fam->Name, char32_t(Ch));
    FCoverage.emplace(key, covers);
    return covers;
}

std::vector<std::string> TFontManager::FamiliesCovering(char16_t Ch) const {
    std::vector<std::string> result;
    if (Ch >= 0xD800 && Ch <= 0xDFFF) return result;
    const std::vector<std::string> faces = platform::FacesCoveringChar(char32_t(Ch));
    // Walks Families, so the result is in name order. Equal names are neighbours there, and
    // comparing with the last entry added is enough to drop duplicates.
    for (const auto& fam : Families)
        if (std::any_of(faces.begin(), faces.end(),
                        [&](const std::string& n) { return SameText(n, fam->Name); }) &&
            (result.empty() || !SameText(result.back(), fam->Name)))
            result.push_back(fam->Name);
    return result;
}

// Call after the set of installed fonts has changed. Font numbers survive, but pointers from
// SelectSharedFont do not. Learned substitutes go as well, since a face that was missing may be
// present now. The hook comes last so that it sees the finished state.
void TFontManager::RefreshFonts() {
    FCoverage.clear();
    EnumerateFamilies();
    MatchRegisteredFonts();
    LastSharedFont = nullptr;
    FontSelected = false;
    SharedFonts.clear();
    SubstFrom.clear();
    SubstTo.clear();
    FSubstIndex.clear();
    if (KerningManager) KerningManager->Clear();
    if (const auto& refreshed = FoundationHooks().FontsRefreshed) refreshed();
}

// Turns a typed name into a font number. An unset number with an empty name is accepted and left
// alone; on false FontNumber is unchanged.
bool TFontManager::CheckFontName(int32_t& FontNumber, const std::string& Name) {
    const bool numberSet = FontNumber != NotSet;
    if (numberSet && Name.empty()) {
        ShowInfoMsg("Font name cannot be blank.");
        return false;
    }
    // Tests registered names, not only installed ones, so a missing font that already has a number
    // raises no question.
    if (IndexOfFont(Name) < 0 && (numberSet || !Name.empty())) {
        std::string text =
            "The \"%s\" font is absent from the System Font List. Use this font anyway?";
        text.replace(text.find("%s"), 2, Name);
        if (ShowOptionalMsgDlg(text, mtWarning, 10) == mrNo) return false;
    }
    if (numberSet || !Name.empty()) {
        const TRegFont* current = numberSet ? RegFont(FontNumber) : nullptr;
        // Keeps the character set of the font being replaced, so only the face changes where the
        // new family allows that set.
        FontNumber = RegisterFont(Name, current ? current->Charset : 0, true);
    }
    return true;
}

// Lists favourites first, in their own order, then the remaining families by name. The number in
// an entry is an index into Families, not a font number.
void TFontManager::GetFontNames(std::vector<TFontNameEntry>& List) const {
    List.clear();
    std::vector<bool> listed(Families.size(), false);
    for (const std::string& fav : FavoriteFonts) {
        const int32_t fam = IndexOfFamily(fav);
        // Favourites that are not installed are left out.
        if (fam < 0) continue;
        List.push_back({Families[size_t(fam)]->Name, fam});
        listed[size_t(fam)] = true;
    }
    // With this option set the list holds favourites only, and is empty if none of them is
    // installed.
    if (Options.General.FavFonts) return;
    for (size_t i = 0; i < Families.size(); ++i)
        if (!listed[i]) List.push_back({Families[i]->Name, int32_t(i)});
}

} // namespace mv
