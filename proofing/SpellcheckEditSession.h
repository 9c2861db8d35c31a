// The edit session around the spellcheckers dialog: before the dialog changes anything, every
// file it may change (descriptions, user dictionaries, completion caches) is copied to a
// temporary folder together with the registered names, so that cancelling the dialog that
// opened it brings spellcheckers and files back as they were.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mv {

// What one session keeps.
struct TSpellcheckerEditSession {
    std::string TempFolder;
    std::vector<std::string> Names;
    // (path of the file, path of its copy), in the order they were backed up.
    std::vector<std::pair<std::string, std::string>> Backups;
    // The files of those kinds that did not exist yet (the user's copy of an installed
    // description before its first change): a restore removes them again.
    std::vector<std::string> Absent;
};

// Starts a session unless one is active: writes what the spellcheckers hold pending, then
// backs up each loaded spellchecker's description, user dictionaries and cache (files that
// exist; once each).
void BeginSpellcheckerEditSession();
// In a session: frees every spellchecker, registers the saved names again, copies every
// backup back to its place and removes the files the session found absent.
void RestoreSpellcheckers();
// In a session: drops the backups (the temporary folder is wiped) and the cached results.
void EndSpellcheckerEditSession();
bool SpellcheckerEditSessionActive();
// The active session, taken out (none active afterwards), and put back.
std::unique_ptr<TSpellcheckerEditSession> SetAsideSpellcheckerEditSession();
void ResumeSpellcheckerEditSession(std::unique_ptr<TSpellcheckerEditSession> Session);
// The active session (null when none), for inspection.
const TSpellcheckerEditSession* ActiveSpellcheckerEditSession();

} // namespace mv
