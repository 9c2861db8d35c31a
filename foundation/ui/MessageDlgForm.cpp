/*
 * Shows a message box as a window and passes the user's clicks to the logic object it was built
 * for. The constructor first creates the controls that have to be measured, hands the logic a set
 * of metrics and measuring callbacks, then places the controls from the layout kept in the logic.
 * One function wraps the text both for measuring and for painting, so the two break lines by the
 * same rule. A click on an answer button goes to the logic, whose result decides whether the box
 * closes. The presenter at the end builds such a window for the length of one modal call.
 */
#include "foundation/ui/MessageDlgForm.h"

#include <algorithm>

#include "foundation/ui/FormBase.h"
#include "foundation/ui/RichViewer.h"

namespace mv {

using namespace mv::platform;

namespace {

bool IsBlank(char16_t c) {
    return c == u' ';
}

// The column is the length of the output so far, and a tab gives at least one blank: with tabChars
// 8, "ab", a tab and "c" get six blanks between them, so that c lands at index 8. A tabChars of
// zero or less becomes 8, which also keeps the remainder from dividing by zero.
WideString ExpandTabs(const WideString& s, int32_t tabChars) {
    if (tabChars <= 0) tabChars = 8;
    WideString out;
    for (char16_t c : s) {
        if (c == u'\t') {
            do
                out += u' ';
            while (int32_t(out.size()) % tabChars != 0);
        } else {
            out += c;
        }
    }
    return out;
}

WideString TrimRightBlanks(WideString s) {
    while (!s.empty() && IsBlank(s.back()))
        s.pop_back();
    return s;
}

TSystemIcon IconOfKind(TMessageKind Kind) {
    switch (Kind) {
    case mtWarning:
        return siWarning;
    case mtError:
        return siError;
    case mtInformation:
        return siInformation;
    case mtConfirmation:
        return siQuestion;
    default:
        return siNone;
    }
}

// The characters 32..255 of the program's code page, measured for the average width.
WideString MeasureCharacters() {
    std::string bytes;
    for (int c = 32; c <= 255; ++c)
        bytes += char(c);
    return TStrings::ToWide(bytes);
}

} // namespace

// Empty Text gives one empty line, so the result has at least one entry. With a width of one per
// character and MaxWidth 5, "ab cde f" becomes "ab" and "cde f".
std::vector<WideString> WrapMessageText(const WideString& Text, int32_t MaxWidth,
                                        const std::function<int32_t(const WideString&)>& Width,
                                        int32_t TabChars) {
    std::vector<WideString> lines;
    size_t start = 0;
    while (start <= Text.size()) {
        size_t end = Text.find_first_of(u"\r\n", start);
        const WideString para = ExpandTabs(
            Text.substr(start, end == WideString::npos ? WideString::npos : end - start), TabChars);
        // Words with the blanks after them; a line breaks before a word that does not fit.
        WideString line;
        size_t i = 0;
        while (i < para.size()) {
            size_t j = i;
            while (j < para.size() && !IsBlank(para[j]))
                ++j;
            // Blanks at the start of a paragraph form a token of their own, so an indent is kept.
            while (j < para.size() && IsBlank(para[j]))
                ++j;
            const WideString token = para.substr(i, j - i);
            // The trial line is measured without its trailing blanks, so blanks at a line's end
            // cannot force a break. The test for an empty line lets an overlong first word through
            // whole instead of pushing an empty line before it.
            if (!line.empty() && Width(TrimRightBlanks(line + token)) > MaxWidth) {
                lines.push_back(TrimRightBlanks(line));
                line = token;
            } else {
                line += token;
            }
            i = j;
        }
        // An empty paragraph also arrives here and adds an empty line, which keeps the blank lines
        // between paragraphs.
        lines.push_back(TrimRightBlanks(line));
        if (end == WideString::npos) break;
        start =
            end + (Text[end] == u'\r' && end + 1 < Text.size() && Text[end + 1] == u'\n' ? 2 : 1);
        if (start == Text.size()) break; // a final line break adds no empty line
    }
    return lines;
}

TMessageDlgWindow::TMessageDlgWindow(TComponent* AOwner, TMessageDlgForm& Logic)
    : TForm(AOwner), FLogic(Logic) {
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poDesigned);
    SetCaption(Logic.Caption);

