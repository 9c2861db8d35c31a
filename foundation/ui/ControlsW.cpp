/*
 * Gives controls wide-text access on top of the platform's own calls. Reading cuts the text at its
 * first zero unit, while setting first compares with the uncut text and does nothing when both are
 * equal. Combo and list boxes share FillItems and ReadItems, which carry strings together with
 * their object pointers between the control and a TWideStringList.
 */
#include "foundation/ui/ControlsW.h"

namespace mv {

using namespace mv::platform;

namespace {

// The text up to its first zero unit, as the window gives it back.
WideString CutAtZero(const WideString& S) {
    size_t z = S.find(u'\0');
    return z == WideString::npos ? S : S.substr(0, z);
}

void FillItems(TStrings& Items, const TWideStringList& List) {
    Items.BeginUpdate();
    Items.Clear();
    for (int32_t i = 0; i < List.Count(); ++i)
        Items.InsertW(Items.Count(), List.Get(i), List.GetObject(i));
    Items.EndUpdate();
}

void ReadItems(TStrings& Items, TWideStringList& List) {
    List.Clear();
    for (int i = 0; i < Items.Count(); ++i)
        List.AddObject(CutAtZero(Items.GetW(i)), Items.GetObject(i));
}

} // namespace

WideString TEditW::GetTextW() const {
    return CutAtZero(TextW());
}
void TEditW::SetTextW(const WideString& Text) {
    // The base-class call is qualified, because a plain SetTextW here would call this method
    // again.
    if (Text != TextW()) TEdit::SetTextW(Text);
}

WideString TMemoW::GetTextW() const {
    return CutAtZero(TextW());
}
void TMemoW::SetTextW(const WideString& Text) {
    if (Text != TextW()) TMemo::SetTextW(Text);
}

WideString TComboBoxW::GetTextW() const {
    return CutAtZero(TextW());
}
void TComboBoxW::SetTextW(const WideString& Text) {
    if (Text != TextW()) TComboBox::SetTextW(Text);
}
void TComboBoxW::GetItemsW(TWideStringList& List) {
    ReadItems(Items(), List);
}
void TComboBoxW::SetItemsW(const TWideStringList& List) {
    FillItems(Items(), List);
}

void TListBoxW::GetItemsW(TWideStringList& List) {
    ReadItems(Items(), List);
}
void TListBoxW::SetItemsW(const TWideStringList& List) {
    FillItems(Items(), List);
}

WideString TLabelW::GetCaptionW() const {
    return CutAtZero(CaptionW());
}
void TLabelW::SetCaptionW(const WideString& Caption) {
    if (Caption != CaptionW()) TLabel::SetCaptionW(Caption);
}

WideString StripAccelMarkers(const WideString& Caption) {
    WideString r;
    for (size_t i = 0; i < Caption.size(); ++i) {
        // In "&Save && E&xit" the single markers are dropped and the pair leaves one "&", giving
        // "Save & Exit". A lone "&" at the end is dropped too.
        if (Caption[i] == u'&') {
            if (i + 1 < Caption.size() && Caption[i + 1] == u'&')
                r += u'&';
            else
                continue;
            ++i;
            continue;
        }
        r += Caption[i];
    }
    return r;
}

} // namespace mv
