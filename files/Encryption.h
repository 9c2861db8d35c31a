// The document cipher of encrypted documents (".cod"): a 128-bit-key PC1 stream cipher run
// with two keys, the keyed hash that derives password keys and check values, the entropy pool
// that new file keys come from, and the scrambling of passwords held in memory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mv {

struct TDocLoadState;
class TSaveState;

// Size of the clear header of an encrypted file: the signature and the two enciphered keys.
constexpr int32_t EncryptedHeaderSize = 42;
// Size of the check value at the end of an encrypted file.
constexpr int32_t EncryptedCheckSize = 16;
extern const char EncryptedFileSignature[10];

using TCipherKey = std::array<uint8_t, 16>;

// The hash key every build uses unless the settings give another ("CipherHashKey", 32 hex
// digits). Files written with one value open only with the same value.
extern const TCipherKey DefaultCipherHashKey;

// One key in use: its 16 bytes and the two words the cipher carries from byte to byte.
struct TCipherKeyState {
    TCipherKey Key{};
    uint16_t X1a2 = 0;
    uint16_t Si = 0;
    void Set(const TCipherKey& K) {
        Key = K;
        X1a2 = Si = 0;
    }
};

class TEncryptionManager {
public:
    // Seed: 16 bytes that differ from run to run (time, pointer position, free space).
    explicit TEncryptionManager(const std::array<uint8_t, 16>& ScrambleSeed);

    // Feeds a byte of user activity into the pool (with the low byte of the tick count).
    void AddEntropy(uint8_t B);
    // A copy of Text of the same length, enciphered (or deciphered) with the run's own key.
    std::string ScrambleString(const std::string& Text);
    std::string UnscrambleString(const std::string& Text);

    // Builds the 42-byte header of a new file under Password and sets the file keys for
    // EncryptBuffer. Progress (when given) is called with 0..2048 during key derivation.
    void BeginEncryption(uint8_t* Header, const std::string& Password,
                         const std::function<void(int32_t)>& Progress = {});
    // Deciphers the file keys of Header (bytes 10-41 become the clear keys) and sets them.
    void BeginDecryption(uint8_t* Header, const std::string& Password);
    // Encipher or decipher in place, continuing the stream; both fold the plain text into
    // the checksum ring.
    void EncryptBuffer(uint8_t* Buffer, int32_t Count);
    void DecryptBuffer(uint8_t* Buffer, int32_t Count);
    // The keyed hash of Data (the key states are left as they were).
    TCipherKey KeyedHash(const uint8_t* Data, int32_t Count);
    // The password key: the hash of the password, then 2048 hashes of the key itself.
    TCipherKey PasswordKey(const std::string& Password,
                           const std::function<void(int32_t)>& Progress = {});
    void SetScrambleKeys();
    // Sets both keys (state words cleared) and clears the checksum ring.
    void SetKeys(const TCipherKey& A, const TCipherKey& B);

    // The check value of the text enciphered or deciphered since the keys were set.
    TCipherKey CheckValue() { return KeyedHash(Ring.data(), 16); }
    // Deciphers the 16 trailing bytes and compares them with the check value of the ring.
    bool CompareCheckValue(const uint8_t* Trailer);

    // The hash key (the settings' value when given, else the default).
    TCipherKey HashKey = DefaultCipherHashKey;
    // The option "CipherStrength": off makes file key B a copy of file key A.
    bool CipherStrength = true;

    static uint8_t CipherByte(TCipherKeyState& K, uint8_t B);

private:
    static void MixKey(TCipherKeyState& K, uint8_t B);

    TCipherKeyState KeyA, KeyB;
    std::array<uint8_t, 32> Pool{};
    int32_t PoolIndex = 0;
    std::array<uint8_t, 16> Seed{};
    std::array<uint8_t, 16> Ring{};
    int32_t RingIndex = 0;
};

// The manager of the run, made on first use (reads the hash key and cipher strength from
// the options each time it is asked for).
TEncryptionManager& GetEncryptionManager();

// Overwrites a password (plain or scrambled) with zeros through a volatile pointer, so the
// stores are not dropped as dead before the memory is given back, then empties it.
void WipeSecret(std::string& Secret);

// Parses 32 hex digits into a key; false (Key untouched) for anything else.
bool ParseCipherHashKey(const std::string& Hex, TCipherKey& Key);

// True when the encrypted bytes Data[0..Size) pass the check value under Password. Damaged,
// when given, is set when the check fails although the text deciphers to the start every
// document has: the password is right and the file was changed or cut short.
bool VerifyEncryptedBytes(const uint8_t* Data, int64_t Size, const std::string& Password,
                          bool* Damaged = nullptr);
// The same for an open file, read in blocks of 16 KB; a read error offers Retry/Cancel and
// Cancel fails the check. Password is scrambled. ShowProgress: "CRC check ..." while it runs.
bool VerifyEncryptedFile(int FileHandle, int64_t FileSize, const std::string& FileName,
                         const std::string& ScrambledPassword, bool ShowProgress,
                         bool* Damaged = nullptr);
// The error an encrypted document gets when the right password finds it damaged (FileName
// empty: a document from memory).
std::string DamagedEncryptedText(const std::string& FileName);

// The password step of opening an encrypted document: finds a password that passes the
// check, then sets the keys for the text from byte 42 on and deciphers what the input
// window holds. False: the load ends without another message.
bool ObtainDocumentPassword(TDocLoadState& State);

// A whole encrypted file of Text under Password, as the writer makes it block by block.
std::vector<uint8_t> EncryptDocumentBytes(const uint8_t* Text, int32_t Count,
                                          const std::string& Password);

// ---- Saving (files/EncryptedSave.cpp) ---------------------------------------------------------
// The writer of an encrypted save calls these around its text; for any other format, and a
// second time within one save, they do nothing, so a writer may call them unconditionally.
// WriteEncryptedHeader: builds the file keys and the 42-byte clear header under the
// document's password (DocFiles(Doc).EncPassword) and outputs it; from then on the output is
// enciphered. False: the document has no password, nothing was written.
bool WriteEncryptedHeader(TSaveState& State);
// After the last byte of the text: flushes, then appends the 16-byte check value (enciphered
// like the text) and flushes again.
void WriteEncryptedCheckValue(TSaveState& State);
// Reads back an encrypted file just written to FileHandle (Size bytes) and checks it against
// the document's password; on failure shows "CRC check failed. ..." with FileName.
bool VerifyEncryptedSave(TSaveState& State, int FileHandle, int64_t Size);

} // namespace mv
