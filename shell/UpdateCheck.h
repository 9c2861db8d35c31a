// The update check's logic: when the monthly reminder is due, what the update service's answer
// says, and the downloaded package, which lives in a private folder and is checked against the
// maker's signature right before it is handed to the system's installer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/SystemRoutines.h"

namespace mv {

// The update types 0-3 by name; 4 stands for "nothing newer".
inline constexpr const char* UpdateKindNames[4] = {"major version", "minor version",
                                                   "minor release", "build"};
inline constexpr int32_t NoNewerUpdate = 4;

// Whole days since the calendar's day 0 (a real count: New Year is one day after 31 December).
int32_t UpdateDayNumber(TDateTime Value);
// Due when the reminder is on and more than 29 days passed since the last check. A last check
// that lies after Today (a day number of the program's older form, or a clock set back), or none
// recorded, counts as made today and is stored so.
bool IsUpdateCheckDue(int32_t Today);

struct TUpdateSection {
    std::string Version;
    int32_t Type = 3;
    int32_t ReleaseDate = 0; // YYYYMMDD
    std::string Details;     // "||" marks line breaks
};

// The service's answer (an INI text).
struct TUpdateAnswer {
    std::string UpdateUrl, DetailsUrl, LatestDetailsUrl, BetaVersion, BetaUrl;
    // The package's signature: 128 hexadecimal digits.
    std::string Signature;
    std::vector<TUpdateSection> Sections; // "Update_1" ... "Update_" + Update_Count
};
// False for a text too large to be an answer; any text of a usable size reads (what it lacks
// takes the defaults).
bool ParseUpdateAnswer(std::string_view Text, TUpdateAnswer& Answer);

// What the answer means for the running version.
struct TUpdateFindings {
    int32_t Best = NoNewerUpdate; // the smallest type among the newer versions
    std::string Newest;           // the newest version
    std::string Notes;            // the newer versions' notes, newest first
    std::string MoreDetailsUrl;   // "" when there is no page to show
    bool BetaNewer = false;       // nothing newer, but the beta is
};
TUpdateFindings EvaluateUpdateAnswer(const TUpdateAnswer& Answer, int32_t RunningVersion,
                                     const std::string& RunningVersionText);
// A release date in the user's short date form; "(unknown date)" for a number that is no date.
std::string FormatReleaseDate(int32_t Date);

// The downloaded package. The folder is made private (0700) in the temporary folder; the
// package is wiped with its folder when the object goes, unless it was handed over.
class TUpdatePackage {
public:
    TUpdatePackage() = default;
    ~TUpdatePackage();
    TUpdatePackage(const TUpdatePackage&) = delete;
    TUpdatePackage& operator=(const TUpdatePackage&) = delete;

    // Makes the folder and the file's name from the last part of the download path; false when
    // no private folder could be made.
    bool Prepare(const std::string& DownloadPath);
    const std::string& FileName() const { return FFileName; }
    // Checks the file against the signature (hex) and the public key (hex, the "UpdateKey"
    // option); a file that fails (or a signature or key that does not read) is wiped.
    bool Verify(const std::string& SignatureHex, const std::string& KeyHex);
    // Overwrites and removes the file and its folder.
    void Wipe();
    // From now on the file stays when the object goes (the installer still needs it).
    void Release() { FKept = true; }

private:
    std::string FFolder, FFileName;
    bool FKept = false;
};

// Checks a file against the signature and the public key (both hex); false (and the file
// overwritten and removed) when it fails or either does not read.
bool VerifyUpdateFile(const std::string& FileName, const std::string& SignatureHex,
                      const std::string& KeyHex);
// The package's file name for a download path: its last part with only letters, digits, ".",
// "-" and "_" ("mervolin-update" when nothing is left, or for "." and "..").
std::string UpdatePackageName(const std::string& DownloadPath);
// Hands the file to the system's installer (xdg-open, as one argument); false when it could
// not be started.
bool OpenUpdatePackage(const std::string& FileName);
// Opens a download page in the browser: http and https addresses only.
bool OpenDownloadPage(const std::string& Address);

} // namespace mv
