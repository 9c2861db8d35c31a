// Sound schemes (TSoundScheme): the input is the scheme file. Every event's sound is looked
// up and inflated; what inflates is bounded, and its wave is parsed and decoded.
#include "fuzz/FuzzSupport.h"
#include "shell/SoundEvents.h"
#include "shell/SoundManager.h"
#include "shell/WaveFile.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TSoundScheme Scheme;
    if (!Scheme.LoadBytes({Data, Size})) return 0;
    for (const TSoundEvent& E : SoundEventTable()) {
        if (!Scheme.HasSound(E.Id)) continue;
        const std::span<const uint8_t> Wave = Scheme.Wave(E.Id);
        MV_FUZZ_CHECK(Wave.size() <= MaxSchemeWaveBytes, "a sound inflated past its bound");
        const TWaveInfo Info = ParseWave(Wave);
        DecodeWaveFrames(Wave, Info, 44100, 44100);
    }
    return 0;
}
