// The List Gallery: the user's collection of ready list formats, held as one windowless
// document whose list table holds the gallery lists in gallery order, split by kind
// (bulleted, numbered, outline). It is stored in the setting "ListGallery" as RTF; when
// nothing usable is stored it is built from the built-in resource LSTGAL plus one
// picture-bulleted list per picture of the clip library's "Bullets" and "Checkmarks" folders.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/Lists.h"

namespace mv {

class TDoc;

constexpr int ListKindCount = 3; // 0 bulleted, 1 numbered, 2 outline

// Widens a hanging indent (First negative) in steps of 90 twips until it is at least 105 %
// of a picture bullet's width; Left grows with it. Nothing when either indent is not set.
void WidenHangingIndent(int32_t& First, int32_t& Left, int32_t PictureWidth);

// The message shown when the stored gallery does not read and the built-in one is used.
extern const char* const ListGalleryUnreadableMsg;

class TListGallery {
public:
    TListGallery();
    ~TListGallery();
    TListGallery(const TListGallery&) = delete;
    TListGallery& operator=(const TListGallery&) = delete;

    // Builds the gallery when it is not loaded; with UseDefaults the stored value is ignored.
    void Load(bool UseDefaults);
    bool Loaded() const { return FDoc != nullptr; }
    // Frees the gallery (it is built again on next use).
    void Free();
    // The built-in gallery again, the default indices 0 (list dialog command 9508).
    void Restore();
    // The gallery document as RTF for the setting; false when it was never loaded.
    bool SaveToRtf(std::string& Text);

    TDoc* Doc() const { return FDoc.get(); }
    // The gallery lists of one kind, in gallery order.
    const std::vector<TAutoList*>& Kind(int K) const { return FKinds[size_t(K)]; }
    // Every gallery list, in gallery order.
    std::vector<TAutoList*> All() const;
    // The default index of a kind (the options' "DefBulList", "DefNumList", "DefOutlList").
    static int32_t& DefaultIndex(int K);
    TAutoList* DefaultList(int K) const;

    // Editing (each marks the gallery modified). Insert takes a list of the gallery
    // document and places it behind the last list whose kind is not greater than its own.
    void Insert(std::unique_ptr<TAutoList> List);
    // Deletes a list; the default index keeps pointing at the same default list.
    void Delete(TAutoList* List);
    // Swaps a list with its neighbour of the same kind (Step -1 left, +1 right).
    bool Move(TAutoList* List, int Step);
    void SetModified();

    // Splits the gallery's lists into the kind lists and clamps the default indices.
    void RefreshKinds();

private:
    friend bool LoadBuiltInLevelStores(std::array<TListLevel, 9>&, std::array<TListLevel, 9>&);
    bool LoadRtf(const uint8_t* Data, size_t Size);
    void AddPictureLists();
    std::unique_ptr<TDoc> FDoc;
    std::array<std::vector<TAutoList*>, ListKindCount> FKinds;
};

// The nine bulleted and nine numbered levels of the built-in gallery (its lists 65552 and
// 65551), which the list dialog keeps as the other type of each outline level.
bool LoadBuiltInLevelStores(std::array<TListLevel, 9>& Bullets, std::array<TListLevel, 9>& Numbers);

// The gallery of the run (made on first use).
TListGallery& ListGallery();
inline void LoadListGallery(bool UseDefaults) {
    ListGallery().Load(UseDefaults);
}

} // namespace mv