    // The details viewer and the check box are made before the layout because the metrics measure
    // them. The viewer and its frame start hidden until the box is checked.
    if (Logic.HasDetails) {
        FDetailsViewer = new TRichViewer(this);
        FDetailsViewer->SetVisible(false);
        FDetailsViewer->SetParent(this);
        FDetailsBevel = new TBevel(this);
        FDetailsBevel->SetShape(bsFrame);
        FDetailsBevel->SetVisible(false);
        FDetailsBevel->SetParent(this);
    }
    if (Logic.HasCheckBox) {
        FDontAskChkBx = new TCheckBox(this);
        FDontAskChkBx->SetParent(this);
        FDontAskChkBx->SetCaption(Logic.CheckBoxCaption);
        FDontAskChkBx->OnClick = [this](TObject*) { DontAskClick(); };
    }
    Logic.ComputeLayout(MakeMetrics());
    const TMsgDlgLayout& L = Logic.Layout;
    SetClientSize(L.ClientWidth, L.ClientHeight);
    // Width and Height are the outer size that follows from the client size set just before, so
    // this call only moves the window.
    SetBounds(L.Left, L.Top, Width(), Height());

    if (!L.IconRect.IsEmpty()) {
        FIcon = new TImage(this);
        FIcon->SetParent(this);
        FIcon->SetTransparent(true);
        FIcon->SetBounds(L.IconRect.Left, L.IconRect.Top, 32, 32);
        FIcon->SetSystemIcon(IconOfKind(Logic.Kind));
    }
    FTextBox = new TPaintBox(this);
    FTextBox->SetParent(this);
    FTextBox->SetBounds(L.TextRect.Left, L.TextRect.Top, L.TextRect.Width(), L.TextRect.Height());
    FTextBox->OnPaint = [this](TObject*) { PaintText(); };

    if (FDontAskChkBx) {
        const TRect& r = L.CheckBoxRect;
        FDontAskChkBx->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    }
    // ButtonRects runs parallel to ButtonOrder: the same index gives a button and its place.
    for (size_t i = 0; i < Logic.ButtonOrder.size(); ++i) {
        const TMessageButton b = Logic.ButtonOrder[i];
        auto* button = new TButton(this);
        button->SetParent(this);
        button->SetCaption(MsgDlgButtonCaptions[b]);
        // AnswerClick and ButtonOf identify a button by this tag.
        button->SetTag(b);
        // The answer is recorded before the box closes, so the button closes it itself.
        button->SetModalResult(platform::mrNone);
        const TRect& r = L.ButtonRects[i];
        button->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        button->OnClick = [this, button](TObject*) { AnswerClick(button); };
        if (b == Logic.DefaultButton) {
            button->SetDefault(true);
            SetActiveControl(button);
        }
        if (b == Logic.CancelButton) button->SetCancel(true);
        FButtons.push_back(button);
    }
    if (FDetailsViewer) {
        const TRect& d = L.DetailsRect;
        FDetailsViewer->SetBounds(d.Left, d.Top, d.Width(), d.Height());
        const TRect& b = L.BevelRect;
        FDetailsBevel->SetBounds(b.Left, b.Top, b.Width(), b.Height());
    }
}

