/*
 * Decides whether a check is due, turns the service's INI text into findings for the running
 * version, and looks after the downloaded package. An answer passes through ParseUpdateAnswer,
 * which bounds its numbers, and then EvaluateUpdateAnswer, which relies on those bounds and on the
 * order of the sections. A package goes through Prepare, the download into FileName(), Verify and
 * the hand-over; Release has to be called before the object goes if the installer still needs the
 * file.
 */
#include "shell/UpdateCheck.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "files/RtfReader.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Options.h"
#include "foundation/TextUtils.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Folders.h"
#include "platform/system/HttpDownload.h"
#include "platform/system/Process.h"
#include "platform/signature/Signature.h"

namespace mv {

namespace {

constexpr size_t MaxAnswerBytes = size_t(1) << 20;
constexpr int32_t MaxUpdateSections = 1000;
constexpr int32_t DueAfterDays = 29;

std::string Lower(std::string_view S) {
    std::string Out(S);
    for (char& C : Out)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return Out;
}

std::string_view Trim(std::string_view S) {
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t'))
        S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r'))
        S.remove_suffix(1);
    return S;
}

// Decimal number with an optional sign; Default for anything else or out of range.
int64_t ToInt(std::string_view S, int64_t Default) {
    S = Trim(S);
    bool Negative = false;
    if (!S.empty() && (S.front() == '-' || S.front() == '+')) {
        Negative = S.front() == '-';
        S.remove_prefix(1);
    }
    // At most 12 digits are accepted, far below the limit of int64_t, so the sum below cannot
    // overflow. A lone sign leaves nothing and gives Default.
    if (S.empty() || S.size() > 12) return Default;
    int64_t V = 0;
    for (char C : S) {
        if (C < '0' || C > '9') return Default;
        V = V * 10 + (C - '0');
    }
    return Negative ? -V : V;
}

using TIniSections = std::map<std::string, std::map<std::string, std::string>>;

// Section and key names are lowered so that lookups ignore case, while values keep theirs. Keys
// before the first section header go under the empty name, and a section that appears twice is
// merged.
TIniSections ReadIni(std::string_view Text) {
    TIniSections Out;
    std::string Section;
    while (!Text.empty()) {
        const size_t End = Text.find('\n');
        std::string_view Line = Trim(Text.substr(0, End));
        // The last line may lack its line feed; End is then npos and the whole rest is consumed,
        // which ends the loop.
        Text.remove_prefix(End == std::string_view::npos ? Text.size() : End + 1);
        if (Line.empty() || Line.front() == ';') continue;
        if (Line.front() == '[') {
            const size_t Close = Line.find(']');
            // A header without its closing bracket is skipped, and the previous section stays in
            // force.
            if (Close != std::string_view::npos) Section = Lower(Trim(Line.substr(1, Close - 1)));
            continue;
        }
        const size_t Eq = Line.find('=');
        if (Eq == std::string_view::npos) continue;
        // The first value of a name counts, as in the system's INI reading.
        Out[Section].emplace(Lower(Trim(Line.substr(0, Eq))),
                             std::string(Trim(Line.substr(Eq + 1))));
    }
    return Out;
}

std::string Value(const TIniSections& Ini, const std::string& Section, const std::string& Key,
                  const std::string& Default = {}) {
    const auto S = Ini.find(Section);
    if (S == Ini.end()) return Default;
    const auto K = S->second.find(Key);
    return K == S->second.end() ? Default : K->second;
}

} // namespace

int32_t UpdateDayNumber(TDateTime Value) {
    // NaN and infinities have no day number, and the clamp keeps the conversion within int32_t.
    // Rounding goes down, so -0.25 gives day -1.
    if (!std::isfinite(Value)) return 0;
    return int32_t(std::clamp(std::floor(Value), -1e9, 1e9));
}

bool IsUpdateCheckDue(int32_t Today) {
    auto& O = Options.Internal;
    // No day recorded yet counts as today, as the option's default does.
    if (O.LastChkForUpd > Today || O.LastChkForUpd <= 0) O.LastChkForUpd = Today;
    // With the last check on day 100, day 129 is not yet due (29 days), but day 130 is.
    return O.ChkForUpdts && Today - O.LastChkForUpd > DueAfterDays;
}

bool ParseUpdateAnswer(std::string_view Text, TUpdateAnswer& Answer) {
    // Cleared first, so a rejected text leaves no values of an earlier answer behind.
    Answer = {};
    if (Text.size() > MaxAnswerBytes) return false;
    const TIniSections Ini = ReadIni(Text);
    Answer.UpdateUrl = Value(Ini, "general", "update_url");
    Answer.DetailsUrl = Value(Ini, "general", "details_url");
    Answer.LatestDetailsUrl = Value(Ini, "general", "latestdetails_url");
    Answer.BetaVersion = Value(Ini, "general", "beta_version");
    Answer.BetaUrl = Value(Ini, "general", "beta_url");
    Answer.Signature = Value(Ini, "general", "update_signature");
    const int64_t Count =
        std::clamp<int64_t>(ToInt(Value(Ini, "general", "update_count"), 0), 0, MaxUpdateSections);
    // Sections are looked up by number, and a gap still adds an entry: with a count of 3 and only
    // update_1 present, the other two get an empty version, type 3 and date 0.
    for (int64_t N = 1; N <= Count; ++N) {
        const std::string Name = "update_" + std::to_string(N);
        TUpdateSection S;
        S.Version = Value(Ini, Name, "version");
        // A missing or unreadable type counts as 3; one out of range moves to the nearer end, so 7
        // gives 3 and -1 gives 0.
        S.Type = int32_t(std::clamp<int64_t>(ToInt(Value(Ini, Name, "type"), 3), 0, 3));
        S.ReleaseDate =
            int32_t(std::clamp<int64_t>(ToInt(Value(Ini, Name, "release_date"), 0), 0, 99999999));
        S.Details = Value(Ini, Name, "details");
        Answer.Sections.push_back(std::move(S));
    }
    return true;
}

std::string FormatReleaseDate(int32_t Date) {
    TDateTime Value = 0;
    // The digits are split by division: 20240315 gives year 2024, month 3 and day 15.
    if (!TryEncodeDateTime(Date / 10000, Date / 100 % 100, Date % 100, 0, 0, 0, 0, Value))
        return "(unknown date)";
    return FormatDateTimePicture("ddddd", Value, 0);
}

TUpdateFindings EvaluateUpdateAnswer(const TUpdateAnswer& Answer, int32_t RunningVersion,
                                     const std::string& RunningVersionText) {
    TUpdateFindings F;
    F.MoreDetailsUrl = Answer.LatestDetailsUrl;
    bool Newer = false, Collected = false;
    for (const TUpdateSection& S : Answer.Sections) {
        const std::string& Version = S.Version.empty() ? RunningVersionText : S.Version;
        // Sections come oldest first: everything after a newer one is newer as well.
        Newer = Newer || VersionStringToNumber(Version) > RunningVersion;
        if (!Newer) continue;
        // Best starts at 4, above the types the parser lets through, so the first newer section
        // replaces it. Newer sections of types 3 and 1 give 1.
        F.Best = std::min(F.Best, S.Type);
        // Several new versions: the page with all of them.
        if (Collected) F.MoreDetailsUrl = Answer.DetailsUrl;
        // Each note goes in front of those collected before, which turns the oldest-first order of
        // the sections round.
        F.Notes = "Version " + Version + " (released on " + FormatReleaseDate(S.ReleaseDate) +
                  ")\r\n-------\r\n" + DecodeLineBreaks(S.Details) + "\r\n\r\n" + F.Notes;
        Collected = true;
        F.Newest = Version;
    }
    // The beta is looked at only when no section was newer.
    if (F.Best == NoNewerUpdate)
        F.BetaNewer = !Answer.BetaVersion.empty() &&
                      VersionStringToNumber(Answer.BetaVersion) > RunningVersion;
    return F;
}

std::string UpdatePackageName(const std::string& DownloadPath) {
    // The query and fragment are cut before the last slash is sought, since they may contain
    // slashes themselves: "/dl/app.deb?from=a/b" gives "app.deb".
    std::string Last = DownloadPath.substr(0, DownloadPath.find_first_of("?#"));
    const size_t Slash = Last.find_last_of('/');
    if (Slash != std::string::npos) Last.erase(0, Slash + 1);
    std::string Name;
    for (char C : Last)
        if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') ||
            C == '.' || C == '-' || C == '_')
            Name += C;
    if (Name.empty() || Name.find_first_not_of('.') == std::string::npos) Name = "mervolin-update";
    // A leading dot would make the file hidden, so ".deb" becomes "mervolin.deb".
    if (Name.front() == '.') Name.insert(0, "mervolin");
    return Name.substr(0, 128);
}

