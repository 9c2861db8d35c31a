// 32-bit handles for live objects. Records with a fixed binary layout (the 8-byte inline
// records of paragraph text, some stored structures) keep a 32-bit value where an object
// reference belongs; on a 64-bit system that value is a handle issued here, never a
// truncated pointer.
//
// Layout resolves records for every run of characters, so resolving is a constant-time
// lookup without a lock or a hash: the handle's high bits pick a block of the table and its
// low bits the slot. Issuing and releasing take a short lock. The table is never destroyed,
// so statics that hold handles may release them at any point of the program's exit.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace mv {

using TObjectHandle = uint32_t; // 0 stands for no object
constexpr TObjectHandle NoHandle = 0;

namespace handles_detail {

// What the table knows of the type an object was issued as. For a class with virtual
// functions it can also tell the object's own (most derived) type and address, so that an
// object issued as a base class resolves as the class it really is.
struct TIssuedType {
    const std::type_info* Type;
    const std::type_info* (*DynamicType)(void* Object);
    void* (*MostDerived)(void* Object);
};

template <class T> const std::type_info* DynamicTypeOf(void* Object) {
    if constexpr (std::is_polymorphic_v<T>)
        return &typeid(*static_cast<T*>(Object));
    else
        return &typeid(T);
}
template <class T> void* MostDerivedOf(void* Object) {
    if constexpr (std::is_polymorphic_v<T>)
        return dynamic_cast<void*>(static_cast<T*>(Object));
    else
        return Object;
}

template <class T>
inline constexpr TIssuedType IssuedTypeOf{
    &typeid(T),
    std::is_polymorphic_v<T> ? &DynamicTypeOf<T> : nullptr,
    std::is_polymorphic_v<T> ? &MostDerivedOf<T> : nullptr,
};

// One slot of the table. Handle is the handle the slot holds now (0 when free); a reader
// checks it before and after reading the other two fields, so a slot being released or
// reissued on another thread resolves to nothing rather than to a mixed entry.
struct TSlot {
    std::atomic<TObjectHandle> Handle{NoHandle};
    std::atomic<void*> Object{nullptr};
    std::atomic<const TIssuedType*> Type{nullptr};
};

constexpr unsigned BlockBits = 12;
constexpr uint32_t BlockSize = 1u << BlockBits;
constexpr uint32_t BlockCount = 1u << (32 - BlockBits);

struct TBlock {
    TSlot Slots[BlockSize];
    uint32_t Live = 0;          // issued and not yet released (kept under the issuing lock)
    TBlock* NextFree = nullptr; // the list of retired blocks kept for reuse
};

// The blocks in use, by the handle's high bits; null for blocks never issued or retired.
extern std::atomic<TBlock*> Blocks[BlockCount];

// The slot holding h with its object and type, or false when h is not live.
inline bool Find(TObjectHandle h, void*& Object, const TIssuedType*& Type) {
    const TBlock* b = Blocks[h >> BlockBits].load(std::memory_order_acquire);
    if (!b) return false;
    const TSlot& s = b->Slots[h & (BlockSize - 1)];
    if (s.Handle.load(std::memory_order_acquire) != h) return false;
    Object = s.Object.load(std::memory_order_relaxed);
    Type = s.Type.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    return s.Handle.load(std::memory_order_relaxed) == h && Object;
}

// The object as Want when it was issued as Want or is a Want itself; else null.
void* Convert(void* Object, const TIssuedType* Type, const std::type_info& Want);

} // namespace handles_detail

class TObjectHandles {
public:
    // Issues a fresh handle for a live object. Handles are not reused while the process
    // runs (unless 2^32 have been issued), so a stale handle resolves to nothing.
    template <class T> static TObjectHandle Issue(T* object) {
        return object ? IssueRaw(const_cast<void*>(static_cast<const void*>(object)),
                                 &handles_detail::IssuedTypeOf<std::remove_cv_t<T>>)
                      : NoHandle;
    }

    // The object behind a handle as a T, or null when the handle is 0 or released, or the
    // object is not a T. An object is a T when it was issued as T, or when T is the object's
    // own class (a picture issued as a document object resolves as a picture too).
    template <class T> static T* Resolve(TObjectHandle h) {
        void* object;
        const handles_detail::TIssuedType* type;
        if (!handles_detail::Find(h, object, type)) return nullptr;
        if (type == &handles_detail::IssuedTypeOf<std::remove_cv_t<T>>)
            return static_cast<T*>(object);
        return static_cast<T*>(handles_detail::Convert(object, type, typeid(T)));
    }

    // The object behind a handle as it was issued, whatever its type (null when released).
    static void* ResolveAny(TObjectHandle h) {
        void* object;
        const handles_detail::TIssuedType* type;
        return handles_detail::Find(h, object, type) ? object : nullptr;
    }

    // Forgets a handle; later resolves give null. Releasing 0 or an unknown handle is harmless.
    static void Release(TObjectHandle h);

    // Number of live handles (tests use it to find leaks).
    static size_t LiveCount();

private:
    static TObjectHandle IssueRaw(void* object, const handles_detail::TIssuedType* type);
};

// Owns one handle for the lifetime of an object: embed it in the object, or keep it beside.
class TScopedHandle {
public:
    TScopedHandle() = default;
    template <class T> explicit TScopedHandle(T* object) : h_(TObjectHandles::Issue(object)) {}
    ~TScopedHandle() { TObjectHandles::Release(h_); }
    TScopedHandle(const TScopedHandle&) = delete;
    TScopedHandle& operator=(const TScopedHandle&) = delete;
    TScopedHandle(TScopedHandle&& o) noexcept : h_(o.h_) { o.h_ = NoHandle; }
    TScopedHandle& operator=(TScopedHandle&& o) noexcept {
        if (this != &o) {
            TObjectHandles::Release(h_);
            h_ = o.h_;
            o.h_ = NoHandle;
        }
        return *this;
    }
    TObjectHandle Get() const { return h_; }

private:
    TObjectHandle h_ = NoHandle;
};

} // namespace mv
