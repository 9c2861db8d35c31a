/*
 * Gathers a document's pictures into a list, gives each a numbered file name, and converts it to
 * PNG, GIF or JPEG when its bytes are first needed. CollectHtmlPictures builds the list, and the
 * format and stem of each entry can then be changed. A THtmlPictureScope puts a list in force, and
 * HtmlPictureChoice looks objects up in it until the scope ends. The entries refer to the
 * document's own objects, so the document must outlive the list.
 */
#include "formats/html/HtmlPictures.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Par.h"
#include "files/Hooks.h"

namespace mv {

namespace {

// The picture file types of the converter hook for each format.
constexpr int32_t ConverterTypes[3] = {5, 4, 3};

// The list of the innermost living scope, not owned here; null outside any scope.
THtmlPictures* Current = nullptr;

std::string Lower(std::string S) {
    for (char& C : S)
        C = char(std::tolower(uint8_t(C)));
    return S;
}

// Returns the current number and moves Next on. A start value outside 1 to 99999 is reset to 1,
// and 99999 is followed by 1.
int32_t NextNumber(int32_t& Next) {
    if (Next < 1 || Next > 99999) Next = 1;
    const int32_t N = Next;
    Next = N == 99999 ? 1 : N + 1;
    return N;
}

} // namespace

// Formats outside the range are clamped, so hpfOptimal reads the JPEG slot.
const std::vector<uint8_t>& TImageInfo::Data(int Format) {
    const size_t F = size_t(std::clamp(Format, 0, 2));
    if (!FMade[F]) {
        // Set before the conversion, so a picture that fails is not converted again at each call;
        // its bytes stay empty.
        FMade[F] = true;
        const auto& Convert = FilesHooks().PictureConverter;
        if (!Convert || !Convert(FObject, ConverterTypes[F], FData[F])) FData[F].clear();
    }
    return FData[F];
}

bool TImageInfo::FewColors() {
    // The PNG header: colour type 3 (palette), or grey (0) of at most 8 bits.
    const std::vector<uint8_t>& Png = Data(hpfPng);
    // The 8-byte signature, 8 bytes of chunk length and type, and 4 bytes each of width and height
    // put the bit depth at offset 24 and the colour type at 25.
    if (Png.size() < 26) return false;
    const uint8_t Depth = Png[24], Type = Png[25];
    return Type == 3 || (Type == 0 && Depth <= 8);
}

void TImageInfo::Choose(int Format) {
    if (Format >= hpfPng && Format <= hpfJpg) {
        FFormat = Format;
        return;
    }
    // The smallest file that holds the picture; a tie keeps the earlier format.
    auto Size = [this](int F) {
        const size_t N = Data(F).size();
        // A failed conversion counts as the largest size, so it never beats a format that worked;
        // if all three fail, PNG stays.
        return N == 0 ? SIZE_MAX : N;
    };
    int Best = hpfPng;
    // With PNG at 900 bytes, GIF at 700 and JPEG at 800, a picture of few colours becomes GIF and
    // any other becomes JPEG.
    if (Size(hpfGif) < Size(Best) && FewColors()) Best = hpfGif;
    if (Size(hpfJpg) < Size(Best)) Best = hpfJpg;
    FFormat = Best;
}

std::string HtmlPictureStem(int32_t Number) {
    std::string Digits = std::to_string(Number);
    if (Digits.size() < 5) Digits.insert(0, 5 - Digits.size(), '0');
    return "Img" + Digits;
}

THtmlPictures CollectHtmlPictures(TDoc& Doc, int32_t& Next, const std::string& Folder,
                                  bool SkipTaken) {
    namespace fs = std::filesystem;
    // All three extensions are tested because the format can still change after the stem has been
    // given.
    auto Taken = [&](const std::string& Stem) {
        if (!SkipTaken) return false;
        std::error_code Ec;
        for (const std::string_view Ext : HtmlPictureExts)
            if (fs::exists(fs::path(Folder) / (Stem + std::string(Ext)), Ec)) return true;
        return false;
    };
    THtmlPictures Pictures;
    std::set<const TDocObject*> Seen;
    // A list paragraph's label holds its level's picture bullet: one picture for every use.
    Doc.UpdateListNumbers();
    auto Walk = [&](std::span<const uint8_t> Text) {
        for (int32_t Pos = 0; Pos < int32_t(Text.size());) {
            const TTextItem Item = TextItemAt(Text, Pos);
            // Advances by at least one byte, so an item of length zero cannot stall the walk.
            Pos += std::max<int32_t>(Item.Len, 1);
            if (Item.Code != rcPicture && Item.Code != rcOLEObject) continue;
            TDocObject* Object = ObjectOfHandle(TControlRecord{Item.Code, Item.Value}.Handle());
            if (!Object || !Seen.insert(Object).second) continue;
            std::string Stem = HtmlPictureStem(NextNumber(Next));
            // Every number taken: the last name stands (the writer never overwrites a file).
            for (int Tries = 0; Tries < 99999 && Taken(Stem); ++Tries)
                Stem = HtmlPictureStem(NextNumber(Next));
            Pictures.push_back(std::make_unique<TImageInfo>(*Object, Stem));
        }
    };
    for (int32_t I = 0; I < Doc.ParCount(); ++I) {
        TPar& P = Doc.Par(I);
        if (P.HasListLabel()) Walk(P.LabelPar()->Text.Bytes());
        Walk(P.Text.Bytes());
    }
    return Pictures;
}

// Picture keeps its name and the others give way. Names are compared with their extensions, so one
// stem in two formats is no clash.
void MakeHtmlPictureNamesUnique(THtmlPictures& Pictures, const TImageInfo& Picture,
                                int32_t& Next) {
    auto NameTaken = [&](const TImageInfo& Other, const std::string& Name) {
        return std::any_of(Pictures.begin(), Pictures.end(), [&](const auto& P) {
            return P.get() != &Other && Lower(P->FileName()) == Name;
        });
    };
    for (auto& Other : Pictures) {
        if (Other.get() == &Picture || Lower(Other->FileName()) != Lower(Picture.FileName()))
            continue;
        for (int Tries = 0; Tries < 99999; ++Tries) {
            Other->SetStem(HtmlPictureStem(NextNumber(Next)));
            if (!NameTaken(*Other, Lower(Other->FileName()))) break;
        }
    }
}

// Scopes may nest: each keeps the list it replaced and restores it at its end, so they must end in
// reverse order. The list has to outlive its scope.
THtmlPictureScope::THtmlPictureScope(THtmlPictures& Pictures) : FPrevious(Current) {
    Current = &Pictures;
}

THtmlPictureScope::~THtmlPictureScope() {
    Current = FPrevious;
}

TImageInfo* HtmlPictureChoice(const TDocObject& Object) {
    if (!Current) return nullptr;
    // Matches by the object's address, so an equal copy of a picture is not found.
    for (const auto& P : *Current)
        if (&P->Object() == &Object) return P.get();
    return nullptr;
}

} // namespace mv
