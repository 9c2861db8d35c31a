/*
 * Enciphers document bytes and held passwords with one shared manager, whose two key states run in
 * series over each buffer. A Begin call derives a key from the password, ciphers the header's two
 * file keys with it, then installs those and clears the ring; the buffer calls carry on from
 * there, and the final ring yields the check value. Scrambling a string replaces the same key
 * states, so it must come before a Begin call, not in the middle of a document.
 */
#include "files/Encryption.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>

#include "foundation/Options.h"

namespace mv {

const char EncryptedFileSignature[10] = {'9', '8', '7', 'D', ' ', 'T', 't', 'c', 'a', 'd'};

const TCipherKey DefaultCipherHashKey = {0x4D, 0x65, 0x72, 0x76, 0x20, 0x43, 0x6F, 0x64,
                                         0x20, 0x48, 0x61, 0x73, 0x68, 0x4B, 0x65, 0x79};

namespace {

uint32_t TickCount() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

TEncryptionManager::TEncryptionManager(const std::array<uint8_t, 16>& ScrambleSeed)
    : Seed(ScrambleSeed) {}

// XORs B with the next keystream byte, so the same call enciphers and deciphers. The key bytes
// change only in MixKey, which must follow with the same value in both directions.
uint8_t TEncryptionManager::CipherByte(TCipherKeyState& K, uint8_t B) {
    uint16_t W[8];
    W[0] = uint16_t(K.Key[0] << 8 | K.Key[1]);
    for (int I = 1; I < 8; ++I)
        W[I] = uint16_t(W[I - 1] ^ (K.Key[size_t(2 * I)] << 8 | K.Key[size_t(2 * I + 1)]));
    uint16_t Inter = 0;
    for (int I = 0; I < 8; ++I) {
        const uint16_t T = W[I];
        const uint16_t C = uint16_t(uint16_t(K.X1a2 + I) * 0x4E35u + T * 0x015Au);
        K.X1a2 = uint16_t(C + K.Si);
        K.Si = uint16_t(T * 0x015Au);
        W[I] = uint16_t(T * 0x4E35u + 1);
        Inter ^= uint16_t(W[I] ^ K.X1a2);
    }
    return uint8_t(B ^ ((Inter >> 8) ^ (Inter & 0xFF)));
}

void TEncryptionManager::MixKey(TCipherKeyState& K, uint8_t B) {
    for (uint8_t& X : K.Key)
        X ^= B;
}

void TEncryptionManager::AddEntropy(uint8_t B) {
    Pool[size_t(PoolIndex)] ^= uint8_t(B ^ (TickCount() & 0xFF));
    PoolIndex = (PoolIndex + 1) & 31;
}

// KeyA is mixed with the plain byte, KeyB with the output of the first pass. Each state advances
// byte by byte in order, so a text split into blocks gives the same result as one call.
void TEncryptionManager::EncryptBuffer(uint8_t* Buffer, int32_t Count) {
    for (int32_t I = 0; I < Count; ++I) {
        const uint8_t P = Buffer[I];
        Ring[size_t(RingIndex)] ^= P;
        RingIndex = (RingIndex + 1) & 15;
        Buffer[I] = CipherByte(KeyA, P);
        MixKey(KeyA, P);
    }
    for (int32_t I = 0; I < Count; ++I) {
        const uint8_t Q = Buffer[I];
        Buffer[I] = CipherByte(KeyB, Q);
        MixKey(KeyB, Q);
    }
}

// Undoes the passes in reverse order, mixing into each key the byte it has just recovered, which
// is the one EncryptBuffer mixed in. A changed byte therefore upsets everything deciphered after
// it.
void TEncryptionManager::DecryptBuffer(uint8_t* Buffer, int32_t Count) {
    for (int32_t I = 0; I < Count; ++I) {
        const uint8_t A = CipherByte(KeyB, Buffer[I]);
        MixKey(KeyB, A);
        Buffer[I] = A;
    }
    for (int32_t I = 0; I < Count; ++I) {
        const uint8_t P = CipherByte(KeyA, Buffer[I]);
        Ring[size_t(RingIndex)] ^= P;
        RingIndex = (RingIndex + 1) & 15;
        MixKey(KeyA, P);
        Buffer[I] = P;
    }
}

// Borrows KeyA and restores it at the end, leaving KeyB and the ring alone, so the check value can
// be taken while a document's streams are still running.
TCipherKey TEncryptionManager::KeyedHash(const uint8_t* Data, int32_t Count) {
    const TCipherKeyState Saved = KeyA;
    KeyA.Set(HashKey);
    TCipherKey Digest{};
    int32_t D = 0;
    // The digest byte XORed with its own cipher is the keystream byte.
    auto Step = [&](uint8_t X) {
        uint8_t& Dig = Digest[size_t(D)];
        Dig = uint8_t(Dig ^ CipherByte(KeyA, Dig));
        MixKey(KeyA, X);
        D = (D + 1) & 15;
    };
    for (int32_t I = 0; I < Count; ++I)
        Step(Data[I]);
    // Ten more passes over the 16 digest bytes, starting where the data ended: three data bytes
    // leave D at 3. Step takes X by value, so the old digest byte is still mixed in after its slot
    // is overwritten.
    for (int I = 0; I < 160; ++I)
        Step(Digest[size_t(D)]);
    KeyA = Saved;
    return Digest;
}

TCipherKey TEncryptionManager::PasswordKey(const std::string& Password,
                                           const std::function<void(int32_t)>& Progress) {
    TCipherKey K =
        KeyedHash(reinterpret_cast<const uint8_t*>(Password.data()), int32_t(Password.size()));
    // The number of rounds is part of the file format: another count gives another key, and
    // existing files would no longer open.
    for (int32_t I = 1; I <= 2048; ++I) {
        K = KeyedHash(K.data(), 16);
        if (Progress) Progress(I);
    }
    return K;
}

void TEncryptionManager::BeginEncryption(uint8_t* Header, const std::string& Password,
                                         const std::function<void(int32_t)>& Progress) {
    std::memcpy(Header, EncryptedFileSignature, 10);
    const TCipherKey FileA = KeyedHash(Pool.data(), 16);
    const TCipherKey FileB = CipherStrength ? KeyedHash(Pool.data() + 16, 16) : FileA;
    const TCipherKey K = PasswordKey(Password, Progress);
    KeyA.Set(K);
    KeyB.Set(K);
    std::memcpy(Header + 10, FileA.data(), 16);
    std::memcpy(Header + 26, FileB.data(), 16);
    EncryptBuffer(Header + 10, 32);
    KeyA.Set(FileA);
    KeyB.Set(FileB);
    // Enciphering the file keys folded them into the ring; clearing it makes the check value cover
    // the text alone.
    Ring.fill(0);
    RingIndex = 0;
}

// Works in place, so the header must still be enciphered on entry; a second call on the same bytes
// would yield wrong keys. A wrong password is not noticed here, only later in the text or check
// value.
void TEncryptionManager::BeginDecryption(uint8_t* Header, const std::string& Password) {
    const TCipherKey K = PasswordKey(Password);
    KeyA.Set(K);
    KeyB.Set(K);
    DecryptBuffer(Header + 10, 16);
    DecryptBuffer(Header + 26, 16);
    TCipherKey FileA, FileB;
    std::memcpy(FileA.data(), Header + 10, 16);
    std::memcpy(FileB.data(), Header + 26, 16);
    KeyA.Set(FileA);
    KeyB.Set(FileB);
    Ring.fill(0);
    RingIndex = 0;
}

void TEncryptionManager::SetKeys(const TCipherKey& A, const TCipherKey& B) {
    KeyA.Set(A);
    KeyB.Set(B);
    Ring.fill(0);
    RingIndex = 0;
}

void TEncryptionManager::SetScrambleKeys() {
    KeyA.Set(KeyedHash(Seed.data(), 16));
    KeyB = KeyA;
}

std::string TEncryptionManager::ScrambleString(const std::string& Text) {
    std::string S = Text;
    SetScrambleKeys();
    EncryptBuffer(reinterpret_cast<uint8_t*>(S.data()), int32_t(S.size()));
    return S;
}

std::string TEncryptionManager::UnscrambleString(const std::string& Text) {
    std::string S = Text;
    SetScrambleKeys();
    DecryptBuffer(reinterpret_cast<uint8_t*>(S.data()), int32_t(S.size()));
    return S;
}

// To be called once, after the last byte of text: it advances both streams and overwrites the
// ring.
bool TEncryptionManager::CompareCheckValue(const uint8_t* Trailer) {
    // DecryptBuffer folds the trailer into the ring too, so the text's ring is copied first.
    const std::array<uint8_t, 16> Copy = Ring;
    uint8_t Got[16];
    std::memcpy(Got, Trailer, 16);
    DecryptBuffer(Got, 16);
    const TCipherKey Expected = KeyedHash(Copy.data(), 16);
    Ring = Expected;
    return std::memcmp(Got, Expected.data(), 16) == 0;
}

bool ParseCipherHashKey(const std::string& Hex, TCipherKey& Key) {
    if (Hex.size() != 32) return false;
    TCipherKey K{};
    for (size_t I = 0; I < 32; ++I) {
        const char C = Hex[I];
        int V;
        if (C >= '0' && C <= '9')
            V = C - '0';
        else if (C >= 'a' && C <= 'f')
            V = C - 'a' + 10;
        else if (C >= 'A' && C <= 'F')
            V = C - 'A' + 10;
        else
            return false;
        // The high digit comes first: "4d" gives 4, then 4 << 4 | 13 = 0x4D.
        K[I / 2] = uint8_t(K[I / 2] << 4 | V);
    }
    Key = K;
    return true;
}

TEncryptionManager& GetEncryptionManager() {
    static std::unique_ptr<TEncryptionManager> Manager = [] {
        // The seed differs from run to run: the time as a day count, a changing stand-in for
        // the pointer position, and the low bits of the free space of the program's disk.
        std::array<uint8_t, 16> Seed{};
        using namespace std::chrono;
        const double Days =
            double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()) /
            86400000.0;
        std::memcpy(Seed.data(), &Days, 8);
        const uint32_t Tick = TickCount();
        std::memcpy(Seed.data() + 8, &Tick, 4);
        std::error_code Ec;
        // When the query fails, available is -1 and Free becomes 0xFFFFFFFF; no exception is
        // thrown.
        const uint32_t Free =
            uint32_t(std::filesystem::space(std::filesystem::current_path(Ec), Ec).available);
        std::memcpy(Seed.data() + 12, &Free, 4);
        return std::make_unique<TEncryptionManager>(Seed);
    }();
    TEncryptionManager& M = *Manager;
    M.CipherStrength = Options.LoadSave.CipherStrength;
    // A setting that does not parse brings back the default, so a key from an earlier setting does
    // not linger.
    if (!ParseCipherHashKey(Options.LoadSave.CipherHashKey, M.HashKey))
        M.HashKey = DefaultCipherHashKey;
    return M;
}

void WipeSecret(std::string& Secret) {
    volatile char* P = Secret.data();
    for (size_t I = 0; I < Secret.size(); ++I)
        P[I] = 0;
    Secret.clear();
}

} // namespace mv
