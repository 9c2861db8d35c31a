// The Spellcheck command over a document with headers and footers: after the body it asks
// whether to check them, walks every area once through the header/footer editing and leaves
// that editing again.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Hooks.h"
#include "document/Services.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "proofing/DocumentSpellcheck.h"
#include "proofing/SpellcheckManager.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "tests/proofing/SpellFixtures.h"
#include "tests/shell/ShellTestEnv.h"

namespace mv::spellcheck_headers_test {
namespace {

// Same number as \lang1033 in the test file's text, so its words are looked up in the lexicon
// registered under this language.
constexpr uint32_t English = 1033;

struct TMain : TInterfaceRefresh {};

struct TActiveDocHost : TCommandHost {
    TDoc* ActiveDoc() override { return GetActiveDoc(); }
};

// The document's command requests run on the test's command manager.
struct TManagerSink : TCommandSink {
    TCommandManager* Manager = nullptr;
    void ExecuteCommand(int32_t Command) override { Manager->Execute(Command); }
};

// Keeps each word the check asks about, in order, and answers Leave. The text stays as it was, so
// a second pass over the same document meets the same misspellings.
struct TAskedWords : TSpellcheckDialogs {
    std::vector<std::string> Asked;
    int SpellcheckDialog(TDoc&, TSpellcheckQuery& Q) override {
        Asked.push_back(Q.Word);
        return SpellDialogLeave;
    }
};

TEST(SpellcheckHeadersTest, HeadersAndFootersAreCheckedAfterTheBodyWhenTheUserAgrees) {
    TMain Main;
    test::TShellTestEnv Env{Main};
    TCommandManager Manager;
    TActiveDocHost Host;
    Manager.SetHost(&Host);
    RegisterCommandHandlers(Manager);
    TManagerSink Sink;
    Sink.Manager = &Manager;
    // A copy of the hooks in force with just the sink exchanged, so the other document hooks keep
    // working.
    TDocumentHooks Hooks = DocumentHooks();
    Hooks.CommandSink = &Sink;
    SetDocumentHooks(Hooks);
    const TSpellcheckHooks SavedSpell = SpellcheckHooks();
    const TSpellcheckOptions SavedOptions = Options.Spellcheck;
    Options.Spellcheck = TSpellcheckOptions{};
    // The lexicon holds the body's three words and neither "hedder" nor "futter", so a question
    // can come only from the header or the footer.
    proofing_test::UseSpellchecker(Env.Dir.path() / "home", English, {"the", "cat", "sat"});
    TAskedWords Dialogs;
    TSpellcheckHooks SH = SpellcheckHooks();
    SH.Dialogs = &Dialogs;
    SetSpellcheckHooks(SH);

    const std::string Path = (Env.Dir.path() / "headers.rtf").string();
    {
        std::ofstream Out(Path, std::ios::binary);
        Out << "{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24\\lang1033 "
               "{\\header \\lang1033 the hedder\\par}{\\footer \\lang1033 the futter\\par}"
               "the cat sat\\par}";
    }
    ASSERT_TRUE(GetDocDispatcher().OpenFile(Path));
    TDoc& Doc = *GetDocDispatcher().Docs.back();
    DocLayout(Doc).PaginateAll();

    // No goes first: that pass must leave the document ready for the Yes pass, which runs over the
    // same one.
    for (const bool Agree : {false, true}) {
        SCOPED_TRACE(Agree ? "Yes" : "No");
        Dialogs.Asked.clear();
        Env.Messages.Clear();
        Env.Messages.Answer = Agree ? mbYes : mbNo;
        // Each pass starts from the beginning of the body, wherever the one before left the caret.
        MakePos(0, 0, Doc.Caret);
        RunDocumentSpellcheck(Doc, smInteractive);
        // Fatal, because the next check reads element 0.
        ASSERT_FALSE(Env.Messages.Questions.empty());
        EXPECT_EQ(Env.Messages.Questions[0],
                  "Mervolin has finished checking the body of this document. Would you like to "
                  "spellcheck its headers and footers now?");
        // With No the empty list also shows that the body raised no question. With Yes the
        // header's word comes before the footer's.
        EXPECT_EQ(Dialogs.Asked, Agree ? (std::vector<std::string>{"hedder", "futter"})
                                       : std::vector<std::string>{});
        // The header/footer editing the pass went into is left again.
        EXPECT_EQ(Doc.EditedHeaderFooter, nullptr);
    }

    // The spellchecker built on this test's lexicon goes before the saved hooks and options
    // return, so later tests do not meet it.
    FreeSpellcheckGlobals();
    SetSpellcheckHooks(SavedSpell);
    Options.Spellcheck = SavedOptions;
}

} // namespace
} // namespace mv::spellcheck_headers_test
