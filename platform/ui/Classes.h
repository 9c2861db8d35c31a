// The component model of the window layer: objects with an owner that frees them, a tag and
// a name, notification when a referenced component goes away, the event types the controls
// raise, and string lists with an attached pointer per line (the items of list controls).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace mv::platform {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TOperation { opInsert, opRemove };

// Component state bits.
constexpr uint32_t csLoading = 0x1;
constexpr uint32_t csDestroying = 0x2;

// A component belongs to its owner, which frees it; a component without owner is freed by
// whoever made it. Components are made with new and handed to their owner at construction.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(Index); }
    // The owned component with this name (case-insensitive), or nullptr.
    TComponent* FindComponent(const std::string& AName) const;
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    // Frees every owned component, last first.
    void DestroyComponents();

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }
    uint32_t ComponentState() const { return FState; }

    // Asks to be told (Notification with opRemove) when AComponent is freed.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Construction in code stands in for reading a designed layout: BeginLoading marks this
    // component and everything it owns as loading; EndLoading clears the mark and calls
    // Loaded on each, owned components first.
    void BeginLoading();
    void EndLoading();

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    virtual void Loaded() {}
    void SetDestroying() { FState |= csDestroying; }

private:
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    std::string FName;
    intptr_t FTag = 0;
    uint32_t FState = 0;
};

// A list of strings, each with an attached pointer. Strings are kept as UTF-16; the 8-bit
// accessors convert through the program's ANSI code page.
class TStrings : public TObject {
public:
    virtual int Count() const = 0;
    virtual WideString GetW(int Index) const = 0;
    virtual void PutW(int Index, const WideString& S) = 0;
    virtual void* GetObject(int Index) const = 0;
    virtual void PutObject(int Index, void* AObject) = 0;
    virtual void InsertW(int Index, const WideString& S, void* AObject = nullptr) = 0;
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;
    // Appends, or inserts at the sorted place when the list is sorted; returns the index.
    virtual int AddObjectW(const WideString& S, void* AObject);
    virtual void BeginUpdate() { ++FUpdateCount; }
    virtual void EndUpdate() {
        if (FUpdateCount > 0) --FUpdateCount;
    }

    AnsiString Strings(int Index) const;
    void SetStrings(int Index, const AnsiString& S);
    void* Objects(int Index) const { return GetObject(Index); }
    void SetObjects(int Index, void* AObject) { PutObject(Index, AObject); }
    int Add(const AnsiString& S) { return AddObjectW(ToWide(S), nullptr); }
    int AddObject(const AnsiString& S, void* AObject) { return AddObjectW(ToWide(S), AObject); }
    int AddW(const WideString& S) { return AddObjectW(S, nullptr); }
    void Insert(int Index, const AnsiString& S) { InsertW(Index, ToWide(S)); }
    // Case-insensitive, as list controls compare.
    int IndexOf(const AnsiString& S) const { return IndexOfW(ToWide(S)); }
    virtual int IndexOfW(const WideString& S) const;
    int IndexOfObject(void* AObject) const;
    void Assign(const TStrings& Source);
    void AddStrings(const TStrings& Source);
    // Lines joined by CR LF (each line ends with one).
    AnsiString Text() const;
    void SetText(const AnsiString& S);
    WideString TextW() const;
    void SetTextW(const WideString& S);
    // Lines of an 8-bit text file (CR LF, LF or CR ends a line). False when unreadable.
    bool LoadFromFile(const std::filesystem::path& FileName);
    bool SaveToFile(const std::filesystem::path& FileName) const;
    int UpdateCount() const { return FUpdateCount; }

    static WideString ToWide(const AnsiString& S);
    static AnsiString ToAnsi(const WideString& S);

private:
    int FUpdateCount = 0;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

// The plain string list.
class TStringList : public TStrings {
public:
    int Count() const override { return static_cast<int>(FItems.size()); }
    WideString GetW(int Index) const override { return FItems.at(Index).S; }
    void PutW(int Index, const WideString& S) override;
    void* GetObject(int Index) const override { return FItems.at(Index).Obj; }
    void PutObject(int Index, void* AObject) override { FItems.at(Index).Obj = AObject; }
    void InsertW(int Index, const WideString& S, void* AObject = nullptr) override;
    void Delete(int Index) override;
    void Clear() override;
    int AddObjectW(const WideString& S, void* AObject) override;
    int IndexOfW(const WideString& S) const override;

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value) { FCaseSensitive = Value; }
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    // Binary search of a sorted list: true when found; Index is the place either way.
    bool Find(const WideString& S, int& Index) const;
    void Sort();
    int Compare(const WideString& A, const WideString& B) const;

    TNotifyEvent OnChange;

private:
    void Changed();
    struct TItem {
        WideString S;
        void* Obj = nullptr;
    };
    std::vector<TItem> FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = dupIgnore;
};

// Case-insensitive comparison of UTF-16 text, as list controls sort their items.
int CompareTextW(const WideString& A, const WideString& B);

} // namespace mv::platform
