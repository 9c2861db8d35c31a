// Small document dialogs: the document properties, the clipboard format of Paste Special
// and the chooser among the open documents; with the Document Properties, Paste Special and
// Activate Document commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "platform/base/Types.h"

namespace mv {

class TDoc;
class TPanelCommandWindows;

namespace platform {
class TEdit;
class TListBox;
class TMemo;
class TTimer;
} // namespace platform

// The properties a document keeps that the dialog edits.
struct TDocProps {
    WideString Title, Subject, Author, Keywords, Comments;
};
constexpr int32_t MaxDocPropLength = 2048;

class TDocPropertiesForm : public TStdDlgForm {
public:
    TDocPropertiesForm(platform::TComponent* AOwner, const TDocProps& Props);
    platform::TEdit* TitleEdt = nullptr;
    platform::TEdit* SubjEdt = nullptr;
    platform::TEdit* AuthorEdt = nullptr;
    platform::TEdit* KeywordsEdt = nullptr;
    platform::TMemo* CommentMemo = nullptr;
    TDocProps Result() const;
};
bool ShowDocPropertiesDialog(TDocProps& Props);
// The dialog on a document's own properties; on OK they are stored in the document.
bool ShowDocPropertiesDialog(TDoc& Doc);

// One format Paste Special offers: its name, the clipboard type it reads and the number the
// options remember it by.
struct TPasteSpecialFormat {
    const char* Name;
    const char* Mime;
    int32_t Number;
};
// The formats in list order ("Metafile" has no clipboard type here and is never offered).
const std::vector<TPasteSpecialFormat>& PasteSpecialFormats();

class TPasteSpecialForm : public TStdDlgForm {
public:
    explicit TPasteSpecialForm(platform::TComponent* AOwner);
    platform::TListBox* FmtLstBx = nullptr;
    platform::TTimer* WatchTimer = nullptr;
    // Rebuilds the list from what the clipboard holds now.
    void BuildList();
    // The clipboard changed since the list was built: the list is built again.
    void CheckClipboard();
    // The chosen format (null: none).
    const TPasteSpecialFormat* Chosen() const;
    void ButtonsClick(platform::TObject* Sender) override;

private:
    std::vector<const TPasteSpecialFormat*> FShown;
    uint32_t FChangeCount = 0;
};
// On OK gives the chosen clipboard type and remembers the format in the options.
bool ShowPasteSpecialDialog(std::string& Mime);

class TWindowListForm : public TStdDlgForm {
public:
    TWindowListForm(platform::TComponent* AOwner, const std::string& Caption, TDoc* Exclude,
                    int32_t HelpTopic);
    platform::TListBox* WndLstBx = nullptr;
    TDoc* Chosen() const;
};
// The document chosen among the open ones (Exclude left out); null on Cancel.
TDoc* ChooseOpenDocument(const std::string& Caption, TDoc* Exclude, int32_t HelpTopic);

// Document Properties (240), Paste Special (3400) and Activate Document (90100).
void AddSmallDocCommands(TPanelCommandWindows& Windows);

} // namespace mv