TMsgDlgMetrics TMessageDlgWindow::MakeMetrics() {
    TMsgDlgMetrics m;
    TCanvas& canvas = Canvas();
    const TSize chars = canvas.TextExtent(MeasureCharacters());
    m.CharsWidth = chars.cx;
    m.CharsHeight = chars.cy;
    m.ScreenWidth = Screen ? Screen->Width() : 1024;
    m.ScreenHeight = Screen ? Screen->Height() : 768;
    m.ScreenOrigin =
        FoundationUiHooks().ScreenOrigin ? FoundationUiHooks().ScreenOrigin() : TPoint{0, 0};
    m.WorkArea = Screen ? Screen->WorkAreaRect() : TRect{0, 0, m.ScreenWidth, m.ScreenHeight};
    // The frame is the outer size less the client size, held at zero or more.
    m.FrameWidth = std::max(0, Width() - ClientWidth());
    m.FrameHeight = std::max(0, Height() - ClientHeight());
    m.CheckBoxWidth = FDontAskChkBx ? FDontAskChkBx->CaptionFitWidth() : 0;
    // Both callbacks capture this window, so they may be called only while it exists.
    m.MeasureText = [this](const std::string& text, int32_t maxWidth) {
        TCanvas& c = Canvas();
        const std::vector<WideString> lines = WrapMessageText(
            TStrings::ToWide(text), maxWidth, [&c](const WideString& s) { return c.TextWidth(s); });
        int32_t w = 0;
        for (const WideString& line : lines)
            w = std::max(w, c.TextWidth(line));
        // The size is the widest line by the number of lines: three lines of height 13 give 39.
        // PaintText steps by the height of the same sample letters, and the two must stay alike.
        return TSize{w, int32_t(lines.size()) * c.TextHeight(u"Wg")};
    };
    m.DetailsHeight = [this](const std::string& markup, int32_t width) {
        if (!FDetailsViewer) return 0;
        RichViewerHeaderHeight = 0;
        RichViewerMargin = 4;
        RichViewerColor = clInfoBk;
        // The settings are assigned before the text is set. The height of 10 is provisional, as
        // the constructor sets the final bounds later. This callback is also where the window
        // gives the viewer its text, so measuring is what fills it.
        RichViewerFontSize = 8;
        FDetailsViewer->SetBounds(0, 0, width, 10);
        FDetailsViewer->SetText(markup);
        return FDetailsViewer->TextHeight();
    };
    return m;
}

void TMessageDlgWindow::PaintText() {
    TCanvas& c = FTextBox->Canvas();
    // The paint box has a canvas of its own; it needs the window's font before the text is
    // wrapped, since the font decides where lines break.
    c.Font().Assign(Font());
    c.Brush().Style = bsClear;
    const std::vector<WideString> lines =
        WrapMessageText(TStrings::ToWide(FLogic.Text), FTextBox->Width(),
                        [&c](const WideString& s) { return c.TextWidth(s); });
    const int lineHeight = c.TextHeight(u"Wg");
    int y = 0;
    for (const WideString& line : lines) {
        c.TextOut(0, y, line);
        y += lineHeight;
    }
}

void TMessageDlgWindow::DontAskClick() {
    // The logic is told first, because the height, top and visibility used below are read from its
    // layout afterwards. A box without details keeps its size.
    FLogic.DontAskClick(FDontAskChkBx->Checked());
    if (!FDetailsViewer) return;
    const TMsgDlgLayout& L = FLogic.Layout;
    SetClientHeight(L.ClientHeight);
    FDetailsViewer->SetVisible(L.DetailsVisible);
    FDetailsBevel->SetVisible(L.DetailsVisible);
    SetTop(L.Top);
}

void TMessageDlgWindow::AnswerClick(TButton* Button) {
    const TModalResult r = FLogic.AnswerClick(TMessageButton(Button->Tag()), InDialogKey());
    // A result of mrNone leaves the box open.
    if (r != mv::mrNone) SetModalResult(r);
}

// Returns null when the box has no such button.
TButton* TMessageDlgWindow::ButtonOf(TMessageButton Button) const {
    for (TButton* b : FButtons)
        if (b->Tag() == Button) return b;
    return nullptr;
}

namespace {

class TWindowPresenter : public TMsgDlgPresenter {
public:
    mv::TModalResult ShowModal(TMessageDlgForm& Form) override {
        // The window has no owner and lives on the stack, so it is gone when the answer is
        // returned; Form must last through the call.
        TMessageDlgWindow window(nullptr, Form);
        window.AfterConstruction();
        return window.ShowModal();
    }
    void ShowPlainMessageBox(const std::string& Text, const std::string& Caption) override {
        // Without an application object the message is dropped silently.
        if (Application)
            Application->MessageBox(TStrings::ToWide(Text), TStrings::ToWide(Caption), MB_OK);
    }
};

} // namespace

TMsgDlgPresenter& MessageDlgWindowPresenter() {
    // Created on the first call and kept until the program ends; callers get a reference and must
    // not free it.
    static TWindowPresenter presenter;
    return presenter;
}

} // namespace mv
