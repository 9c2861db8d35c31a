// The Didido Vori: a document that collects successive copies (appended selections, or the
// clipboard collected at idle time) so that their whole content can be pasted in one step. One
// standing bank lives per program run and is kept in its own RTF file between runs; the same
// class serves as the scratch collector of a copy of several selected ranges.
#pragma once

#include <memory>
#include <string>

namespace mv {

class TDoc;

// The bank's name, its template among the document templates, and its own file's name.
inline constexpr const char* DididoVoriName = "Didido Vori";
inline constexpr const char* DididoVoriTemplateName = "Didido Vori.rtf";
inline constexpr const char* DididoVoriFileTitle = "Mervolin Didido Vori.rtf";

class TDididoVori {
public:
    // SourceDoc: the document whose page settings a temporary bank takes; null for the
    // standing bank, which starts from the template.
    explicit TDididoVori(TDoc* SourceDoc = nullptr);
    ~TDididoVori();
    TDididoVori(const TDididoVori&) = delete;
    TDididoVori& operator=(const TDididoVori&) = delete;

    TDoc& Doc() { return *Bank; }
    const TDoc& Doc() const { return *Bank; }
    // The bank document, null only while Reset builds the next one (whose loading may already
    // ask whether a document is the bank's).
    const TDoc* BankDoc() const { return Bank.get(); }

    // Frees the bank document and builds an empty one (from the template, or with the source
    // document's page settings).
    void Reset();
    // Replaces the bank document with the file read with format detection; false (bank kept)
    // when it cannot be read.
    bool LoadFile(const std::string& FileName);

    // The bank's document leaves the open documents when its window shows it (the window is
    // hidden; the document stays the bank's).
    void HideWindow();

    // One paragraph holding only its paragraph end.
    bool IsEmpty() const;
    // Not empty, or its single paragraph belongs to a list.
    bool HasContent() const;

    // Appends each range of the document's selection, one undoable operation per range; a
    // range that cannot be read stops the appending. True when something was appended.
    bool AppendSelection(TDoc& Doc);
    // Empties the bank as one undoable operation; nothing when it has no content.
    bool Clear();
    // Pastes the bank's content (without its final paragraph end) into the document at the
    // selection, inside the caller's open operation (opcode 14); with several selected
    // ranges and the option to paste into each range on, into each of them, last first.
    void PasteInto(TDoc& Doc);

private:
    void BuildFromRtf(const std::string& Rtf);
    void MarkAsBank();

    TDoc* Source = nullptr;
    std::unique_ptr<TDoc> Bank;
};

// ---- The standing bank (kept by the clipboard manager) ------------------------------------

// The standing bank, made on first use: from the template, then replaced by the bank file when
// that exists.
TDididoVori& StandingDididoVori();
// The standing bank when it has been made; null otherwise (nothing is made).
TDididoVori* ExistingDididoVori();
bool IsDididoVoriOn();
// Frees the standing bank without saving it (shutdown, tests).
void FreeStandingDididoVori();
// The document is the standing bank's (TOpenDocList::IsDididoVoriDoc).
bool IsStandingDididoVoriDoc(const TDoc& Doc);
// Saves the standing bank to its file when it exists and is modified (exit prompt); false
// when the write failed.
bool SaveStandingDididoVori();
// What opcode 14 asks of the shell (TClipboardExchange::PasteDididoVori): when the standing bank
// holds something, its content goes into the document inside the open operation.
void PasteStandingDididoVori(TDoc& Doc);

// The bank file: in the program's data folder when it runs from a removable drive (Portable),
// else in the user's documents folder. The shell's TSaveHost::DididoVoriFileName answers with
// it; the standing bank is read from (and saved to) that host's name.
std::string GetDididoVoriFileName(bool Portable);

// What collecting needs of the clipboard manager; the manager implements it.
class TDididoVoriClipboard {
public:
    virtual ~TDididoVoriClipboard() = default;
    // The clipboard's content differs from the content seen last (which it then becomes).
    virtual bool ContentChanged() { return false; }
    // Runs the Paste command (PlainText: Paste as plain text) into the document at its caret;
    // true when something was pasted.
    virtual bool PasteInto(TDoc& /*Doc*/, bool /*PlainText*/) { return false; }
    // The clipboard holds the program's own last copy, made from Doc (compared, never read).
    virtual bool IsOwnCopyFrom(const TDoc* /*Doc*/) { return false; }
    // The clipboard's best content is text.
    virtual bool HoldsText() { return false; }
};

// The main window's idle pass: when the option that the bank collects the clipboard is on, the
// clipboard content changed and it is not the program's own copy from the active document
// (ActiveDoc), the content goes into the standing bank: at its end, or at its caret when the
// user answers so (ConfirmDididoVoriPaste), on a paragraph of its own in a bank that holds
// something; one Undo in the bank takes the whole collection back; sound event 2380 plays.
// MainWindowEnabled false (a modal window is up): the change is taken as seen and nothing is
// collected. True when something was collected.
bool CollectClipboardIntoDididoVori(TDididoVoriClipboard& Clipboard, const TDoc* ActiveDoc,
                                    bool MainWindowEnabled = true);
// Whether collected content may go into the bank: true at once when the bank's caret is at
// its very end; otherwise the optional question 33 (Yes: the caret moves to the end; No: the
// content goes in at the caret; Cancel: false).
bool ConfirmDididoVoriPaste(TDoc& Bank);

} // namespace mv
