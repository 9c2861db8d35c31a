// 32-bit handles for live objects. Records with a fixed binary layout (the 8-byte inline
// records of paragraph text, some stored structures) keep a 32-bit value where an object
// reference belongs; on a 64-bit system that value is a handle issued here, never a
// truncated pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <typeindex>
#include <typeinfo>

namespace mv {

using TObjectHandle = uint32_t;  // 0 stands for no object
constexpr TObjectHandle NoHandle = 0;

class TObjectHandles {
public:
    // Issues a fresh handle for a live object. Handles are not reused while the process
    // runs (unless 2^32 have been issued), so a stale handle resolves to nothing.
    static TObjectHandle Issue(void* object, std::type_index type);
    template <class T>
    static TObjectHandle Issue(T* object) {
        return object ? Issue(static_cast<void*>(object), std::type_index(typeid(T))) : NoHandle;
    }

    // The object behind a handle, or null when the handle is 0, released or of another type.
    static void* Resolve(TObjectHandle h, std::type_index type);
    template <class T>
    static T* Resolve(TObjectHandle h) {
        return static_cast<T*>(Resolve(h, std::type_index(typeid(T))));
    }

    // The object behind a handle whatever its type (null when released).
    static void* ResolveAny(TObjectHandle h);

    // Forgets a handle; later resolves give null. Releasing 0 or an unknown handle is harmless.
    static void Release(TObjectHandle h);

    // Number of live handles (tests use it to find leaks).
    static size_t LiveCount();
};

// Owns one handle for the lifetime of an object: embed it in the object, or keep it beside.
class TScopedHandle {
public:
    TScopedHandle() = default;
    template <class T>
    explicit TScopedHandle(T* object) : h_(TObjectHandles::Issue(object)) {}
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

}  // namespace mv
