// Ed25519 signatures of files (the pre-hashed form, so that a file of any size is read once in
// blocks and never held whole in memory): the check of downloaded updates against the maker's
// public key, and the signing side for tools and tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mv::platform {

using TSignPublicKey = std::array<uint8_t, 32>;
using TSignSecretKey = std::array<uint8_t, 64>;
using TFileSignature = std::array<uint8_t, 64>;

enum class TSignatureCheck {
    Valid,
    Invalid,    // the file is not what the key's owner signed
    Unreadable, // not a regular file that could be read
};

// Reads the file (never through a link) and checks Signature against Key.
TSignatureCheck VerifyFileSignature(const std::string& FileName, const TFileSignature& Signature,
                                    const TSignPublicKey& Key);

// Signs the file; false when it cannot be read.
bool SignFile(const std::string& FileName, const TSignSecretKey& Key, TFileSignature& Signature);
// A new key pair.
void MakeSigningKeys(TSignPublicKey& Public, TSignSecretKey& Secret);

// Exactly 2 * N hexadecimal digits (either case) into N bytes; nothing for any other text.
template <size_t N> std::optional<std::array<uint8_t, N>> DecodeHexBytes(std::string_view Text) {
    if (Text.size() != 2 * N) return std::nullopt;
    auto Digit = [](char C) -> int {
        if (C >= '0' && C <= '9') return C - '0';
        if (C >= 'a' && C <= 'f') return C - 'a' + 10;
        if (C >= 'A' && C <= 'F') return C - 'A' + 10;
        return -1;
    };
    std::array<uint8_t, N> Out{};
    for (size_t I = 0; I < N; ++I) {
        const int Hi = Digit(Text[2 * I]), Lo = Digit(Text[2 * I + 1]);
        if (Hi < 0 || Lo < 0) return std::nullopt;
        Out[I] = uint8_t(Hi * 16 + Lo);
    }
    return Out;
}
std::string EncodeHexBytes(const uint8_t* Data, size_t Size);

} // namespace mv::platform
