/*
 * Implements component ownership with its teardown and loading steps, and string lists built on a
 * few basic operations. An owner deletes its components when it goes, while components linked by
 * FreeNotification tell each other of their end through Notification. Loading marks a whole tree
 * first and later finishes it from the children upwards. TStrings builds text, file and search
 * functions on GetW, InsertW, Count and Clear; TStringList supplies the storage, and its sorted
 * mode relies on Compare giving Sort and Find the same order.
 */
#include "platform/ui/Classes.h"

#include <QString>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/base/Encoding.h"

namespace mv::platform {

// ---- TComponent ----

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    FState |= csDestroying;
    // Tell everybody who asked; they drop their references.
    auto notifies = std::move(FFreeNotifies);
    FFreeNotifies.clear();
    for (TComponent* c : notifies) {
        // The back link goes before the call, so the other component no longer holds a pointer to
        // this one when its own end comes.
        auto& back = c->FFreeNotifies;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        c->Notification(this, opRemove);
    }
    DestroyComponents();
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner == this) return;
    // A component has one owner at a time; the old one is told with opRemove before the new one
    // takes over.
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    AComponent->FOwner = this;
    FComponents.push_back(AComponent);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (it == FComponents.end()) return;
    FComponents.erase(it);
    // Cleared before the notification, so the owner's handler already sees the component as
    // unowned.
    AComponent->FOwner = nullptr;
    Notification(AComponent, opRemove);
}

void TComponent::DestroyComponents() {
    // Takes the newest first and reads the list again each round, since deleting one component may
    // remove others. Because RemoveComponent has cleared the owner, the component's destructor
    // does not call back into this list.
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        RemoveComponent(c);
        delete c;
    }
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
    // Unnamed components have an empty name too, so an empty search would otherwise return the
    // first of them.
    if (AName.empty()) return nullptr;
    for (TComponent* c : FComponents) {
        if (c->FName.size() == AName.size() &&
            std::equal(AName.begin(), AName.end(), c->FName.begin(), [](char a, char b) {
                return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
            }))
            return c;
    }
    return nullptr;
}

