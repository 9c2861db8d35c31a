// The save commands (Save, Save As, Save Copy As, Save As Template, the copy a document writes
// of itself) are members of the files companion (files/DocFiles.h); this header holds what
// they share with the other writers of documents: the short names of the formats, as the
// options and safe copies store them, the save dialog and the password of an encrypted save.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/Hooks.h"

namespace mv {

class TDoc;
struct TDocRange;

// "RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT" for codes 0 to 6 (codes above 6: "TXT").
const char* FormatShortName(int32_t Format);
// The format code of a short name or extension (any case, a leading "." allowed); RTF for
// an empty or unknown one.
int32_t FormatOfShortName(const std::string& Name);
// The default document format (the option "DefDocFmt"; RTF when empty).
int32_t DefaultDocFormat();
// The file name with its extension replaced by that of Format (added when it has none).
std::string WithFormatExtension(const std::string& FileName, int32_t Format);

// What saving Range (null: the whole document with all its stories) in Format would lose, one
// "* ..." item each: paragraph and font formatting that differ within the range, Unicode
// characters and pictures (plain text only; the other writers keep everything).
std::vector<std::string> BuildFormatLossList(TDoc& Doc, const TDocRange* Range, int32_t Format);

// The type and the name chosen in the save dialog agree: a name ending in another writable
// type's extension ("out.doc" with the type left at Rich Text) saves in that type; a type the
// user picked, or the encrypted type, gives the name its own extension ("j1.docx" with the
// Encrypted type becomes "j1.cod"). StartFormat is the type the dialog started with.
void MatchTypeAndName(TSaveHost::TSaveDialog& Dialog, int32_t StartFormat);
// Runs the save dialog of the save host. The dialog is one object for every command that
// saves a document or part of one, so the filter chosen stays selected for the next run
// (commands that choose a filter set Dialog.Format). The type and the name are made to agree
// (MatchTypeAndName); a name so changed that is taken is confirmed first. False: cancelled.
bool RunSaveDialog(TSaveHost::TSaveDialog& Dialog);
// Asks for the password of an encrypted save (TSaveHost::QueryPasswordForSaving); on OK the
// password comes back scrambled in Scrambled, on Cancel it is false and Scrambled unchanged.
bool AskSavingPassword(std::string& Scrambled);

// A save to FileName would overwrite an open document's file: Save As refuses it with its
// warning, shown here; true when it was refused.
bool RefuseOverwritingOpenDocument(const std::string& FileName);
// Whether a save may write FileName: it is opened for writing (made when missing, and removed
// again) as the save commands open their target; when it cannot be, "Cannot create file" asks
// to retry, and Cancel gives false.
bool CanWriteSaveTarget(const std::string& FileName);

} // namespace mv
