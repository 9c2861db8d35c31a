// Resolving object handles, as layout does for every record of every character run: the
// same type as issued, an object issued as its base class resolved as its own class, and a
// stale handle.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/base/Handles.h"

namespace {

using namespace mv;

struct TBase {
    virtual ~TBase() = default;
    int Value = 1;
};
struct TDerived : TBase {};

constexpr size_t Objects = 4096;

struct TIssued {
    std::vector<std::unique_ptr<TDerived>> Items;
    std::vector<TScopedHandle> Handles;
    TIssued() {
        for (size_t i = 0; i < Objects; ++i) {
            Items.push_back(std::make_unique<TDerived>());
            Handles.emplace_back(static_cast<TBase*>(Items.back().get()));
        }
    }
};

template <class T> void ResolveAll(benchmark::State& State, const TIssued& Issued) {
    size_t i = 0;
    for (auto _ : State) {
        T* Object = TObjectHandles::Resolve<T>(Issued.Handles[i].Get());
        benchmark::DoNotOptimize(Object);
        i = (i + 1) & (Objects - 1);
    }
    State.SetItemsProcessed(int64_t(State.iterations()));
}

void BM_ResolveAsIssued(benchmark::State& State) {
    TIssued Issued;
    ResolveAll<TBase>(State, Issued);
}
BENCHMARK(BM_ResolveAsIssued);

void BM_ResolveAsOwnClass(benchmark::State& State) {
    TIssued Issued;
    ResolveAll<TDerived>(State, Issued);
}
BENCHMARK(BM_ResolveAsOwnClass);

void BM_ResolveStale(benchmark::State& State) {
    TBase Object;
    TObjectHandle Stale = TObjectHandles::Issue(&Object);
    TObjectHandles::Release(Stale);
    for (auto _ : State)
        benchmark::DoNotOptimize(TObjectHandles::Resolve<TBase>(Stale));
}
BENCHMARK(BM_ResolveStale);

void BM_IssueAndRelease(benchmark::State& State) {
    TBase Object;
    for (auto _ : State) {
        TScopedHandle H(&Object);
        benchmark::DoNotOptimize(H.Get());
    }
}
BENCHMARK(BM_IssueAndRelease);

} // namespace
