/*
 * Names, finds, groups and wipes the stamped backup copies of documents, and carries a backup
 * folder over to a new place. The file name alone tells which document a backup belongs to and how
 * old it is, so nothing else is recorded. The clean-up functions start from ListBackupFiles, which
 * lets through only regular files with a valid stamp, then wipe their choice and remove the
 * folders left empty. Excess backups are found by grouping the list by stripped name, sorting by
 * stamp and taking the oldest.
 */
#include "foundation/Backups.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

#include "foundation/Files.h"
#include "foundation/Links.h"
#include "platform/base/FileSystem.h"

namespace mv {

// Minutes and names are read with the same index, so the two tables must keep the same order:
// index 8 is 60 and "1 hour". Settings keep the index, so moving an entry changes what a saved
// setting means.
const int32_t BackupIntervalMinutes[BackupIntervalCount] = {
    1, 2, 5, 10, 15, 20, 30, 45, 60, 120, 180, 240, 300, 360, 540, 720, 1440};
const char* const BackupIntervalNames[BackupIntervalCount] = {
    "1 minute",   "2 minutes",  "5 minutes", "10 minutes", "15 minutes", "20 minutes",
    "30 minutes", "45 minutes", "1 hour",    "2 hours",    "3 hours",    "4 hours",
    "5 hours",    "6 hours",    "9 hours",   "12 hours",   "24 hours"};
// The final 0 stands for "Max"; SelectExcessBackups takes a count of 0 or less as no limit.
const int32_t BackupFileCounts[BackupCountChoices] = {1, 2, 3, 4, 6, 10, 20, 30, 50, 0};
const char* const BackupCountNames[BackupCountChoices] = {"1",  "2",  "3",  "4",  "6",
                                                          "10", "20", "30", "50", "Max"};

namespace {

// Splits a path into its folder (with "/"), the name without extension and the extension.
void SplitName(const std::string& path, std::string& folder, std::string& base, std::string& ext) {
    // The dot is searched for in the name part alone, so a dot in a folder name does not count.
    // "/a.b/Plan.v2.doc" gives "/a.b/", "Plan.v2" and ".doc".
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    base = dot == std::string::npos ? name : name.substr(0, dot);
    ext = dot == std::string::npos ? std::string() : name.substr(dot);
}

// Returns the last 14 characters before the extension without checking them, or an empty string
// when the name is shorter.
std::string StampOfName(const std::string& path) {
    std::string folder, base, ext;
    SplitName(path, folder, base, ext);
    if (base.size() < size_t(BackupStampLength)) return {};
    return base.substr(base.size() - BackupStampLength);
}

// The caller must make sure that at + 1 lies inside the string. The result -1 fails the range
// tests in HasBackupTimeStamp.
int TwoDigits(const std::string& s, size_t at) {
    const char a = s[at], b = s[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

bool IsRegularFile(const std::string& path, platform::TFileInfo* out = nullptr) {
    platform::TFileInfo st;
    if (!platform::GetFileInfo(path, st, false) || !st.IsRegular()) return false;
    if (out) *out = st;
    return true;
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// Only A to Z are folded. Bytes are compared as unsigned, so those above 127 sort after the ASCII
// letters; when one string begins with the other, the shorter comes first.
int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

std::string BackupTimeStampOf(TDateTime When) {
    const TDateTimeParts p = DecodeDateTimeParts(When);
    char buf[32];
    // The remainders keep each field at two digits, so the stamp has exactly BackupStampLength
    // characters: 5 March 2024, 09:07 gives " 24-03-05 0907".
    std::snprintf(buf, sizeof buf, " %02d-%02d-%02d %02d%02d", p.Year % 100, p.Month % 100,
                  p.Day % 100, p.Hour % 100, p.Minute % 100);
    return buf;
}

std::string BackupTimeStamp(const std::string& FileName) {
    return BackupTimeStampOf(GetFileModifiedTime(FileName));
}

// The name comes from one file and the time from another: "/b/Plan.doc" with the stamp above
// becomes "/b/Plan 24-03-05 0907.doc".
std::string MakeBackupFileName(const std::string& FileName, const std::string& StampSource) {
    std::string folder, base, ext;
    SplitName(FileName, folder, base, ext);
    return folder + base + BackupTimeStamp(StampSource) + ext;
}

std::string StripBackupTimeStamp(const std::string& FileName) {
    std::string folder, base, ext;
    SplitName(FileName, folder, base, ext);
    const size_t keep =
        base.size() > size_t(BackupStampLength) ? base.size() - BackupStampLength : 0;
    // The folder is dropped, so backups of one document group together even when they lie in
    // different sub-folders.
    return base.substr(0, keep) + ext;
}

bool HasBackupTimeStamp(const std::string& FileName) {
    const std::string s = StampOfName(FileName);
    // This test must come first: the fixed positions read below rely on all 14 characters being
    // there.
    if (s.size() != size_t(BackupStampLength)) return false;
    if (s[0] != ' ' || s[3] != '-' || s[6] != '-' || s[9] != ' ') return false;
    const int year = TwoDigits(s, 1), month = TwoDigits(s, 4), day = TwoDigits(s, 7);
    const int hour = TwoDigits(s, 10), minute = TwoDigits(s, 12);
    return year >= 0 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
           hour <= 23 && minute >= 0 && minute <= 59;
}

void ListBackupFiles(const std::string& Folder, std::vector<std::string>& Files) {
    Files.clear();
    if (Folder.empty()) return;
    std::vector<std::string> all;
    FindFilesRecursive(Folder, "*.*", all, false);
    for (const std::string& f : all)
        if (HasBackupTimeStamp(f) && IsRegularFile(f)) Files.push_back(f);
    std::sort(Files.begin(), Files.end(), [](const std::string& a, const std::string& b) {
        const int c = CompareNoCase(a, b);
        // Paths that differ only in case are ordered by their exact bytes, so the result does not
        // depend on the order in which the files were found.
        return c != 0 ? c < 0 : a < b;
    });
}

void GroupBackupFiles(const std::vector<std::string>& Files, std::vector<TBackupDocument>& Docs) {
    Docs.clear();
    for (const std::string& f : Files) {
        const std::string name = StripBackupTimeStamp(f);
        auto it = std::find_if(Docs.begin(), Docs.end(), [&](const TBackupDocument& d) {
            return SameTextIgnoreCase(d.Name, name);
        });
        if (it == Docs.end()) {
            Docs.push_back(TBackupDocument{name, {}});
            // Adding an element may move the vector's storage, so the iterator is taken again.
            it = Docs.end() - 1;
        }
        it->Files.push_back(f);
    }
    // The stamp orders the backups of a document by age, whatever their folder or their
    // extension's case.
    for (TBackupDocument& d : Docs)
        std::stable_sort(d.Files.begin(), d.Files.end(),
                         [](const std::string& a, const std::string& b) {
                             // The fields run from year to minute at fixed width, so text order is
                             // time order within a century. Equal stamps keep the path order of
                             // the incoming list, because the sort is stable.
                             return StampOfName(a) < StampOfName(b);
                         });
}

void SelectExcessBackups(const std::vector<std::string>& Files, int32_t MaxFiles,
                         std::vector<std::string>& Excess) {
    Excess.clear();
    if (MaxFiles <= 0) return;
    std::vector<TBackupDocument> docs;
    GroupBackupFiles(Files, docs);
    // The files are ordered oldest first, so the excess is at the front: of five backups with a
    // limit of three, the first two are taken.
    for (const TBackupDocument& d : docs)
        if (d.Files.size() > size_t(MaxFiles))
            Excess.insert(Excess.end(), d.Files.begin(), d.Files.end() - std::ptrdiff_t(MaxFiles));
}

int32_t DeleteExcessBackups(const std::string& Folder, int32_t MaxFiles) {
    std::vector<std::string> files, excess;
    ListBackupFiles(Folder, files);
    SelectExcessBackups(files, MaxFiles, excess);
    for (const std::string& f : excess)
        WipeFile(f);
    RemoveEmptySubfolders(Folder);
    return int32_t(excess.size());
}

int32_t DeleteDocumentBackups(const std::string& Folder, const std::vector<std::string>& Names,
                              const std::function<void()>& Progress) {
    std::vector<std::string> files;
    ListBackupFiles(Folder, files);
    int32_t wiped = 0;
    for (const std::string& name : Names) {
        for (auto it = files.begin(); it != files.end();) {
            if (SameTextIgnoreCase(StripBackupTimeStamp(*it), name)) {
                WipeFile(*it);
                ++wiped;
                // Wiped files leave the list, so a name given twice does not wipe or count them
                // again.
                it = files.erase(it);
            } else {
                ++it;
            }
        }
        // Called once for each name, even when no backup matched it.
        if (Progress) Progress();
    }
    RemoveEmptySubfolders(Folder);
    return wiped;
}

int32_t DeleteAllBackups(const std::string& Folder) {
    std::vector<std::string> files;
    ListBackupFiles(Folder, files);
    for (const std::string& f : files)
        WipeFile(f);
    RemoveEmptySubfolders(Folder);
    return int32_t(files.size());
}

std::string FolderSpaceText(const std::string& Folder) {
    std::string text;
    FolderSizeText(Folder, text);
    return text;
}

bool SameFolderName(const std::string& A, const std::string& B) {
    std::string a = A, b = B;
    // The length test keeps the root folder "/" from becoming an empty name.
    while (a.size() > 1 && a.back() == '/')
        a.pop_back();
    while (b.size() > 1 && b.back() == '/')
        b.pop_back();
    return SameTextIgnoreCase(a, b);
}

bool TransferFolderFiles(const std::string& OldFolder, const std::string& NewFolder,
                         TFolderChangeAction Action, bool Overwrite) {
    if (Action != fcaCopy && Action != fcaMove) return true;
    const std::string from = WithSlash(OldFolder), to = WithSlash(NewFolder);
    platform::TFileInfo a;
    // The new folder is made first, so it is there even when the old one does not exist and there
    // is nothing to copy.
    ForceDirectories(to);
    if (!platform::GetFileInfo(from, a)) return true; // nothing to carry over
    // The same folder under two names: copying would truncate each file onto itself.
    if (platform::IsSameFile(from, to)) return true;

    // What is there before the copy starts: files the copy itself makes (a new folder
    // inside the old one) are never touched.
    std::vector<std::string> before;
    FindFilesRecursive(from, "*.*", before, false);
    // Whether the copy worked is judged file by file in the loop below, not from this call.
    CopyFolder(from, to, Overwrite);

    bool ok = true;
    for (const std::string& src : before) {
        platform::TFileInfo ss, ds;
        if (!IsRegularFile(src, &ss)) continue; // links are copied as links, never moved
        // The path below the old folder is kept: "/old/x/a.doc" becomes "/new/x/a.doc".
        const std::string dst = to + src.substr(from.size());
        // The original may be wiped on the strength of this test, so it compares contents, not
        // just size. Equal device and inode mean that both names lead to one file, and wiping the
        // source would destroy the copy too. With Overwrite off, a different file already in place
        // fails here.
        const bool copied = IsRegularFile(dst, &ds) &&
                            !(ss.Device == ds.Device && ss.Inode == ds.Inode) &&
                            ss.Size == ds.Size && SameFileContents(src, dst);
        if (!copied) {
            ok = false;
            continue;
        }
        // A move wipes only stamped backups; other files are copied and also stay in the old
        // folder.
        if (Action == fcaMove && HasBackupTimeStamp(src)) WipeFile(src);
    }
    if (Action == fcaMove) RemoveEmptySubfolders(from);
    return ok;
}

} // namespace mv
