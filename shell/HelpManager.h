// Help: pages of HTML that come with the program, shown in a help window of our own. Help topic
// numbers (of dialogs, commands and tips) map to pages through the built-in help index; the
// window keeps its place in the options between uses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/ui/Forms.h"

namespace mv {

namespace platform {
class TButton;
class THtmlViewer;
} // namespace platform

// The help window: a row of buttons over the page.
class THelpWindow : public platform::TForm {
public:
    explicit THelpWindow(platform::TComponent* AOwner);
    platform::TButton* ContentsBtn = nullptr;
    platform::TButton* IndexBtn = nullptr;
    platform::TButton* BackBtn = nullptr;
    platform::TButton* ForwardBtn = nullptr;
    platform::THtmlViewer* Viewer = nullptr;

private:
    void Arrange();
    void PageChanged();
};

// The pages shown for the table of contents and the keyword index.
inline constexpr const char* HelpContentsPage = "contents.htm";
inline constexpr const char* HelpIndexPage = "keywords.htm";

class THelpManager {
public:
    // The built-in help index and the help folder beside the program.
    THelpManager();
    // Another index table and folder (tests).
    THelpManager(std::span<const uint8_t> IndexTable, std::filesystem::path Folder);
    ~THelpManager();
    THelpManager(const THelpManager&) = delete;
    THelpManager& operator=(const THelpManager&) = delete;

    // The page of a topic number ("name.htm" or "name.htm#anchor"); "" when the index lacks it.
    std::string TopicPage(int32_t Topic) const;
    const std::filesystem::path& Folder() const { return FFolder; }

    // Each false when nothing was shown (help missing: the user was told; or an unknown topic).
    bool ShowTopic(int32_t Topic);
    bool ShowContents();
    bool ShowIndex();
    // Keeps the help window's place in the options while it is open.
    void SaveHelpWindowPlacement();
    // The window while it exists.
    THelpWindow* Window() const { return FWindow.get(); }
    void CloseWindow();

private:
    bool MakeHelpAvailable();
    bool Display(const std::string& Page);

    std::span<const uint8_t> FIndex;
    std::filesystem::path FFolder;
    struct TFormDeleter {
        void operator()(platform::TForm* F) const;
    };
    std::unique_ptr<THelpWindow, TFormDeleter> FWindow;
};

// The help folder that comes with the program.
std::filesystem::path ProgramHelpFolder();
// The one help manager, made on first use.
THelpManager& GetHelpManager();
// The help manager when one was made, else null.
THelpManager* ExistingHelpManager();
// Frees it (at shutdown); a later GetHelpManager makes a new one.
void FreeHelpManager();
// Puts another manager in its place (tests); returns the one before.
std::unique_ptr<THelpManager> ReplaceHelpManager(std::unique_ptr<THelpManager> Manager);

} // namespace mv
