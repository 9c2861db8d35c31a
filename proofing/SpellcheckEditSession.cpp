#include "proofing/SpellcheckEditSession.h"

#include <algorithm>
#include <filesystem>

#include "foundation/Files.h"
#include "foundation/Links.h"
#include "platform/base/FileSystem.h"
#include "platform/base/SafeSave.h"
#include "proofing/SpellcheckManager.h"

namespace mv {

namespace {

std::unique_ptr<TSpellcheckerEditSession>& SessionSlot() {
    static std::unique_ptr<TSpellcheckerEditSession> session;
    return session;
}

// Copies Path into the session's folder under the number of entries recorded so far ("0",
// "2", "4", ...), once, and only when it exists.
void BackUp(TSpellcheckerEditSession& S, const std::string& Path) {
    if (Path.empty()) return;
    const bool known = std::any_of(S.Backups.begin(), S.Backups.end(),
                                   [&](const auto& B) { return B.first == Path; });
    const bool absent = std::find(S.Absent.begin(), S.Absent.end(), Path) != S.Absent.end();
    if (known || absent) return;
    platform::TFileInfo info;
    if (!platform::GetFileInfo(Path, info)) {
        S.Absent.push_back(Path);
        return;
    }
    if (info.Kind != platform::TFileKind::Regular) return;
    const std::string copy = S.TempFolder + "/" + std::to_string(S.Backups.size() * 2);
    if (platform::CopyFileData(Path, copy, true)) S.Backups.emplace_back(Path, copy);
}

} // namespace

bool SpellcheckerEditSessionActive() {
    return SessionSlot() != nullptr;
}

const TSpellcheckerEditSession* ActiveSpellcheckerEditSession() {
    return SessionSlot().get();
}

void BeginSpellcheckerEditSession() {
    if (SessionSlot()) return;
    auto s = std::make_unique<TSpellcheckerEditSession>();
    CreateTempSubfolder(s->TempFolder);
    while (s->TempFolder.size() > 1 && s->TempFolder.back() == '/')
        s->TempFolder.pop_back();
    TSpellcheckManager& m = GetSpellcheckManager();
    s->Names = m.RegisteredNames();
    // What is pending is written first, so that the copies hold it.
    for (size_t i = m.Count(); i-- > 0;) {
        TSpellchecker& c = m.Spellchecker(i);
        if (!c.DescriptionLoaded()) c.LoadDescription(false);
        if (!c.DescriptionLoaded()) continue;
        c.UnloadLexicons();
        if (c.Modified()) c.SaveDescription();
    }
    if (!s->TempFolder.empty()) {
        for (size_t i = 0; i < m.Count(); ++i) {
            TSpellchecker& c = m.Spellchecker(i);
            if (!c.DescriptionLoaded()) continue;
            BackUp(*s, c.DescriptionPath());
            for (size_t e = 0; e < c.EditableLexicons().size(); ++e)
                BackUp(*s, c.LexiconPath(e, true));
            BackUp(*s, c.CachePath());
        }
    }
    SessionSlot() = std::move(s);
}

void RestoreSpellcheckers() {
    TSpellcheckerEditSession* s = SessionSlot().get();
    if (!s) return;
    TSpellcheckManager& m = GetSpellcheckManager();
    // Each spellchecker writes what it holds pending as it goes; the copies then win.
    for (size_t i = m.Count(); i-- > 0;) {
        m.Spellchecker(i).WaitForLoaderThread();
        m.RemoveSpellchecker(i);
    }
    for (const std::string& n : s->Names)
        m.AddSpellchecker(n);
    for (const auto& [path, copy] : s->Backups)
        platform::CopyFileSafely(copy, path); // a failing copy leaves the file as it is
    // A file written for the first time in the session (the user's copy of an installed
    // description or dictionary, a first cache) goes again, so the installed one is read.
    for (const std::string& path : s->Absent) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
}

void EndSpellcheckerEditSession() {
    std::unique_ptr<TSpellcheckerEditSession> s = std::move(SessionSlot());
    if (!s) return;
    if (!s->TempFolder.empty()) WipeFolder(s->TempFolder);
    if (SpellcheckManagerExists()) GetSpellcheckManager().InvalidateResults();
}

std::unique_ptr<TSpellcheckerEditSession> SetAsideSpellcheckerEditSession() {
    return std::move(SessionSlot());
}

void ResumeSpellcheckerEditSession(std::unique_ptr<TSpellcheckerEditSession> Session) {
    SessionSlot() = std::move(Session);
}

} // namespace mv
