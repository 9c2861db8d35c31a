// Speed buttons and their groups, the scroll bar's thumb drag and the hint window, driven
// through real toolkit events (tests/support/UiInput.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <string>
#include <vector>

#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/UiPrivate.h"
#include "tests/support/UiInput.h"

namespace mv::platform {
namespace buttons_hints_test {

void Click(TControl* C, int X = 5, int Y = 5) {
    test::SendMouse(C, mbLeft, X, Y, {}, test::TMouseKind::Down);
    test::SendMouse(C, mbLeft, X, Y, {}, test::TMouseKind::Up);
}

TEST(SpeedButton, GroupsAreMutuallyExclusiveAndAllowAllUpLetsTheDownOneUp) {
    TForm f(nullptr);
    f.SetClientSize(200, 100);
    auto* panel = new TPanel(&f);
    panel->SetParent(&f);
    panel->SetBounds(0, 50, 200, 50);
    auto make = [&](TWinControl* Parent, int X, int Group) {
        auto* b = new TSpeedButton(&f);
        b->SetParent(Parent);
        b->SetBounds(X, 0, 20, 20);
        b->SetGroupIndex(Group);
        return b;
    };
    TSpeedButton* draft = make(&f, 0, 1);
    TSpeedButton* layout = make(&f, 20, 1);
    TSpeedButton* plain = make(&f, 40, 0);
    TSpeedButton* elsewhere = make(panel, 0, 1); // same number, other parent: its own group
    std::vector<intptr_t> clicks;
    for (TSpeedButton* b : {draft, layout, plain, elsewhere}) {
        b->SetTag(b->Left() + (b->Parent() == panel ? 1000 : 0));
        b->OnClick = [&clicks](TObject* S) {
            clicks.push_back(static_cast<TComponent*>(S)->Tag());
        };
    }
    f.Show();

    elsewhere->SetDown(true);
    Click(draft);
    EXPECT_TRUE(draft->Down());
    Click(layout);
    EXPECT_TRUE(layout->Down());
    EXPECT_FALSE(draft->Down());
    EXPECT_TRUE(elsewhere->Down());
    Click(layout); // stays down without AllowAllUp, and still clicks
    EXPECT_TRUE(layout->Down());
    layout->SetDown(false);
    EXPECT_TRUE(layout->Down());
    Click(plain); // outside any group a button never stays down
    EXPECT_FALSE(plain->Down());
    plain->SetDown(true);
    EXPECT_FALSE(plain->Down());
    EXPECT_EQ(clicks, (std::vector<intptr_t>{0, 20, 20, 40}));

    // AllowAllUp is the group's: set on one, the down one of the others comes up.
    draft->SetAllowAllUp(true);
    EXPECT_TRUE(layout->AllowAllUp());
    EXPECT_FALSE(elsewhere->AllowAllUp());
    Click(layout);
    EXPECT_FALSE(layout->Down());
    EXPECT_FALSE(draft->Down());

    // A press released outside the button does nothing.
    test::SendMouse(draft, mbLeft, 5, 5, {}, test::TMouseKind::Down);
    test::SendMouse(draft, mbLeft, 50, 40, TShiftState{ssLeft}, test::TMouseKind::Move);
    test::SendMouse(draft, mbLeft, 50, 40, {}, test::TMouseKind::Up);
    EXPECT_FALSE(draft->Down());
    EXPECT_EQ(clicks.size(), 5u);

    // A disabled button takes no click.
    draft->SetEnabled(false);
    Click(draft);
    EXPECT_FALSE(draft->Down());
    EXPECT_EQ(clicks.size(), 5u);
}

TEST(SpeedButton, PaintsItsGlyphAndShowsWhenItIsDown) {
    TForm f(nullptr);
    f.SetClientSize(100, 60);
    auto* b = new TSpeedButton(&f);
    b->SetParent(&f);
    b->SetBounds(10, 10, 24, 24);
    b->SetGroupIndex(3);
    TBitmapPixels glyph;
    glyph.Width = glyph.Height = 10;
    glyph.Pixels.assign(100, 0xFF0000FFu); // blue
    b->SetGlyph(glyph);
    f.Show();
    auto at = [](const TBitmapPixels& p, int x, int y) {
        return p.Pixels.at(size_t(y) * p.Width + x);
    };
    TBitmapPixels up = test::GrabImage(b);
    EXPECT_EQ(at(up, 7, 7), 0xFF0000FFu); // centred: 7..16
    EXPECT_EQ(at(up, 16, 16), 0xFF0000FFu);
    EXPECT_NE(at(up, 17, 17), 0xFF0000FFu);
    b->SetDown(true);
    TBitmapPixels down = test::GrabImage(b);
    EXPECT_EQ(at(down, 17, 17), 0xFF0000FFu); // pushed in by a pixel
    EXPECT_NE(at(down, 0, 0), at(up, 0, 0));  // a sunken edge
}

// The thumb's rectangle in the bar's client coordinates.
QRect ThumbRect(TScrollBar& Bar) {
    auto* sb = WidgetAs<QScrollBar>(&Bar);
    QStyleOptionSlider opt;
    opt.initFrom(sb);
    opt.subControls = QStyle::SC_None;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = sb->orientation();
    opt.minimum = sb->minimum();
    opt.maximum = sb->maximum();
    opt.sliderPosition = sb->sliderPosition();
    opt.sliderValue = sb->value();
    opt.singleStep = sb->singleStep();
    opt.pageStep = sb->pageStep();
    opt.upsideDown = sb->invertedAppearance();
    if (sb->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    return sb->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, sb);
}

TEST(ScrollBar, DraggingTheThumbReportsEveryMoveAndTheEndOfTheDrag) {
    TForm f(nullptr);
    f.SetClientSize(100, 300);
    auto* bar = new TScrollBar(&f);
    bar->SetParent(&f);
    bar->SetKind(sbVertical);
    bar->SetBounds(0, 0, 17, 300);
    bar->SetParams(0, 0, 10000);
    bar->SetPageSize(1000);
    f.Show();
    std::vector<std::string> log;
    bar->OnThumbTrack = [&](TObject*, int Pos) { log.push_back("track " + std::to_string(Pos)); };
    bar->OnThumbRelease = [&](TObject*) {
        log.push_back("release " + std::to_string(bar->Position()));
    };
    int changes = 0;
    bar->OnChange = [&](TObject*) { ++changes; };

    const QRect thumb = ThumbRect(*bar);
    ASSERT_FALSE(thumb.isEmpty());
    const int x = thumb.center().x(), y = thumb.center().y();
    test::SendMouse(bar, mbLeft, x, y, {}, test::TMouseKind::Down);
    test::SendMouse(bar, mbLeft, x, y + 40, TShiftState{ssLeft}, test::TMouseKind::Move);
    ASSERT_EQ(log.size(), 1u);
    const int first = bar->Position();
    EXPECT_GT(first, 0);
    EXPECT_EQ(log[0], "track " + std::to_string(first));
    // Outside the bar the drag goes on.
    test::SendMouse(bar, mbLeft, x + 60, y + 100, TShiftState{ssLeft}, test::TMouseKind::Move);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_GT(bar->Position(), first);
    EXPECT_EQ(log[1], "track " + std::to_string(bar->Position()));
    test::SendMouse(bar, mbLeft, x + 60, y + 100, {}, test::TMouseKind::Up);
    EXPECT_EQ(log.back(), "release " + std::to_string(bar->Position()));
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(changes, 2);

    // Clicking the track below the thumb pages: no thumb events.
    log.clear();
    const QRect moved = ThumbRect(*bar);
    Click(bar, x, std::min(295, moved.bottom() + 10));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(changes, 3);

    // The program's position changes raise OnChange unless asked not to.
    bar->SetPosition(100);
    EXPECT_EQ(changes, 4);
    bar->SetParams(200, 0, 10000, false);
    EXPECT_EQ(bar->Position(), 200);
    EXPECT_EQ(changes, 4);
}

TEST(HintWindow, BreaksItsTextIntoLinesAndShowsWithoutTakingTheActivation) {
    TForm f(nullptr);
    f.SetClientSize(200, 100);
    f.Show();
    QApplication::setActiveWindow(WidgetOf(&f));
    THintWindow hint(nullptr);
    TCanvas measure;
    measure.Font().Assign(hint.Font());
    const int line = measure.TextHeight(u"Wg");
    const int word = measure.TextWidth(u"Heading");

    const TRect one = hint.CalcHintRect(400, u"Page 3");
    EXPECT_EQ(one.Height(), line + 2);
    EXPECT_EQ(one.Width(), measure.TextWidth(u"Page 3") + 6);
    // CR starts a line, an empty line counts, CR LF is one break.
    EXPECT_EQ(hint.CalcHintRect(400, u"Page 3\r\rHeading").Height(), 3 * line + 2);
    EXPECT_EQ(hint.CalcHintRect(400, u"a\r\nb").Height(), 2 * line + 2);
    // Words wrap at the width; a word wider than it stays whole.
    const TRect wrapped = hint.CalcHintRect(word + 2, u"Heading Heading Heading");
    EXPECT_EQ(wrapped.Height(), 3 * line + 2);
    EXPECT_EQ(wrapped.Width(), word + 6);
    EXPECT_EQ(hint.CalcHintRect(5, u"Heading").Width(), word + 6);

    const TRect r{300, 40, 300 + wrapped.Width(), 40 + wrapped.Height() + 4};
    hint.ActivateHintW(r, u"Heading Heading Heading");
    EXPECT_TRUE(hint.Visible());
    EXPECT_EQ(hint.BoundsRect(), r);
    EXPECT_EQ(QApplication::activeWindow(), WidgetOf(&f));
    // The default painting shows the text on the hint colour; OnPaint replaces it.
    TBitmapPixels px = test::GrabImage(&hint);
    int ink = 0;
    for (uint32_t p : px.Pixels)
        ink += (p & 0xFF) < 0x80;
    EXPECT_GT(ink, 10);
    hint.OnPaint = [&](TObject*) {
        hint.Canvas().Brush().Color = clRed;
        hint.Canvas().FillRect(hint.ClientRect());
    };
    hint.Invalidate();
    px = test::GrabImage(&hint);
    EXPECT_EQ(px.Pixels.at(size_t(px.Width) * 3 + 3), 0xFFFF0000u);
    hint.ReleaseHandle();
    EXPECT_FALSE(hint.Visible());
}

// A press on a list box's frame (outside its viewport) reaches the box in client
// coordinates: left of and above the items.
TEST(ListBox, PressOnTheFrameReportsClientCoordinates) {
    TForm f(nullptr);
    f.SetClientSize(200, 200);
    auto* lb = new TListBox(&f);
    lb->SetParent(&f);
    lb->SetBounds(10, 10, 150, 150);
    lb->Items().Add("one");
    std::vector<TPoint> Downs;
    lb->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
        Downs.push_back(TPoint{X, Y});
    };
    f.Show();
    test::SendMouse(lb, mbLeft, -1, -1, {}, test::TMouseKind::Down);
    test::SendMouse(lb, mbLeft, -1, -1, {}, test::TMouseKind::Up);
    ASSERT_EQ(Downs.size(), 1u);
    EXPECT_EQ(Downs[0], (TPoint{-1, -1}));
    f.Hide();
}

// Enter and Escape in an open drop-down list close the list and do nothing else, even when
// the desktop delivers the key to the dialog's window (the list not shown yet when it was
// typed): the dialog's default or cancel button is not pressed.
TEST(ComboBox, TheKeyThatClosesTheListGoesNoFurther) {
    for (uint16_t Key : {uint16_t(VK_RETURN), uint16_t(VK_ESCAPE)}) {
        SCOPED_TRACE(Key);
        TForm f(nullptr);
        f.SetClientSize(240, 120);
        auto* combo = new TComboBox(&f);
        combo->SetParent(&f);
        combo->SetBounds(8, 8, 150, 21);
        combo->SetStyle(csDropDownList);
        for (const char* s : {"Left", "Centered", "Right"})
            combo->Items().Add(s);
        combo->SetItemIndex(0);
        int ok = 0, cancel = 0;
        auto* okButton = new TButton(&f);
        okButton->SetParent(&f);
        okButton->SetBounds(80, 88, 75, 23);
        okButton->SetDefault(true);
        okButton->OnClick = [&](TObject*) { ++ok; };
        auto* cancelButton = new TButton(&f);
        cancelButton->SetParent(&f);
        cancelButton->SetBounds(160, 88, 75, 23);
        cancelButton->SetCancel(true);
        cancelButton->OnClick = [&](TObject*) { ++cancel; };
        f.Show();
        combo->SetFocus();
        combo->SetDroppedDown(true);
        ASSERT_TRUE(combo->DroppedDown());
        test::SendWindowKey(combo, Key);
        EXPECT_FALSE(combo->DroppedDown());
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(cancel, 0);
        // With the list closed the key is the dialog's again.
        test::SendWindowKey(combo, Key);
        EXPECT_EQ(ok, Key == VK_RETURN ? 1 : 0);
        EXPECT_EQ(cancel, Key == VK_ESCAPE ? 1 : 0);
        f.Hide();
    }
}

} // namespace buttons_hints_test
} // namespace mv::platform
