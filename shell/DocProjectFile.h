// The text of a document project (".mvdp"): one full document path a line, the active one
// marked with a leading "*". Projects are written as UTF-8 with CR LF between the lines and no
// break after the last; files of earlier versions, in the program's ANSI code page, still
// read. Any control byte other than CR and LF (the tab included) makes the file no project.
// These routines touch no file and no window, so the fuzz target reads through them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// A project's entries as read: full paths (UTF-8) and the index of the active one (-1: none
// marked).
struct TDocProjectEntries {
    std::vector<std::string> Paths;
    int Active = -1;
};

// True when Bytes hold a byte 0-31 other than CR and LF: such a file is not a project.
bool HasForbiddenProjectByte(std::string_view Bytes);

// Bytes of a project file as UTF-8 text: a leading UTF-8 byte-order mark dropped; text that is
// not valid UTF-8 taken as the ANSI code page of earlier versions.
std::string DecodeProjectText(std::string_view Bytes);

// Splits the decoded text into entries: lines ended by CR, LF or CR LF; empty lines skipped;
// at most MaxEntries lines looked at; an entry that is not a full path taken from
// ProjectFolder (a full path with its trailing "/"). False (Out empty) when the bytes hold a
// forbidden control byte.
bool ParseDocProjectText(std::string_view Bytes, const std::string& ProjectFolder,
                         size_t MaxEntries, TDocProjectEntries& Out);

// A project and its documents moved together: the folder the documents lay under (OldRoot)
// now stands at NewRoot, a folder holding the project file. This is what a removable disk
// mounted under another name, a copied folder or a renamed one look like.
struct TMovedProjectRoot {
    std::string OldRoot, NewRoot; // full folder paths without a trailing "/"
};

// Path with its leading folder OldRoot replaced by NewRoot (Path itself when it does not lie
// under OldRoot).
std::string ReplaceDrive(const std::string& Path, const TMovedProjectRoot& Moved);

// When some entries are missing (Exists false), looks for the move that explains them: an
// ancestor of the entries' deepest common folder taken to the project's folder or one of its
// ancestors such that every entry exists at its replaced path. The nearest such move (fewest
// folders climbed) wins; false when entries are all there or no move finds them all.
bool FindMovedProjectRoot(const std::vector<std::string>& Paths, const std::string& ProjectFolder,
                          const std::function<bool(const std::string&)>& Exists,
                          TMovedProjectRoot& Moved);

// The bytes of a project of Paths with Active (-1: none) marked.
std::string ComposeDocProjectText(const std::vector<std::string>& Paths, int Active);

} // namespace mv
