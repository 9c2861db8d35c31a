/*
 * Shares lexicons between callers through a map from file path to owned object. Load looks in the
 * map before it reads a file, and a dialog settles the cases where no usable lexicon comes back. A
 * caller that got a non-null pointer holds one reference and gives it back through Release, which
 * saves a changed text lexicon before freeing it. If that save fails, WriteBack puts the added
 * words in a file named by NewUserDictionaryName.
 */
#include "proofing/LexiconRegistry.h"

#include <filesystem>

#include "foundation/MsgBox.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Folders.h"
#include "platform/base/SafeSave.h"

namespace mv {

std::string NewUserDictionaryName(const std::string& Folder) {
    std::string base = Folder;
    // Without the slash the folder's last part would run into the file name. An empty folder stays
    // empty, so names are then tried relative to the current directory.
    if (!base.empty() && base.back() != '/') base += '/';
    for (int n = 1;; ++n) {
        const std::string name = "My Dictionary " + std::to_string(n) + ".tlx";
        platform::TFileInfo info;
        if (!platform::GetFileInfo(base + name, info, false)) return name;
    }
}

TSpellcheckLexicon* TLexiconRegistry::Find(const std::string& Path) const {
    const auto it = loaded_.find(Path);
    return it == loaded_.end() ? nullptr : it->second.get();
}

TSpellcheckLexicon* TLexiconRegistry::Register(std::unique_ptr<TSpellcheckLexicon> Lexicon) {
    TSpellcheckLexicon* lex = Lexicon.get();
    // The key is the object's own Path, by which Release finds it again, so Path must not change
    // while the lexicon is registered.
    loaded_[lex->Path] = std::move(Lexicon);
    return lex;
}

TLexiconLoadOutcome TLexiconRegistry::Load(const TLexiconRequest& Request) {
    TLexiconLoadOutcome out;
    out.Lexicon = Find(Request.Path);
    if (!out.Lexicon) {
        std::unique_ptr<TSpellcheckLexicon> lex;
        const TLexiconLoad r = LoadLexiconFile(Request.Path, Request.Lang, lex);
        if (r == TLexiconLoad::Obsolete) {
            const std::string text = FillPattern(
                ObsoleteLexiconFmt, {Request.Path, Request.LanguageName, Request.LanguageName});
            // Yes keeps the entry without a lexicon. Nothing is registered, so the next Load of
            // this path reads the file again.
            out.RemoveEntry = ShowMsgDlg(text, mtWarning, mbYesNo) == mrNo;
            return out;
        }
        if (r == TLexiconLoad::Loaded) {
            out.Lexicon = Register(std::move(lex));
        } else if (r == TLexiconLoad::Missing && Request.Editable &&
                   platform::SaveFileSafely(Request.Path, "") == 0) {
            // A user dictionary that is not there yet: an empty one, so words can be added.
            auto empty = std::make_unique<TSpellcheckLexicon>(Request.Lang);
            empty->Path = Request.Path;
            out.Lexicon = Register(std::move(empty));
            ShowMsgDlg(FillPattern(UserDictCreatedFmt, {Request.Path}), mtWarning, mbOKOnly);
        } else {
            const std::string text = FillPattern(LexiconLoadErrorFmt, {Request.Path});
            if (ShowMsgDlg(text, mtWarning, mbYesNo) == mrNo) {
                out.RemoveEntry = true;
                return out;
            }
            if (!Request.Editable) return out; // tried again at the next load
            // Stands in for the file for the rest of the run.
            auto empty = std::make_unique<TSpellcheckLexicon>(Request.Lang);
            empty->Path = Request.Path;
            out.Lexicon = Register(std::move(empty));
        }
    }
    // The branches without a lexicon have returned by now, so the pointer is non-null for shared
    // and new objects alike.
    ++out.Lexicon->RefCount;
    return out;
}

void TLexiconRegistry::Release(TSpellcheckLexicon* Lexicon) {
    if (!Lexicon) return;
    const auto it = loaded_.find(Lexicon->Path);
    // The pointer is compared too, since another object may be registered under the same path.
    if (it == loaded_.end() || it->second.get() != Lexicon) return;
    if (--Lexicon->RefCount > 0) return;
    // Writing comes first because erasing the map entry destroys the lexicon.
    if (Lexicon->Modified && Lexicon->Kind() == TLexiconKind::Text) WriteBack(*Lexicon);
    loaded_.erase(it);
}

void TLexiconRegistry::WriteBack(const TSpellcheckLexicon& Lexicon) {
    const int err = SaveTextLexicon(Lexicon);
    if (err == 0) return;
    std::string text = FillPattern(LexiconWriteErrorFmt, {Lexicon.Path});
    const std::string reason = platform::WriteFailureReason(err);
    if (!reason.empty()) text += "\r\r" + reason;
    // The words of this run are not lost with the file: they go to a new user dictionary.
    if (!Lexicon.AddedWords().empty()) {
        const std::string folder =
            FallbackFolder.empty() ? platform::UserDataFolder().string() : FallbackFolder;
        std::error_code ec;
        // The error code keeps a failure from throwing; if the save below then fails, the message
        // leaves out the line about kept words.
        std::filesystem::create_directories(folder, ec);
        const std::string path = folder + "/" + NewUserDictionaryName(folder);
        TSpellcheckLexicon kept(Lexicon.Lang());
        kept.Path = path;
        for (const std::string& w : Lexicon.AddedWords())
            kept.AddWord(w);
        if (SaveTextLexicon(kept) == 0) text += "\r\r" + FillPattern(AddedWordsKeptFmt, {path});
    }
    ShowErrorMsg(text);
}

} // namespace mv
