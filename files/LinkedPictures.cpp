/*
 * Turns the picture links of a freshly loaded document into picture objects of its own. The walk
 * collects the fields first, then for each one splits the field code, resolves the link against
 * the base address, and reads a local file or downloads a web picture. A loaded picture takes over
 * the placeholder's record and object before the field is unlinked, because the record's byte
 * offset holds only while the paragraph text is unchanged. A field whose picture cannot be loaded
 * stays, with its address resolved. The downloads of one call share a list of addresses and
 * options, so a failure or a cache hit affects the fields visited later.
 */
#include "files/LinkedPictures.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/DocObjects.h"
#include "document/FieldCodes.h"
#include "document/FieldSteps.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Services.h"
#include "files/DocFiles.h"
#include "files/Hooks.h"
#include "files/InsertPicture.h"
#include "files/LoadState.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/Options.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Streams.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Graphic.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Picture.h"

namespace mv {

namespace {

constexpr uint8_t ftIncludePicture = 67;
constexpr const char* IncludePictureKeyword = "INCLUDEPICTURE";
// The download options of linked pictures: silent, and the offline cache when the request
// fails; once the cache served a picture, the later ones come from the cache alone.
constexpr uint32_t LinkedPictureOptions = platform::hdoSilent | platform::hdoTryCache;

std::string Lower(std::string S) {
    std::transform(S.begin(), S.end(), S.begin(),
                   [](char C) { return char(std::tolower(uint8_t(C))); });
    return S;
}

// An empty path counts as no file; ResolveIncludePicture relies on this when a relative link has
// no document folder to start from.
bool IsRegularFile(const std::string& Path) {
    platform::TFileInfo Info;
    return !Path.empty() && platform::GetFileInfo(Path, Info) && Info.IsRegular();
}

std::string PercentDecode(const std::string& S) {
    std::string R;
    auto Hex = [](char C) {
        return C >= '0' && C <= '9'   ? C - '0'
               : C >= 'a' && C <= 'f' ? C - 'a' + 10
               : C >= 'A' && C <= 'F' ? C - 'A' + 10
                                      : -1;
    };
    for (size_t I = 0; I < S.size(); ++I) {
        // Both digits must exist and be hexadecimal, otherwise the percent sign is copied as it
        // stands: "%20" gives 2 * 16 + 0 = 32, a space, while "%4" at the end stays "%4".
        if (S[I] == '%' && I + 2 < S.size() + 0 && Hex(S[I + 1]) >= 0 && Hex(S[I + 2]) >= 0) {
            const char C = char(Hex(S[I + 1]) * 16 + Hex(S[I + 2]));
            // "%00" stays as three characters, so decoding puts no zero byte into a path, where it
            // would cut the name short in system calls.
            if (C != 0) {
                R += C;
                I += 2;
                continue;
            }
        }
        R += S[I];
    }
    return R;
}

// The scheme of an address (letters, digits, "+", "-", "." after a letter, then ":"); empty
// when it has none.
std::string SchemeOf(const std::string& Address) {
    const size_t Colon = Address.find(':');
    // One letter before the colon is enough, so "C:\a.png" has the scheme "c";
    // ResolveIncludePicture tells a drive from a real scheme by that length of one.
    if (Colon == std::string::npos || Colon == 0) return {};
    if (!std::isalpha(uint8_t(Address[0]))) return {};
    for (size_t I = 1; I < Colon; ++I) {
        const char C = Address[I];
        if (!std::isalnum(uint8_t(C)) && C != '+' && C != '-' && C != '.') return {};
    }
    return Lower(Address.substr(0, Colon));
}

// Removes "." and ".." segments of an address path.
std::string RemoveDotSegments(const std::string& Path) {
    std::vector<std::string> Out;
    size_t I = 0;
    const bool Rooted = !Path.empty() && Path[0] == '/';
    std::string Segment;
    bool EndsWithSlash = false;
    // The bound takes in Path.size() so that a trailing slash yields one more, empty segment:
    // "/a/" collects "a" and "", which join to "/a/" again.
    while (I <= Path.size()) {
        const size_t Slash = Path.find('/', I);
        Segment = Path.substr(I, Slash == std::string::npos ? std::string::npos : Slash - I);
        EndsWithSlash = false;
        // A ".." with nothing left to remove is dropped, so a path cannot climb above its root:
        // "/a/../../b" becomes "/b".
        if (Segment == "..") {
            if (!Out.empty()) Out.pop_back();
            // The flag is cleared on each pass, so it counts only when the dot segment is the last
            // one: "/a/b/.." becomes "/a/", still a folder.
            EndsWithSlash = true;
        } else if (Segment == ".") {
            EndsWithSlash = true;
        } else if (!(Segment.empty() && Slash != std::string::npos && I == 0 && Rooted)) {
            Out.push_back(Segment);
        }
        if (Slash == std::string::npos) break;
        I = Slash + 1;
    }
    std::string R = Rooted ? "/" : "";
    for (size_t K = 0; K < Out.size(); ++K) {
        if (K) R += '/';
        R += Out[K];
    }
    if (EndsWithSlash && (R.empty() || R.back() != '/')) R += '/';
    return R;
}

// The image's metafile bits as an enhanced metafile.
std::unique_ptr<platform::TEnhMetaFile> ImageMetafile(const TDocObjectImage& Image) {
    if (Image.Packed.empty()) return nullptr;
    // The older metafile form is converted with the map mode and extents kept beside its bits in
    // the image; the other form is loaded from the bits alone.
    if (Image.IsWinMetafile) {
        platform::TMetaFilePict Pict;
        Pict.mm = Image.MetafileMapMode;
        Pict.xExt = Image.MetafileExtX;
        Pict.yExt = Image.MetafileExtY;
        return platform::SetWinMetaFileBits(Image.Packed, &Pict);
    }
    return platform::LoadMetafileBits(Image.Packed);
}

// True when every pixel of the rows outside the middle third is white.
template <class TPixels> bool WhiteOutsideMiddleThird(const TPixels& Pixels) {
    const int32_t W = Pixels.Width(), H = Pixels.Height();
    // Rows counted from the bottom.
    for (int32_t Y = 0; Y < H; ++Y) {
        // Both limits belong to the skipped band. With H = 9 rows 3 to 6 are skipped, and rows 0
        // to 2 at the bottom and 7 to 8 at the top must be white. With H of 1 or 2 every row falls
        // in the band and the result is true.
        if (Y >= H / 3 && Y <= 2 * H / 3) continue;
        const int32_t Row = H - 1 - Y;
        for (int32_t X = 0; X < W; ++X)
            if ((Pixels.GetPixel(X, Row) & 0xFFFFFF) != 0xFFFFFF) return false;
    }
    return true;
}

// ---- The fix-up ----------------------------------------------------------------------------

// The addresses downloaded in one call and, in step with them, their temporary files (empty
// for a failed download); the files are wiped when the call ends, also on an exception.
struct TDownloads {
    std::vector<std::string> Addresses;
    std::vector<std::string> Files;
    // Starts afresh for each call of ResolveLinkedPictures; DownloadPicture adds the cache-only
    // option here once the cache has answered.
    uint32_t Options = LinkedPictureOptions;
    ~TDownloads() {
        for (const std::string& F : Files)
            if (!F.empty()) WipeFile(F);
    }
};

// While a picture is fetched the status bar says so ("Retrieving "host/path" ..."), the bar
// following the bytes once the server names their count; the progress of the load is put
// aside meanwhile and brought back after.
class TRetrievingProgress {
public:
    // The callback placed in Params holds a pointer to this object, so the object must outlive the
    // download and must not be copied.
    TRetrievingProgress(const TAddressParts& Parts, platform::THttpDownloadParams& Params)
        : FShell(ProgressReport()),
          FText("Retrieving \"" + Parts.Host + "/" + Parts.Path + "\" ...") {
        FShell.SaveProgress();
        FShell.BeginProgress(0, FText);
        Params.Progress = [this](int64_t Done, int64_t Total) {
            // The bar is started again once, at the first known total; until then it runs with a
            // total of 0 and shows only the text.
            if (Total > 0 && FTotal == 0) {
                // The bar counts in 32 bits, so a larger total is cut to INT32_MAX, and the bytes
                // done are cut to that total in turn.
                FTotal = int32_t(std::min<int64_t>(Total, INT32_MAX));
                FShell.BeginProgress(FTotal, FText);
            }
            if (FTotal > 0) FShell.SetProgress(int32_t(std::min<int64_t>(Done, FTotal)));
        };
    }
    // FDone is still false if an exception leaves the download, so the progress then ends as
    // incomplete; the saved progress comes back in either case.
    ~TRetrievingProgress() {
        FShell.EndProgress(FDone);
        FShell.RestoreProgress();
    }
    TRetrievingProgress(const TRetrievingProgress&) = delete;
    TRetrievingProgress& operator=(const TRetrievingProgress&) = delete;
    void Done(bool Ok) { FDone = Ok; }

private:
    TProgressReport& FShell;
    const std::string FText;
    int32_t FTotal = 0;
    bool FDone = false;
};

// The file a web picture was downloaded to; empty when the download failed. ShowProgress:
// the download shows in the status bar.
std::string DownloadPicture(TDownloads& D, const std::string& Address, const TAddressParts& Parts,
                            bool ShowProgress) {
    // A failed download is found here too, as an empty name, so a dead address used by many fields
    // costs one request.
    const auto It = std::find(D.Addresses.begin(), D.Addresses.end(), Address);
    if (It != D.Addresses.end()) return D.Files[size_t(It - D.Addresses.begin())];
    std::string Temp = GetTempFileNameOfKind(0);
    uint32_t Status = 0;
    // A copy is taken because the callback set below points to a local object and must not remain
    // in the shared parameters.
    platform::THttpDownloadParams Params = LinkedPictureDownloadParams();
    std::optional<TRetrievingProgress> Progress;
    if (ShowProgress) Progress.emplace(Parts, Params);
    const bool Ok = platform::HttpDownloadUrl(Address, Temp, Status, D.Options, Params);
    if (Progress) Progress->Done(Ok);
    // The progress object goes before the picture is read, so the saved progress of the load is
    // back by then.
    Progress.reset();
    if (Status & platform::hdrFromCache) D.Options |= platform::hdoCacheOnly;
    if (!Ok) {
        WipeFile(Temp);
        Temp.clear();
    }
    // Both lists grow together, also on failure, since the lookup above uses the index of one in
    // the other.
    D.Addresses.push_back(Address);
    D.Files.push_back(Temp);
    return Temp;
}

// The folder of the document's own file, for links relative to it; empty when the document
// has no file.
std::string DocumentFolder(const TDoc& Doc) {
    // The trailing slash is kept so that a relative link can be appended directly:
    // "/home/docs/a.rtf" gives "/home/docs/". A name that is not an absolute path gives no folder.
    const std::string& Name = Doc.FileName;
    if (Name.empty() || Name[0] != '/') return {};
    return Name.substr(0, Name.rfind('/') + 1);
}

// Ends in one of three ways: a result that is no blank placeholder stays and only the field goes;
// a placeholder is replaced by the loaded picture and the field goes; or, with no link or no
// loadable picture, placeholder and field both stay.
void ResolveIncludePicture(TDoc& Doc, TField* Field, const std::string& Base, TDownloads& D) {
    const std::vector<std::string> Args = SplitFieldArguments(Field->Code);
    const TDocRange Range = Doc.GetFieldRange(Field);
    TDocObject* Object = nullptr;
    int32_t RecordOffset = -1;
    if (Range.From.Par >= 0 && Range.From.Par < Doc.ParCount()) {
        TPar& P = Doc.Par(Range.From.Par);
        if (Range.From.Char >= 0 && Range.From.Char < P.CharCount() &&
            P.Chars.Data[Range.From.Char] == PictureCharByte) {
            Object = Doc.GetObjectAt(Range.From);
            if (Object) RecordOffset = P.CharIndexToOffset(Range.From.Char);
        }
    }
    if (!Object || !IsBlankPicture(*Object)) {
        UnlinkField(Doc, Field);
        return;
    }
    // Arguments that begin with a backslash are switches: from INCLUDEPICTURE \d "a.png" the link
    // taken is a.png.
    const auto Link = std::find_if(Args.begin(), Args.end(),
                                   [](const std::string& A) { return !A.empty() && A[0] != '\\'; });
    if (Link == Args.end()) return;

    TAddressParts Parts;
    std::string Address;
    ResolveAddress(Base, *Link, Parts, Address);
    // The code is rewritten before loading is tried, so a field that stays holds the resolved
    // address; its switches are not carried over.
    Field->Code = std::string(IncludePictureKeyword) + " \"" + QuoteFieldText(Address) + "\"";

    std::unique_ptr<TDocPicture> Picture;
    const bool Drive = Parts.Scheme.size() == 1;
    if (Parts.Scheme.empty() || Parts.Scheme == "file" || Drive) {
        std::string Path = Parts.Scheme.empty() || Drive ? Address : Parts.Host + "/" + Parts.Path;
        // Only file addresses are percent-encoded; in a plain path a percent sign belongs to the
        // name.
        if (Parts.Scheme == "file") Path = PercentDecode(Path);
        if (Parts.Scheme.empty() && !Path.empty() && Path[0] != '/') {
            // A relative path names a file beside the document.
            const std::string Folder = DocumentFolder(Doc);
            Path = Folder.empty() ? std::string() : Folder + Path;
        }
        if (IsRegularFile(Path)) Picture = MakePictureFromFile(Doc, Path);
    } else if ((Parts.Scheme == "http" || Parts.Scheme == "https") &&
               Options.LoadSave.DnldImgsFromWeb) {
        const std::string File = DownloadPicture(D, Address, Parts, !DocFiles(Doc).NoProgress);
        if (!File.empty()) Picture = MakePictureFromFile(Doc, File);
    }
    if (!Picture) return;

    // The picture takes the placeholder's place.
    TPar& P = Doc.Par(Range.From.Par);
    // The record is overwritten in place, so the characters of the paragraph keep their positions.
    // The handle must be read before the picture is moved into the object list.
    EncodeControlRecord(P.Text.Data + RecordOffset, rcPicture, int32_t(Picture->Handle()));
    Doc.Objects.push_back(std::move(Picture));
    // The search comes after push_back, which may move the list's storage and invalidate
    // iterators. Erasing destroys the placeholder, so Object must not be used afterwards.
    const auto Old = std::find_if(Doc.Objects.begin(), Doc.Objects.end(),
                                  [&](const auto& O) { return O.get() == Object; });
    if (Old != Doc.Objects.end()) Doc.Objects.erase(Old);
    P.TextChanged();
    UnlinkField(Doc, Field);
}

void ResolveHyperlink(TField* Field, const std::string& Base) {
    std::string Address, Location, Tip;
    ParseHyperlinkCode(Field->Code, Address, Location, Tip);
    // A link without an address, such as one that names only a location, must not be turned into a
    // link to the base page.
    if (Address.empty()) return;
    TAddressParts Parts;
    std::string Resolved;
    ResolveAddress(Base, Address, Parts, Resolved);
    Field->Code = BuildHyperlinkCode(Resolved, Location, Tip);
}

} // namespace

// One object serves the whole program, and the caller gets a reference to it: a change made
// through it applies to every later download.
platform::THttpDownloadParams& LinkedPictureDownloadParams() {
    static platform::THttpDownloadParams Params;
    return Params;
}

std::vector<std::string> SplitFieldArguments(std::string_view Code) {
    std::vector<std::string> Args;
    std::string Cur;
    // Any tells an empty quoted argument from no argument at all, so "" yields an empty string
    // while a run of blanks yields nothing.
    bool InQuotes = false, Any = false;
    for (size_t I = 0; I < Code.size(); ++I) {
        const char C = Code[I];
        // Only an escaped quote or backslash loses its backslash; in \d it stays, which is how a
        // switch remains recognisable. An escaped quote does not open or close a quoted part.
        if (C == '\\' && I + 1 < Code.size() && (Code[I + 1] == '"' || Code[I + 1] == '\\')) {
            Cur += Code[++I];
            Any = true;
        } else if (C == '"') {
            InQuotes = !InQuotes;
            Any = true;
        } else if (!InQuotes && uint8_t(C) <= ' ') {
            if (Any) Args.push_back(std::move(Cur));
            Cur.clear();
            Any = false;
        } else {
            Cur += C;
            Any = true;
        }
    }
    if (Any) Args.push_back(std::move(Cur));
    if (!Args.empty()) Args.erase(Args.begin()); // the keyword
    return Args;
}

void ResolveAddress(const std::string& Base, const std::string& Link, TAddressParts& Parts,
                    std::string& Address) {
    Address = Link;
    const std::string BaseScheme = SchemeOf(Base);
    if (SchemeOf(Link).empty() && !BaseScheme.empty() && Base.size() > BaseScheme.size() + 3 &&
        Base.compare(BaseScheme.size(), 3, "://") == 0) {
        const size_t HostStart = BaseScheme.size() + 3;
        size_t HostEnd = Base.find_first_of("/?#", HostStart);
        if (HostEnd == std::string::npos) HostEnd = Base.size();
        const std::string Origin = Base.substr(0, HostEnd);
        std::string BasePath = Base.substr(HostEnd);
        BasePath = BasePath.substr(0, BasePath.find_first_of("?#"));
        if (Link.rfind("//", 0) == 0) {
            Address = Base.substr(0, BaseScheme.size() + 1) + Link;
        } else if (!Link.empty() && Link[0] == '/') {
            Address = Origin + RemoveDotSegments(Link);
        } else if (!Link.empty() && (Link[0] == '?' || Link[0] == '#')) {
            Address = Origin + BasePath + Link;
        } else {
            const std::string Folder = BasePath.substr(0, BasePath.rfind('/') + 1);
            const size_t Query = Link.find_first_of("?#");
            const std::string LinkPath = Link.substr(0, Query);
            const std::string Rest = Query == std::string::npos ? "" : Link.substr(Query);
            Address = Origin + RemoveDotSegments((Folder.empty() ? "/" : Folder) + LinkPath) + Rest;
        }
    }
    Parts = {};
    Parts.Scheme = SchemeOf(Address);
    if (Parts.Scheme.empty()) {
        Parts.Path = Address;
        return;
    }
    size_t At = Parts.Scheme.size() + 1;
    if (Address.compare(At, 2, "//") == 0) {
        At += 2;
        const size_t End = Address.find('/', At);
        Parts.Host = Address.substr(At, End == std::string::npos ? std::string::npos : End - At);
        Parts.Path = End == std::string::npos ? "" : Address.substr(End + 1);
    } else {
        Parts.Path = Address.substr(At);
    }
}

bool IsBlankPicture(TDocObject& Object) {
    if (!Object.Image) return false;
    const TDocObjectImage& Image = *Object.Image;
    try {
        // Metafile bits have no pixels to test, so they are drawn into a bitmap first; other
        // images are decoded from their packed bytes or, without those, from the JPEG data.
        if (Image.Kind == 0) {
            const std::unique_ptr<platform::TEnhMetaFile> Meta = ImageMetafile(Image);
            if (!Meta) return false;
            const std::unique_ptr<platform::TGdiBitmap> B = platform::MetafileToBitmap(*Meta);
            return B && WhiteOutsideMiddleThird(*B);
        }
        std::unique_ptr<platform::TGraphic> G;
        if (!Image.Packed.empty())
            G = platform::TPicture::LoadFromBytes(Image.Packed, "png");
        else if (!Image.JpegData.empty())
            G = platform::TPicture::LoadFromBytes(Image.JpegData, "jpg");
        // No image data, or a graphic that is not a bitmap, fails this cast and ends in false, so
        // the caller keeps the picture.
        if (const auto* B = dynamic_cast<const platform::TBitmap*>(G.get()))
            return WhiteOutsideMiddleThird(*B);
    } catch (const std::exception&) {
        // A picture that cannot be decoded is no placeholder.
    }
    return false;
}

void UnlinkField(TDoc& Doc, TField* Field) {
    const TDocRange R = Doc.GetFieldRange(Field);
    // The step is built as the operation that put the field over its present range, and undoing it
    // takes the field out. It is a local object, so the document's history gains no entry.
    TInsDelFieldOperation Step(&Doc, Field, true, fmBoth, R.From.Par, R.From.Char, 0, R.To.Par,
                               R.To.Char, 0);
    Step.Undo();
    Doc.SetFlag(dfFieldPositionsStale);
}

std::unique_ptr<TDocPicture> MakePictureFromFile(TDoc& Doc, const std::string& FileName) {
    auto Picture = std::make_unique<TDocPicture>(&Doc);
    // The loader fills the picture's image, so one must exist before the call. On failure the
    // unfinished picture is freed with its pointer.
    if (!Picture->Image) Picture->Image = std::make_unique<TDocObjectImage>(Picture.get());
    if (!LoadPictureFile(Doc, *Picture, pkDetect, FileName)) return nullptr;
    return Picture;
}

void ResolveLinkedPictures(TDocLoadState& State) {
    TDoc& Doc = *State.Doc;
    if (Doc.Fields.empty()) return;
    TFlagScope Flags(Doc, dfNoSpellRestart);
    const std::string Base = LoadHost().ClipboardBaseAddress();
    // The field ranges read during the walk depend on these positions, so they are brought up to
    // date before the first field is visited.
    Doc.UpdateFieldPositions();
    // The fields to visit, last to first; unlinking one does not free another.
    std::vector<TField*> Fields;
    // Pointers are collected first because unlinking takes fields out of Doc.Fields, which must
    // not change while it is iterated. Hyperlinks are left out when there is no base address to
    // resolve them against.
    for (const auto& F : Doc.Fields)
        if (F->Kind == fkField &&
            (F->FieldType == ftIncludePicture || (F->FieldType == ftHyperlink && !Base.empty())))
            Fields.push_back(F.get());
    // Declared outside the loop so that fields with the same address share one file; the files are
    // wiped after the last field has been handled.
    TDownloads Downloads;
    for (auto It = Fields.rbegin(); It != Fields.rend(); ++It) {
        TField* F = *It;
        if (!Doc.HasField(F)) continue;
        if (F->FieldType == ftIncludePicture)
            ResolveIncludePicture(Doc, F, Base, Downloads);
        else
            ResolveHyperlink(F, Base);
    }
}

} // namespace mv
