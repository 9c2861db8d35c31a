/*
 * Checks the entries of the password dialogs and remembers passwords for the run in
 * Options.LoadSave. Each of the two purposes, opening and saving, has its own string, filled here
 * with scrambled text, and its own bit in ReuseEncPass. Bit and string are set by separate calls,
 * so setting one does not imply the other.
 */
#include "files/EncPasswords.h"

#include "files/Encryption.h"
#include "foundation/Options.h"

namespace mv {

namespace {

std::string& HeldSlot(TReuseEncPassBit Which) {
    return Which == rpOpening ? Options.LoadSave.EncPassForAll : Options.LoadSave.EncPassForNew;
}

} // namespace

// The first failing test decides; if none fails, the default verdict accepts. Size counts bytes,
// so seven ASCII characters are refused and eight go on to the retyped entry.
TPswdCheck CheckSavingPassword(const std::string& Password, const std::string& Retyped) {
    TPswdCheck C;
    if (Password.empty()) {
        C = {false, "Please specify a non-blank password.", false, false, true, false};
    } else if (int32_t(Password.size()) < MinSavingPasswordLength) {
        C = {false,
             "The password cannot be shorter than " + std::to_string(MinSavingPasswordLength) +
                 " characters.",
             false,
             true,
             true,
             false};
    } else if (Retyped.empty()) {
        C = {false, "Please reenter password.", false, false, false, true};
    } else if (Password != Retyped) {
        C = {false, "Both password entries must match.", true, true, true, false};
    }
    return C;
}

TPswdCheck CheckOpeningPassword(const std::string& Password) {
    TPswdCheck C;
    if (Password.empty()) C = {false, "Please specify a non-blank password.", false};
    return C;
}

bool ReuseEncPass(TReuseEncPassBit Bit) {
    return (Options.LoadSave.ReuseEncPass & Bit) != 0;
}

void SetReuseEncPass(TReuseEncPassBit Bit, bool On) {
    int32_t& Bits = Options.LoadSave.ReuseEncPass;
    // Only this bit changes: with both set (3), turning rpOpening off leaves 2.
    Bits = On ? (Bits | Bit) : (Bits & ~int32_t(Bit));
}

void HoldEncPassword(TReuseEncPassBit Which, const std::string& Password) {
    HeldSlot(Which) = GetEncryptionManager().ScrambleString(Password);
}

std::string HeldEncPassword(TReuseEncPassBit Which) {
    const std::string& Held = HeldSlot(Which);
    return Held.empty() ? std::string() : GetEncryptionManager().UnscrambleString(Held);
}

} // namespace mv
