/*
 * Builds, edits and saves a set of ready lists that live in one document owning them. The vectors
 * in FKinds are raw pointers into that document's list table, sorted by kind, so each change to
 * the table is followed by RefreshKinds. Loading takes the stored RTF if it yields all three
 * kinds, and otherwise the built-in resource plus picture lists. The default list of a kind is
 * kept as an index in the global options; deleting and moving therefore remember the default by
 * pointer and work out its index again afterwards.
 */
#include "panels/ListGallery.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Lists.h"
#include "files/DocFiles.h"
#include "files/InsertPicture.h"
#include "files/LoadDocument.h"
#include "files/WriterOutput.h"
#include "foundation/Formats.h"
#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "panels/ClipLibPanel.h"
#include "panels/ClipLibrary.h"

namespace mv {

const char* const ListGalleryUnreadableMsg =
    "The List Gallery stored in the settings could not be read. The built-in List Gallery is "
    "used instead.";

namespace {

constexpr int32_t HangingStep = 90;
// The built-in lists whose levels are the dialog's stores of bulleted and numbered levels.
constexpr int32_t BuiltInBulletLevels = 65552;
constexpr int32_t BuiltInNumberLevels = 65551;
// The picture folders below "Images" of the clip library folder, in this order.
constexpr const char* PictureFolders[] = {"Bullets", "Checkmarks"};

} // namespace

// First falls by the same step as Left grows, so their sum, where the bullet starts, stays put and
// only the text moves right. With First -360, Left 720 and a width of 400, 420 twips are needed,
// and one step gives -450 and 810.
void WidenHangingIndent(int32_t& First, int32_t& Left, int32_t PictureWidth) {
    if (First == NotSet || Left == NotSet) return;
    // 105 % of the width, in whole twips rounded up.
    const int64_t Need = (int64_t(PictureWidth) * 105 + 99) / 100;
    while (-int64_t(First) < Need) {
        First -= HangingStep;
        Left += HangingStep;
    }
}

TListGallery::TListGallery() = default;

TListGallery::~TListGallery() = default;

// The kind vectors are emptied along with the document because they point at lists it owns.
void TListGallery::Free() {
    for (auto& K : FKinds)
        K.clear();
    FDoc.reset();
}

// Returns a reference into the options, so assigning to the result changes the setting itself.
int32_t& TListGallery::DefaultIndex(int K) {
    TInternalOptions& I = Options.Internal;
    return K == 0 ? I.DefBulList : K == 1 ? I.DefNumList : I.DefOutlList;
}

// Null when the kind has no lists or its index is out of range.
TAutoList* TListGallery::DefaultList(int K) const {
    const std::vector<TAutoList*>& L = FKinds[size_t(K)];
    const int32_t I = DefaultIndex(K);
    return I >= 0 && I < int32_t(L.size()) ? L[size_t(I)] : nullptr;
}

std::vector<TAutoList*> TListGallery::All() const {
    std::vector<TAutoList*> R;
    if (FDoc)
        for (const auto& L : FDoc->Lists)
            R.push_back(L.get());
    return R;
}

// FDoc must already exist; the text is read into it.
bool TListGallery::LoadRtf(const uint8_t* Data, size_t Size) {
    return LoadRtfText(*FDoc, std::string_view(reinterpret_cast<const char*>(Data), Size));
}

// Does nothing when a gallery is already loaded. The first pass may use the stored value; if the
// result still lacks a kind, a second pass runs with UseDefaults set.
void TListGallery::Load(bool UseDefaults) {
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
        if (FDoc) return;
        FDoc = std::make_unique<TDoc>(true);
        bool Read = false;
        bool StoredFailed = false;
        if (!UseDefaults && !Options.ListGallery.empty()) {
            Read = LoadRtf(reinterpret_cast<const uint8_t*>(Options.ListGallery.data()),
                           Options.ListGallery.size());
            if (Read) {
                // The kinds must be split here because the stored gallery counts as read only if
                // each of the three has at least one list.
                RefreshKinds();
                Read = std::all_of(FKinds.begin(), FKinds.end(),
                                   [](const auto& K) { return !K.empty(); });
            }
            StoredFailed = !Read;
            // A fresh document drops whatever the failed read left behind. FKinds may still point
            // into the old one until RefreshKinds runs below, so nothing may use it in between.
            if (!Read) FDoc = std::make_unique<TDoc>(true);
        }
        if (!Read) {
            const std::span<const uint8_t> Res = GetResourceData("LSTGAL", "LSTGAL");
            if (!Res.empty()) LoadRtf(Res.data(), Res.size());
            AddPictureLists();
            Options.Internal.LstGal_Modified = false;
        }
        RefreshKinds();
        const bool Complete =
            std::all_of(FKinds.begin(), FKinds.end(), [](const auto& K) { return !K.empty(); });
        // The indices were chosen for the stored lists and mean nothing for the built-in ones.
        if (StoredFailed) {
            for (int K = 0; K < ListKindCount; ++K)
                DefaultIndex(K) = 0;
            ShowMsgDlg(ListGalleryUnreadableMsg, mtWarning, mbOKOnly);
        }
        // With UseDefaults even an incomplete gallery is accepted, which ends the loop at the
        // second pass.
        if (Complete || UseDefaults) return;
        // Something lacks a kind: the built-in gallery with default indices 0.
        Free();
        for (int K = 0; K < ListKindCount; ++K)
            DefaultIndex(K) = 0;
        UseDefaults = true;
    }
}

