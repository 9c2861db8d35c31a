#include "platform/base/Handles.h"

#include <mutex>

namespace mv {

namespace handles_detail {

std::atomic<TBlock*> Blocks[BlockCount];

void* Convert(void* Object, const TIssuedType* Type, const std::type_info& Want) {
    if (*Type->Type == Want) return Object; // the same type named in another unit
    if (Type->DynamicType && *Type->DynamicType(Object) == Want) return Type->MostDerived(Object);
    return nullptr;
}

} // namespace handles_detail

namespace {

using namespace handles_detail;

// A lock without a destructor, so that the table stays usable while statics are destroyed.
class TIssueLock {
public:
    void lock() {
        while (busy_.exchange(true, std::memory_order_acquire))
            busy_.wait(true, std::memory_order_relaxed);
    }
    void unlock() {
        busy_.store(false, std::memory_order_release);
        busy_.notify_one();
    }

private:
    std::atomic<bool> busy_{false};
};

// The issuing side of the table. Handles are issued in increasing order, block by block;
// a block whose handles have all been issued and released is unhooked and kept for reuse,
// so memory follows the number of live handles, not the number ever issued.
struct TIssuer {
    TIssueLock Lock;
    uint32_t Next = 1;         // the next handle to issue
    TBlock* Issuing = nullptr; // the block Next lies in, once entered
    uint32_t IssuingIndex = 0;
    TBlock* Pool = nullptr; // retired blocks
    size_t Live = 0;
};

// Constant-initialised and never destroyed: a static that releases its handle while the
// program exits finds the table intact, whatever the order of destruction.
constinit TIssuer Issuer;
static_assert(std::is_trivially_destructible_v<TIssuer>);

void Retire(uint32_t index) {
    TBlock* b = Blocks[index].load(std::memory_order_relaxed);
    Blocks[index].store(nullptr, std::memory_order_release);
    b->NextFree = Issuer.Pool;
    Issuer.Pool = b;
}

TBlock* TakeBlock() {
    if (TBlock* b = Issuer.Pool) {
        Issuer.Pool = b->NextFree;
        b->NextFree = nullptr;
        return b;
    }
    return new TBlock; // blocks are kept for the whole run
}

} // namespace

TObjectHandle TObjectHandles::IssueRaw(void* object, const TIssuedType* type) {
    std::lock_guard<TIssueLock> lock(Issuer.Lock);
    for (;;) {
        const uint32_t h = Issuer.Next;
        const uint32_t index = h >> BlockBits;
        if (!Issuer.Issuing || index != Issuer.IssuingIndex) {
            if (Issuer.Issuing && Issuer.Issuing->Live == 0) Retire(Issuer.IssuingIndex);
            Issuer.Issuing = nullptr;
            if (Blocks[index].load(std::memory_order_relaxed)) {
                // After 2^32 handles the count starts again; a block that still holds live
                // handles from the last round is skipped whole.
                Issuer.Next = index + 1 == BlockCount ? 1 : (index + 1) << BlockBits;
                continue;
            }
            Issuer.Issuing = TakeBlock();
            Issuer.IssuingIndex = index;
            Blocks[index].store(Issuer.Issuing, std::memory_order_release);
        }
        TSlot& s = Issuer.Issuing->Slots[h & (BlockSize - 1)];
        // The slot may have held another handle of a retired block: readers that still look
        // at it must see the handle change before they could see the new object.
        std::atomic_thread_fence(std::memory_order_release);
        s.Object.store(object, std::memory_order_relaxed);
        s.Type.store(type, std::memory_order_relaxed);
        s.Handle.store(h, std::memory_order_release);
        ++Issuer.Issuing->Live;
        ++Issuer.Live;
        Issuer.Next = h == UINT32_MAX ? 1 : h + 1;
        return h;
    }
}

void TObjectHandles::Release(TObjectHandle h) {
    if (h == NoHandle) return;
    std::lock_guard<TIssueLock> lock(Issuer.Lock);
    const uint32_t index = h >> BlockBits;
    TBlock* b = Blocks[index].load(std::memory_order_relaxed);
    if (!b) return;
    TSlot& s = b->Slots[h & (BlockSize - 1)];
    if (s.Handle.load(std::memory_order_relaxed) != h) return;
    s.Handle.store(NoHandle, std::memory_order_relaxed);
    s.Object.store(nullptr, std::memory_order_relaxed);
    s.Type.store(nullptr, std::memory_order_relaxed);
    --b->Live;
    --Issuer.Live;
    if (b->Live == 0 && b != Issuer.Issuing) Retire(index);
}

size_t TObjectHandles::LiveCount() {
    std::lock_guard<TIssueLock> lock(Issuer.Lock);
    return Issuer.Live;
}

} // namespace mv
