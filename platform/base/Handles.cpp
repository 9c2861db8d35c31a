#include "platform/base/Handles.h"

#include <mutex>
#include <unordered_map>

namespace mv {

namespace {
struct Entry {
    void* object;
    std::type_index type;
};

struct Table {
    std::mutex mtx;
    std::unordered_map<TObjectHandle, Entry> entries;
    TObjectHandle next = 1;
};

Table& TheTable() {
    static Table t;
    return t;
}
}  // namespace

TObjectHandle TObjectHandles::Issue(void* object, std::type_index type) {
    if (!object) return NoHandle;
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mtx);
    TObjectHandle h = t.next;
    while (h == NoHandle || t.entries.count(h)) ++h;
    t.next = h + 1;
    t.entries.emplace(h, Entry{object, type});
    return h;
}

void* TObjectHandles::Resolve(TObjectHandle h, std::type_index type) {
    if (h == NoHandle) return nullptr;
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mtx);
    auto it = t.entries.find(h);
    if (it == t.entries.end() || it->second.type != type) return nullptr;
    return it->second.object;
}

void* TObjectHandles::ResolveAny(TObjectHandle h) {
    if (h == NoHandle) return nullptr;
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mtx);
    auto it = t.entries.find(h);
    return it == t.entries.end() ? nullptr : it->second.object;
}

void TObjectHandles::Release(TObjectHandle h) {
    if (h == NoHandle) return;
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mtx);
    t.entries.erase(h);
}

size_t TObjectHandles::LiveCount() {
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mtx);
    return t.entries.size();
}

}  // namespace mv
