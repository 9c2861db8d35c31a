// RIFF WAVE files (ParseWave, DecodeWaveFrames): the input is the file. The data range must
// lie inside the input, and decoding gives whole stereo frames within the asked maximum.
#include "fuzz/FuzzSupport.h"
#include "shell/WaveFile.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const TWaveInfo Info = ParseWave({Data, Size});
    MV_FUZZ_CHECK(Info.DataOffset <= Size && Info.DataSize <= Size - Info.DataOffset,
                  "data chunk outside the file");
    for (uint32_t Rate : {8000u, 44100u}) {
        const auto Frames = DecodeWaveFrames({Data, Size}, Info, Rate, 100000);
        MV_FUZZ_CHECK(Frames.size() % 2 == 0 && Frames.size() <= 200000, "bad frame count");
    }
    return 0;
}
