// Controls that show and return wide (UTF-16) text: edit, memo, combo box, list box and
// label. The window layer keeps all control text as UTF-16 already, so these add the wide
// accessors the program's code calls: text that is set only when it differs (no second
// change notification for the same text), items exchanged as wide string lists with their
// objects, and the label's caption with its access-key markers.
#pragma once

#include "foundation/WideStringList.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TEditW : public platform::TEdit {
public:
    explicit TEditW(platform::TComponent* AOwner) : platform::TEdit(AOwner) {}
    WideString GetTextW() const;
    // Sets the text (and raises the change notification) only when it differs.
    void SetTextW(const WideString& Text);
    // Replaces the selection, as typing would.
    void SetSelTextW(const WideString& Text) { platform::TEdit::SetSelTextW(Text); }
};

class TMemoW : public platform::TMemo {
public:
    explicit TMemoW(platform::TComponent* AOwner) : platform::TMemo(AOwner) {}
    WideString GetTextW() const;
    void SetTextW(const WideString& Text);
};

class TComboBoxW : public platform::TComboBox {
public:
    explicit TComboBoxW(platform::TComponent* AOwner) : platform::TComboBox(AOwner) {}
    WideString GetTextW() const;
    void SetTextW(const WideString& Text);
    // Clears List, then adds every item with its object.
    void GetItemsW(TWideStringList& List);
    // Replaces the items with List's strings and objects, in one update.
    void SetItemsW(const TWideStringList& List);
};

class TListBoxW : public platform::TListBox {
public:
    explicit TListBoxW(platform::TComponent* AOwner) : platform::TListBox(AOwner) {}
    void GetItemsW(TWideStringList& List);
    void SetItemsW(const TWideStringList& List);
};

class TLabelW : public platform::TLabel {
public:
    explicit TLabelW(platform::TComponent* AOwner) : platform::TLabel(AOwner) {}
    WideString GetCaptionW() const;
    void SetCaptionW(const WideString& Caption);
};

// The caption as shown without access-key markers: every "&" is dropped and "&&" becomes
// "&".
WideString StripAccelMarkers(const WideString& Caption);

} // namespace mv
