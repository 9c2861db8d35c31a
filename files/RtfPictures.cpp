// RTF pictures and OLE objects: "\pict" groups become pictures (or the display image of the
// object being read, or list pictures), "\object" groups become OLE objects with their class,
// name, native data and result picture. Picture and object data are kept byte for byte as the
// file holds them, so that a writer can write them back; decoding them is the picture code's.
#include <algorithm>
#include <new>
#include <string>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Par.h"
#include "files/RtfDestinationParts.h"
#include "files/RtfDestinations.h"
#include "files/RtfReader.h"
#include "foundation/SystemRoutines.h"

namespace mv {

namespace {

enum class TPictType { None, Emf, Wmf, Png, Jpeg };

bool ObjectHasImage(const TDocObject& Object) {
    const TDocObjectImage* I = Object.Image.get();
    return I && (!I->Packed.empty() || !I->PngCopy.empty() || !I->JpegData.empty());
}

// "fLockAspectRatio" and its value among the shape properties of "{\*\picprop ...}".
void ReadShapeProperties(TRtfReader& R, TDocObject& Target) {
    WalkRtfGroup(
        R, [](const TRtfToken&, int32_t) { return TRtfWalk::Continue; },
        [&](int32_t Word, bool) {
            if (Word != rwSp) {
                R.SkipGroup();
                return TRtfWalk::Continue;
            }
            EnterRtfGroup(R);
            std::string Name, Value;
            WalkRtfGroup(
                R, [](const TRtfToken&, int32_t) { return TRtfWalk::Continue; },
                [&](int32_t Inner, bool) {
                    if (Inner != rwSn && Inner != rwSv) {
                        R.SkipGroup();
                        return TRtfWalk::Continue;
                    }
                    EnterRtfGroup(R);
                    std::string& Text = Inner == rwSn ? Name : Value;
                    Text.clear();
                    R.ReadDestinationText(&Text, nullptr);
                    R.SkipRestOfGroup();
                    return TRtfWalk::Continue;
                },
                [&](uint8_t) {
                    PassRtfByte(R);
                    return TRtfWalk::Continue;
                });
            std::string Lower = Name;
            std::transform(Lower.begin(), Lower.end(), Lower.begin(),
                           [](char C) { return char(std::tolower(uint8_t(C))); });
            if (Lower == "flockaspectratio") {
                // The value as a number; 1 when it is none.
                size_t I = 0;
                while (I < Value.size() && uint8_t(Value[I]) <= 32)
                    ++I;
                const bool Negative = I < Value.size() && Value[I] == '-';
                if (Negative) ++I;
                int64_t N = 0;
                bool Digits = false;
                for (; I < Value.size() && Value[I] >= '0' && Value[I] <= '9'; ++I) {
                    N = std::min<int64_t>(N * 10 + (Value[I] - '0'), 0x7FFFFFFF);
                    Digits = true;
                }
                Target.LockAspect = Digits ? uint8_t((Negative ? -N : N) != 0) : 1;
            }
            return TRtfWalk::Continue;
        },
        [&](uint8_t) {
            PassRtfByte(R);
            return TRtfWalk::Continue;
        });
}

// Fills Target's image from the data read; false when the picture has no known type or no
// data.
bool BuildImage(TRtfReader& R, TDocObject& Target, TPictType Type, int32_t MapMode, int32_t PicW,
                int32_t PicH) {
    if (Type == TPictType::None || (R.PictureData.empty() && R.JpegData.empty())) return false;
    if (!Target.Image) Target.Image = std::make_unique<TDocObjectImage>(&Target);
    TDocObjectImage& Image = *Target.Image;
    Image.MetafileExtX = PicW;
    Image.MetafileExtY = PicH;
    Image.IsPacked = 1;
    Image.IsCompressed = 0;
    switch (Type) {
    case TPictType::Emf:
    case TPictType::Wmf:
        if (R.PictureData.empty()) return false;
        Image.Kind = 0;
        Image.IsWinMetafile = Type == TPictType::Wmf;
        if (Type == TPictType::Wmf) Image.MetafileMapMode = MapMode;
        Image.Packed = std::move(R.PictureData);
        Image.UncompressedSize = int32_t(Image.Packed.size());
        break;
    case TPictType::Png:
        if (R.PictureData.empty()) return false;
        Image.Kind = 1;
        Image.Packed = std::move(R.PictureData);
        Image.UncompressedSize = int32_t(Image.Packed.size());
        break;
    case TPictType::Jpeg:
        // The JPEG itself is kept; its PNG form is made by the picture code when it decodes
        // the picture (until then the image has no PNG).
        Image.Kind = 1;
        Image.JpegData = R.JpegData.empty() ? std::move(R.PictureData) : std::move(R.JpegData);
        break;
    case TPictType::None:
        return false;
    }
    return true;
}

void ReadPicture(TRtfReader& R) {
    TDoc& Doc = R.Doc;
    const bool ForObject = (R.Flags & rfInObject) && R.CurObject;
    std::unique_ptr<TDocPicture> Picture;
    TDocObject* Target = R.CurObject;
    if (!ForObject) {
        Picture = std::make_unique<TDocPicture>(&Doc);
        Target = Picture.get();
    }
    R.PictureData.clear();
    R.JpegData.clear();
    TPictType Type = TPictType::None;
    int32_t MapMode = 8, PicW = 0, PicH = 0;
    bool GoalW = false, GoalH = false;
    bool Built = false;
    try {
        WalkRtfGroup(
            R,
            [&](const TRtfToken& Token, int32_t Word) {
                const int32_t N = Token.Param;
                switch (Word) {
                case rwEmfblip:
                    Type = TPictType::Emf;
                    break;
                case rwWmetafile:
                    Type = TPictType::Wmf;
                    MapMode = N;
                    break;
                case rwPngblip:
                    Type = TPictType::Png;
                    break;
                case rwJpegblip:
                    Type = TPictType::Jpeg;
                    break;
                case rwPicw:
                    PicW = N;
                    break;
                case rwPich:
                    PicH = N;
                    break;
                case rwPicwgoal:
                    Target->Width = std::max(N, 1);
                    GoalW = true;
                    break;
                case rwPichgoal:
                    Target->Height = std::max(N, 1);
                    GoalH = true;
                    break;
                case rwPicscalex:
                    Target->ScaleX = std::clamp(N, 1, 1000);
                    break;
                case rwPicscaley:
                    Target->ScaleY = std::clamp(N, 1, 1000);
                    break;
                default:
                    break;
                }
                return TRtfWalk::Continue;
            },
            [&](int32_t Word, bool) {
                if (Word == rwJpegdata) {
                    EnterRtfGroup(R);
                    ReadRtfHexData(R, R.JpegData);
                    Type = TPictType::Jpeg;
                } else if (Word == rwPicprop) {
                    EnterRtfGroup(R);
                    ReadShapeProperties(R, *Target);
                } else {
                    R.SkipGroup();
                }
                return TRtfWalk::Continue;
            },
            [&](uint8_t C) {
                if (RtfHexValue(C) == 255) {
                    PassRtfByte(R);
                    return TRtfWalk::Continue;
                }
                // The data runs to the end of the group.
                ReadRtfHexData(R, R.PictureData);
                return TRtfWalk::Stop;
            });
        // Without a goal (and, for an object's picture, without the object's own size) the
        // picture shows at its stored size: a metafile's in hundredths of a millimetre, a
        // bitmap's in pixels (files of some programs give no goal).
        const bool Metafile = Type == TPictType::Emf || Type == TPictType::Wmf;
        const auto Stored = [&](int32_t N) {
            return Metafile ? MulDiv(N, 1440, 2540) : Doc.ScreenToTwips(N);
        };
        if (!GoalW && PicW > 0 && Target->Width <= 0) Target->Width = Stored(PicW);
        if (!GoalH && PicH > 0 && Target->Height <= 0) Target->Height = Stored(PicH);
        if (Target->Width <= 0) Target->Width = 1;
        if (Target->Height <= 0) Target->Height = 1;
        Built = BuildImage(R, *Target, Type, MapMode, PicW, PicH);
    } catch (const std::bad_alloc&) {
        // A picture that cannot be held is dropped like one that cannot be decoded.
        Built = false;
    }
    R.PictureData.clear();
    R.PictureData.shrink_to_fit();
    R.JpegData.clear();
    R.JpegData.shrink_to_fit();
    if (ForObject || !Built || R.Skipping()) return; // an unused picture is freed here
    TDocPicture* Added = Picture.get();
    Doc.Objects.push_back(std::move(Picture));
    if (R.Flags & rfInListPicture) {
        R.ListPictures.push_back(Added);
        return;
    }
    R.AddRecord(rcPicture, int32_t(Added->Handle()));
    R.State.CurPar->Chars.AppendByte(PictureCharByte);
}

void ReadObject(TRtfReader& R) {
    TDoc& Doc = R.Doc;
    auto Object = std::make_unique<TDocOLEObject>(&Doc);
    Object->ObjectKind = 0;
    TDocObject* SavedObject = R.CurObject;
    const uint16_t SavedFlags = R.Flags & rfInObject;
    R.CurObject = Object.get();
    R.Flags |= rfInObject;
    // The words of the object reach HandleRtfObjectWord through the control-word handler;
    // its class, name, data and result are destinations of their own.
    R.ParseGroupContent(false);
    R.CurObject = SavedObject;
    R.Flags = uint16_t((R.Flags & ~rfInObject) | SavedFlags);
    if (!ObjectHasImage(*Object) || R.Skipping()) return;
    if (Object->ObjectKind == 0) Object->ObjectKind = 1;
    TDocOLEObject* Added = Object.get();
    Doc.Objects.push_back(std::move(Object));
    R.AddRecord(rcOLEObject, int32_t(Added->Handle()));
    R.State.CurPar->Chars.AppendByte(OLEObjectCharByte);
}

TDocOLEObject* CurrentOLEObject(TRtfReader& R) {
    return (R.Flags & rfInObject) ? dynamic_cast<TDocOLEObject*>(R.CurObject) : nullptr;
}

} // namespace

void ReadRtfPictureDestination(TRtfReader& R, int32_t Word) {
    switch (Word) {
    case rwPict:
        ReadPicture(R);
        return;
    case rwObject:
        ReadObject(R);
        return;
    case rwObjdata:
        if (TDocOLEObject* Object = CurrentOLEObject(R)) {
            Object->NativeData.clear();
            ReadRtfHexData(R, Object->NativeData);
            Object->NativeData.shrink_to_fit();
            return;
        }
        break;
    case rwObjclass:
    case rwObjname:
        if (TDocOLEObject* Object = CurrentOLEObject(R)) {
            std::string& Text = Word == rwObjclass ? Object->ClassName : Object->ObjectName;
            Text.clear();
            R.ReadDestinationText(&Text, nullptr);
            R.SkipRestOfGroup();
            return;
        }
        break;
    case rwResult:
        if (CurrentOLEObject(R)) {
            // Only the destinations inside count (normally the result picture).
            WalkRtfGroup(
                R, [](const TRtfToken&, int32_t) { return TRtfWalk::Continue; },
                [&](int32_t, bool) { return DispatchOrSkipRtfGroup(R); },
                [&](uint8_t) {
                    PassRtfByte(R);
                    return TRtfWalk::Continue;
                });
            return;
        }
        break;
    default:
        break; // "jpegdata" and "picprop" count only inside a picture
    }
    R.SkipRestOfGroup();
}

bool HandleRtfObjectWord(TRtfReader& R, const TRtfToken& Token, int32_t Word) {
    TDocOLEObject* Object = CurrentOLEObject(R);
    if (!Object) return false;
    switch (Word) {
    case rwObjemb:
        Object->ObjectKind = 1;
        return true;
    case rwObjlink:
        Object->ObjectKind = 2;
        return true;
    case rwObjautlink:
        Object->ObjectKind = 3;
        return true;
    case rwObjhtml:
        Object->ObjectKind = 4;
        return true;
    case rwObjocx:
        Object->ObjectKind = 5;
        return true;
    case rwObjw:
        Object->Width = Token.Param;
        return true;
    case rwObjh:
        Object->Height = Token.Param;
        return true;
    default:
        return false;
    }
}

} // namespace mv
