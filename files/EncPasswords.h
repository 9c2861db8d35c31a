// What the password dialogs of encrypted documents decide, apart from their windows: the
// check of the entries when OK is pressed, the option bits that remember a password for the
// rest of the run ("ReuseEncPass") and the passwords held scrambled in the options (never
// written to disk).
#pragma once

#include <cstdint>
#include <string>

namespace mv {

// The shortest password an encrypted document is saved with.
constexpr int32_t MinSavingPasswordLength = 8;

// The bits of "ReuseEncPass": the opening password is tried on every encrypted document
// opened; the saving password is offered in the next saving dialog.
enum TReuseEncPassBit : int32_t { rpOpening = 1, rpSaving = 2 };

// The verdict on the entries of a password dialog when OK is pressed. A refusal shows
// Message (a warning when Warning, else an information), empties the edits named and puts
// the focus on the first edit or the second.
struct TPswdCheck {
    bool Accept = true;
    std::string Message;
    bool Warning = false;
    bool ClearFirst = false, ClearSecond = false;
    bool FocusSecond = false;
};

// The saving dialog's check (the entries compared with letter case).
TPswdCheck CheckSavingPassword(const std::string& Password, const std::string& Retyped);
// The opening dialog's check: any password that is not empty.
TPswdCheck CheckOpeningPassword(const std::string& Password);

bool ReuseEncPass(TReuseEncPassBit Bit);
void SetReuseEncPass(TReuseEncPassBit Bit, bool On);

// Holds Password scrambled as the opening password (rpOpening) or the saving password
// (rpSaving), replacing the one held before.
void HoldEncPassword(TReuseEncPassBit Which, const std::string& Password);
// The held password, unscrambled (empty when none is held).
std::string HeldEncPassword(TReuseEncPassBit Which);

} // namespace mv