// Each picture list is a copy of the document's first list with the picture set as the bullet of
// its first level, so the resource has to be loaded before this runs.
void TListGallery::AddPictureLists() {
    if (Options.ClipLib.Folder.empty() || FDoc->Lists.empty()) return;
    TClipLibFolder* Root = CurrentClipLibrary();
    if (!Root) return;
    for (const char* Name : PictureFolders) {
        // Every file of the folder in the library's order; what is not a picture is skipped.
        TClipLibFolder* Folder = FindClipFolder(Root, Root->Path + "Images/" + Name + "/");
        if (!Folder || Folder->Files.empty()) continue;
        // The position: the number of bulleted lists from the second list on.
        size_t At = 0;
        for (size_t i = 1; i < FDoc->Lists.size(); ++i)
            if (FDoc->Lists[i]->GetKind() == 0) ++At;
        for (size_t I = 0; I < Folder->Files.size(); ++I) {
            auto Picture = std::make_unique<TDocPicture>(FDoc.get());
            // A file that fails to load is skipped, and its picture object is freed with the local
            // pointer.
            if (!LoadPictureFile(*FDoc, *Picture, pkDetect, Folder->FilePath(I))) continue;
            if (Picture->Width <= 0 || Picture->Height <= 0) continue;
            auto List = std::make_unique<TAutoList>();
            List->Assign(*FDoc->Lists.front());
            TListLevel& L = List->Levels[0];
            L.PictureBullet = Picture.get();
            WidenHangingIndent(L.ParFormat.FirstIndent, L.ParFormat.LeftIndent, Picture->Width);
            // The document takes ownership, while the level keeps the plain pointer set above.
            // Moving the unique_ptr leaves the object's address unchanged, but Picture is null
            // from here on.
            FDoc->Objects.push_back(std::move(Picture));
            At = std::min(At, FDoc->Lists.size());
            // Advancing At after each insertion keeps the lists in the order of the folder's
            // files.
            FDoc->Lists.insert(FDoc->Lists.begin() + std::ptrdiff_t(At++), std::move(List));
        }
    }
}

// Must run after any change to the document's list table, or the kind vectors would hold stale
// pointers or a stale order.
void TListGallery::RefreshKinds() {
    for (auto& K : FKinds)
        K.clear();
    if (!FDoc) return;
    for (const auto& L : FDoc->Lists)
        FKinds[size_t(std::clamp(L->GetKind(), 0, ListKindCount - 1))].push_back(L.get());
    for (int K = 0; K < ListKindCount; ++K) {
        int32_t& I = DefaultIndex(K);
        // An index out of range goes back to the first list, not to the nearest one. For an empty
        // kind it is 0 as well, and DefaultList then returns null.
        if (I < 0 || I >= int32_t(FKinds[size_t(K)].size())) I = 0;
    }
}

// Free has to come first, since Load returns at once while a document exists.
void TListGallery::Restore() {
    Free();
    for (int K = 0; K < ListKindCount; ++K)
        DefaultIndex(K) = 0;
    Load(true);
}

bool TListGallery::SaveToRtf(std::string& Text) {
    if (!FDoc) return false;
    TMemory M;
    TDocSavingOptions O;
    O.ToMemory = true;
    O.Target = &M;
    O.Format = dfmtRtf;
    O.Flags = dsfCopy | dsfAllLists;
    FDoc->GetWholeRange(O.Range);
    // Text is cleared only after the save succeeds, so a failure leaves the caller's string as it
    // was.
    if (DocFiles(*FDoc).SaveToFile(O) != 0) return false;
    const std::string Raw(reinterpret_cast<const char*>(M.Data), size_t(M.Size));
    Text.clear();
    Text.reserve(Raw.size());
    // A backslash before a line end is a paragraph mark: written as one, so that the value
    // holds no line end after a backslash.
    for (size_t i = 0; i < Raw.size(); ++i) {
        if (Raw[i] == '\\' && i + 1 < Raw.size() && (Raw[i + 1] == '\r' || Raw[i + 1] == '\n')) {
            // The trailing space ends the control word; without it, letters that follow would be
            // read as part of its name. A CR LF pair is consumed whole, so one line end gives one
            // mark.
            Text += "\\par ";
            ++i;
            if (Raw[i] == '\r' && i + 1 < Raw.size() && Raw[i + 1] == '\n') ++i;
            continue;
        }
        Text += Raw[i];
    }
    return true;
}