TUpdatePackage::~TUpdatePackage() {
    if (!FKept) Wipe();
}

bool TUpdatePackage::Prepare(const std::string& DownloadPath) {
    // A package left from an earlier Prepare is wiped first, because its names are about to be
    // overwritten.
    Wipe();
    FKept = false;
    FFolder = platform::MakeUniqueFolder(
        (platform::SystemTempFolder() / "mervolin-update-XXXXXX").string());
    if (FFolder.empty() || !platform::EnsurePrivateFolder(FFolder)) {
        FFolder.clear();
        return false;
    }
    FFileName = FFolder + "/" + UpdatePackageName(DownloadPath);
    return true;
}

bool VerifyUpdateFile(const std::string& FileName, const std::string& SignatureHex,
                      const std::string& KeyHex) {
    const auto Signature = platform::DecodeHexBytes<64>(Trim(SignatureHex));
    const auto Key = platform::DecodeHexBytes<32>(Trim(KeyHex));
    if (Signature && Key &&
        platform::VerifyFileSignature(FileName, *Signature, *Key) ==
            platform::TSignatureCheck::Valid)
        return true;
    // Each way of failing ends here, an undecodable signature or key included, so the caller must
    // not expect the file to exist after false.
    platform::ZeroFileData(FileName);
    platform::RemoveFile(FileName);
    return false;
}

bool TUpdatePackage::Verify(const std::string& SignatureHex, const std::string& KeyHex) {
    if (!FFileName.empty() && VerifyUpdateFile(FFileName, SignatureHex, KeyHex)) return true;
    // The failed check has already removed the file; this removes the folder too and clears both
    // names, so FileName() is empty afterwards.
    Wipe();
    return false;
}

void TUpdatePackage::Wipe() {
    if (!FFileName.empty()) {
        platform::ZeroFileData(FFileName);
        platform::RemoveFile(FFileName);
    }
    // The folder goes after the file it holds. With both names cleared below, a further call does
    // nothing, as when the destructor follows a failed Verify.
    if (!FFolder.empty()) platform::RemoveFolder(FFolder);
    FFileName.clear();
    FFolder.clear();
}

bool OpenUpdatePackage(const std::string& FileName) {
    platform::TProcessRequest Request;
    Request.Argv = {"xdg-open", FileName};
    return platform::StartProcess(Request).Started();
}

bool OpenDownloadPage(const std::string& Address) {
    // xdg-open also opens local files and other kinds of address, so the check has to come before
    // the start.
    if (!platform::IsHttpAddress(Address)) return false;
    platform::TProcessRequest Request;
    Request.Argv = {"xdg-open", Address};
    return platform::StartProcess(Request).Started();
}

} // namespace mv
