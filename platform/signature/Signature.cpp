/*
 * Hashes a regular file in blocks into a libsodium multi-part signing state, then either checks a
 * signature against a public key or makes one with a secret key. Verifying and signing share the
 * same hashing pass, so a signature covers the file's bytes and not its name or attributes. The
 * functions that call libsodium make sure first that it is initialized, once per process.
 */
#include "platform/signature/Signature.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

namespace mv::platform {

namespace {

void EnsureSodium() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        if (sodium_init() < 0) std::abort(); // no source of randomness: nothing can be trusted
    });
}

// Feeds every byte of the regular file into the signing state; false when it cannot be read.
bool HashFile(const std::string& FileName, crypto_sign_state& State) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const int Fd = ::open(FileName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0) return false;
    struct stat St {};
    // The type is asked of the open descriptor, so it belongs to the very file that is hashed even
    // if the path is replaced meanwhile.
    bool Ok = ::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode);
    std::vector<unsigned char> Buffer(size_t(1) << 16);
    while (Ok) {
        const ssize_t N = ::read(Fd, Buffer.data(), Buffer.size());
        if (N == 0) break;
        if (N < 0) {
            if (errno == EINTR) continue;
            Ok = false;
            break;
        }
        // A short read is fine: just the N bytes received are hashed.
        crypto_sign_update(&State, Buffer.data(), size_t(N));
    }
    ::close(Fd);
    return Ok;
}

} // namespace

TSignatureCheck VerifyFileSignature(const std::string& FileName, const TFileSignature& Signature,
                                    const TSignPublicKey& Key) {
    EnsureSodium();
    crypto_sign_state State;
    crypto_sign_init(&State);
    if (!HashFile(FileName, State)) return TSignatureCheck::Unreadable;
    return crypto_sign_final_verify(&State, Signature.data(), Key.data()) == 0
               ? TSignatureCheck::Valid
               : TSignatureCheck::Invalid;
}

bool SignFile(const std::string& FileName, const TSignSecretKey& Key, TFileSignature& Signature) {
    EnsureSodium();
    crypto_sign_state State;
    crypto_sign_init(&State);
    if (!HashFile(FileName, State)) return false;
    return crypto_sign_final_create(&State, Signature.data(), nullptr, Key.data()) == 0;
}

void MakeSigningKeys(TSignPublicKey& Public, TSignSecretKey& Secret) {
    EnsureSodium();
    crypto_sign_keypair(Public.data(), Secret.data());
}

std::string EncodeHexBytes(const uint8_t* Data, size_t Size) {
    static const char Digits[] = "0123456789abcdef";
    std::string Out;
    Out.reserve(Size * 2);
    for (size_t I = 0; I < Size; ++I) {
        // High half first: 0xAF gives "af".
        Out += Digits[Data[I] >> 4];
        Out += Digits[Data[I] & 15];
    }
    return Out;
}

} // namespace mv::platform