// Links both ways: whichever of the two is destroyed first notifies the other. Repeated calls add
// no second entry.
void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
        AComponent->FFreeNotifies.end())
        AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    auto drop = [](std::vector<TComponent*>& v, TComponent* c) {
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
    };
    drop(FFreeNotifies, AComponent);
    drop(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::BeginLoading() {
    FState |= csLoading;
    for (TComponent* c : FComponents)
        c->BeginLoading();
}

void TComponent::EndLoading() {
    // A Loaded step may free or make components of this owner: each one is looked up in
    // the live list before it is touched, and only one still marked as loading goes on
    // (a new component made at a freed one's address is not loading).
    const std::vector<TComponent*> pending(FComponents);
    for (TComponent* c : pending) {
        if (std::find(FComponents.begin(), FComponents.end(), c) == FComponents.end()) continue;
        if (c->FState & csLoading) c->EndLoading();
    }
    if (FState & csLoading) {
        // The mark is cleared before Loaded runs, so a nested EndLoading on this component does
        // not call Loaded twice.
        FState &= ~csLoading;
        Loaded();
    }
}

// ---- TStrings ----

WideString TStrings::ToWide(const AnsiString& S) {
    return AnsiToWideAcp(S);
}
AnsiString TStrings::ToAnsi(const WideString& S) {
    return WideToAnsiAcp(S);
}

int CompareTextW(const WideString& A, const WideString& B) {
    QString a = QString::fromUtf16(A.data(), static_cast<qsizetype>(A.size()));
    QString b = QString::fromUtf16(B.data(), static_cast<qsizetype>(B.size()));
    return a.compare(b, Qt::CaseInsensitive);
}

AnsiString TStrings::Strings(int Index) const {
    return ToAnsi(GetW(Index));
}
void TStrings::SetStrings(int Index, const AnsiString& S) {
    PutW(Index, ToWide(S));
}

int TStrings::AddObjectW(const WideString& S, void* AObject) {
    // The index is taken before the insertion, when the count is still the position of the new
    // last item.
    int n = Count();
    InsertW(n, S, AObject);
    return n;
}

int TStrings::IndexOfW(const WideString& S) const {
    for (int i = 0, n = Count(); i < n; ++i)
        if (CompareTextW(GetW(i), S) == 0) return i;
    return -1;
}

int TStrings::IndexOfObject(void* AObject) const {
    for (int i = 0, n = Count(); i < n; ++i)
        if (GetObject(i) == AObject) return i;
    return -1;
}

void TStrings::Assign(const TStrings& Source) {
    if (&Source == this) return;
    BeginUpdate();
    Clear();
    AddStrings(Source);
    EndUpdate();
}

void TStrings::AddStrings(const TStrings& Source) {
    BeginUpdate();
    // The count is read once, so adding a list to itself does not chase its own growing end.
    for (int i = 0, n = Source.Count(); i < n; ++i)
        AddObjectW(Source.GetW(i), Source.GetObject(i));
    EndUpdate();
}

WideString TStrings::TextW() const {
    WideString r;
    for (int i = 0, n = Count(); i < n; ++i) {
        r += GetW(i);
        r += u"\r\n";
    }
    return r;
}

// Splits at CR, LF or CR LF, with the pair counted as one break. "a\r\n\r\nb" gives "a", an empty
// line and "b". A break at the very end adds no empty line, so text made by TextW comes back with
// the same number of lines if no line contains a break itself.
void TStrings::SetTextW(const WideString& S) {
    BeginUpdate();
    Clear();
    size_t i = 0;
    while (i < S.size()) {
        size_t j = i;
        while (j < S.size() && S[j] != u'\r' && S[j] != u'\n')
            ++j;
        AddW(S.substr(i, j - i));
        if (j < S.size()) {
            if (S[j] == u'\r' && j + 1 < S.size() && S[j + 1] == u'\n') ++j;
            ++j;
        }
        i = j;
    }
    EndUpdate();
}

AnsiString TStrings::Text() const {
    return ToAnsi(TextW());
}
void TStrings::SetText(const AnsiString& S) {
    SetTextW(ToWide(S));
}

bool TStrings::LoadFromFile(const std::filesystem::path& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only a read error counts as failure; an empty file loads as an empty list. The present lines
    // stay untouched until SetText, so a failed load keeps them.
    if (in.bad()) return false;
    SetText(ss.str());
    return true;
}

bool TStrings::SaveToFile(const std::filesystem::path& FileName) const {
    std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // The text passes through the ANSI code page, as it does in LoadFromFile.
    AnsiString t = Text();
    out.write(t.data(), static_cast<std::streamsize>(t.size()));
    return static_cast<bool>(out);
}

// ---- TStringList ----

void TStringList::Changed() {
    // Stays silent while an update is open, which lets Assign and SetTextW make many changes
    // without an event for each.
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

int TStringList::Compare(const WideString& A, const WideString& B) const {
    if (FCaseSensitive) return A < B ? -1 : (A == B ? 0 : 1);
    return CompareTextW(A, B);
}

void TStringList::PutW(int Index, const WideString& S) {
    // The at call throws for an index out of range, unlike InsertW, which clamps, and Delete,
    // which ignores it.
    FItems.at(Index).S = S;
    Changed();
}

void TStringList::InsertW(int Index, const WideString& S, void* AObject) {
    // With three items, index 9 appends and -1 inserts at the front.
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, TItem{S, AObject});
    Changed();
}

void TStringList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) return;
    FItems.erase(FItems.begin() + Index);
    Changed();
}

void TStringList::Clear() {
    if (FItems.empty()) return;
    FItems.clear();
    Changed();
}

// Binary search that needs the items in Compare order. Index receives the match, or the place
// where S belongs: looking for "b" in "a", "c" gives false and 1.
bool TStringList::Find(const WideString& S, int& Index) const {
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = Compare(FItems[mid].S, S);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // With dupAccept the search goes on to the left and ends at the first equal item:
                // "b" in "a", "b", "b", "c" gives 1. Otherwise setting lo to mid, above hi, ends
                // the loop at this match.
                if (FDuplicates != dupAccept) lo = mid;
            }
        }
    }
    Index = lo;
    return found;
}

int TStringList::AddObjectW(const WideString& S, void* AObject) {
    if (!FSorted) return TStrings::AddObjectW(S, AObject);
    int idx = 0;
    // An ignored duplicate returns the index of the existing item, whose object stays; AObject is
    // not stored. Other duplicates go in at the index Find gave. An unsorted list does not look at
    // FDuplicates.
    if (Find(S, idx) && FDuplicates == dupIgnore) return idx;
    InsertW(idx, S, AObject);
    return idx;
}

int TStringList::IndexOfW(const WideString& S) const {
    if (!FSorted) {
        for (int i = 0, n = Count(); i < n; ++i)
            if (Compare(FItems[i].S, S) == 0) return i;
        return -1;
    }
    int idx = 0;
    return Find(S, idx) ? idx : -1;
}

void TStringList::SetSorted(bool Value) {
    if (FSorted == Value) return;
    FSorted = Value;
    // Turning sorting off leaves the items in their present order.
    if (Value) Sort();
}

void TStringList::Sort() {
    // A stable sort keeps items that compare equal, such as "A" and "a" without case sensitivity,
    // in their earlier order.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [this](const TItem& a, const TItem& b) { return Compare(a.S, b.S) < 0; });
    Changed();
}

} // namespace mv::platform