void TListGallery::SetModified() {
    Options.Internal.LstGal_Modified = true;
}

void TListGallery::Insert(std::unique_ptr<TAutoList> List) {
    if (!FDoc || !List) return;
    const int Kind = List->GetKind();
    TAutoList* Added = List.get();
    size_t At = 0;
    // For kinds 0, 0, 1, 2 and a new list of kind 1, At ends as 3, between the numbered and the
    // outline list. With no list of its kind or lower it stays 0.
    for (size_t i = 0; i < FDoc->Lists.size(); ++i)
        if (FDoc->Lists[i]->GetKind() <= Kind) At = i + 1;
    // Behind the last list of its kind or a lower one, so the kind's list grows at its end.
    FDoc->Lists.insert(FDoc->Lists.begin() + std::ptrdiff_t(At), std::move(List));
    (void)Added;
    // Since the new list comes last in its kind, the default index still points at the same list.
    RefreshKinds();
    SetModified();
}

void TListGallery::Delete(TAutoList* List) {
    if (!FDoc || !List) return;
    const int Kind = List->GetKind();
    // Remembered by pointer, because erasing an earlier list shifts the indices.
    TAutoList* Default = DefaultList(Kind);
    const auto It = std::find_if(FDoc->Lists.begin(), FDoc->Lists.end(),
                                 [&](const auto& L) { return L.get() == List; });
    // The default list of a kind cannot be deleted, and a list that is not in the gallery is
    // ignored.
    if (It == FDoc->Lists.end() || List == Default) return;
    FDoc->Lists.erase(It);
    RefreshKinds();
    const auto& K = FKinds[size_t(Kind)];
    const auto D = std::find(K.begin(), K.end(), Default);
    // With the default at index 3, deleting the list at index 1 moves it to 2. This also replaces
    // a 0 that RefreshKinds may have set when the old index fell out of range.
    DefaultIndex(Kind) = D == K.end() ? 0 : int32_t(D - K.begin());
    SetModified();
}

// False, with nothing changed, when the list is not in the gallery or the step would leave its
// kind.
bool TListGallery::Move(TAutoList* List, int Step) {
    if (!FDoc || !List) return false;
    const int Kind = List->GetKind();
    const auto& K = FKinds[size_t(Kind)];
    const auto Pos = std::find(K.begin(), K.end(), List);
    if (Pos == K.end()) return false;
    const int32_t I = int32_t(Pos - K.begin());
    const int32_t J = I + Step;
    if (J < 0 || J >= int32_t(K.size())) return false;
    TAutoList* Other = K[size_t(J)];
    TAutoList* Default = DefaultList(Kind);
    auto A = std::find_if(FDoc->Lists.begin(), FDoc->Lists.end(),
                          [&](const auto& L) { return L.get() == List; });
    auto B = std::find_if(FDoc->Lists.begin(), FDoc->Lists.end(),
                          [&](const auto& L) { return L.get() == Other; });
    // Neighbours within a kind need not be adjacent in the document's table, so the two swap
    // places and the lists between them stay where they are.
    std::iter_swap(A, B);
    RefreshKinds();
    const auto& After = FKinds[size_t(Kind)];
    // The default stays the same list, not the same position: if it is second and the first list
    // moves right, its index goes from 1 to 0.
    DefaultIndex(Kind) = int32_t(std::find(After.begin(), After.end(), Default) - After.begin());
    SetModified();
    return true;
}

// Reads the resource into a temporary gallery, so the shared gallery and the default indices are
// untouched. When the resource is empty or does not read, both arrays keep their contents.
bool LoadBuiltInLevelStores(std::array<TListLevel, 9>& Bullets,
                            std::array<TListLevel, 9>& Numbers) {
    TListGallery Temp;
    const std::span<const uint8_t> Res = GetResourceData("LSTGAL", "LSTGAL");
    Temp.FDoc = std::make_unique<TDoc>(true);
    if (Res.empty() || !Temp.LoadRtf(Res.data(), Res.size())) return false;
    bool Found = false;
    for (const auto& L : Temp.FDoc->Lists) {
        // The levels are copied out because the temporary document is destroyed on return. Only
        // this list decides the result.
        if (L->ListId == BuiltInBulletLevels) Bullets = L->Levels, Found = true;
        if (L->ListId == BuiltInNumberLevels) Numbers = L->Levels;
    }
    return Found;
}

TListGallery& ListGallery() {
    static TListGallery Gallery;
    return Gallery;
}

} // namespace mv
