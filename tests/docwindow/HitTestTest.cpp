#include <any>

#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/SmallCommands.h"
#include "docwindow/HitTest.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "layout/LineLayout.h"
#include "tests/docwindow/WindowFixture.h"

namespace mv::test {

namespace hittest {

// View geometry of laid-out lines, read from the layout itself: the caret's x for a boundary
// (the caret is drawn CaretXShift left of it) and the line's band on its page.
struct TGeometry {
    TDoc& Doc;
    TDocForm& Form;

    TLine& Line(int32_t Par, int32_t Index = 0) { return *Doc.Par(Par).Lines[size_t(Index)]; }
    TRect PageRect(const TLine& L) { return L.Page->ScreenRect; }
    // The view x of the boundary before character Char of paragraph Par.
    int32_t BoundaryX(int32_t Par, int32_t Char) {
        TDocLayout& DL = DocLayout(Doc);
        const TDocPos Kept = Doc.Caret;
        TDocPos P;
        MakePos(Par, Char, P);
        DL.LocatePosition(P, false);
        Doc.Caret = P;
        DL.UpdateCaretPos();
        const int32_t X = DL.CaretX + DL.CaretXShift;
        Doc.Caret = Kept;
        DL.UpdateCaretPos();
        return X;
    }
    // The view y of the middle of a line.
    int32_t MiddleY(const TLine& L) {
        TDocLayout& DL = DocLayout(Doc);
        return PageRect(L).Top + DL.ZoomY(L.Top) + DL.ZoomY(L.Height) / 2;
    }
    THitInfo Hit(int32_t ViewX, int32_t ViewY) {
        const TPoint C = Form.ViewToClient(TPoint{ViewX, ViewY});
        THitInfo Info;
        Form.HitTest(C.X, C.Y, Info);
        return Info;
    }
};

} // namespace hittest

using hittest::TGeometry;

// Positions within a line: the nearer boundary gives the caret (halfway goes right), the
// character whose cell holds the point is the pointed one, a space under the point is none.
TEST_F(WindowFixture, HitTestFindsCaretAndPointedCharacter) {
    TDocForm& F = Open("Wide words here");
    TGeometry G{*Doc, F};
    TLine& L = G.Line(0);
    const int32_t Y = G.MiddleY(L);
    const int32_t X0 = G.BoundaryX(0, 1), X1 = G.BoundaryX(0, 2); // around "i"
    ASSERT_GT(X1 - X0, 1);
    const struct {
        int32_t X;
        int32_t Pos, Pointed, Under;
    } Cases[] = {
        {X0 + (X1 - X0) / 2 + ((X1 - X0) % 2 ? 1 : 0), 2, 1, 1}, // halfway or just past: right
        {X0 + 1, 1, 1, 1},
        {X1 - 1, 2, 1, 1},
        {X1, 2, 2, 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.X - X0);
        const THitInfo H = G.Hit(C.X, Y);
        EXPECT_EQ(H.Kind, hkText);
        EXPECT_EQ(H.Pos.Par, 0);
        EXPECT_EQ(H.Pos.Char, C.Pos);
        EXPECT_EQ(H.Pos.Line, 0);
        EXPECT_EQ(H.Pos.Page, 0);
        EXPECT_EQ(H.PointedChar.Char, C.Pointed);
        EXPECT_EQ(H.CharUnder.Char, C.Under);
        EXPECT_TRUE(H.InLineHeight);
        EXPECT_TRUE(H.InLineWidth);
        EXPECT_FALSE(H.OverObject);
    }
    // Exactly halfway between two boundaries the caret goes after the character.
    const int32_t A = G.BoundaryX(0, 5), B = G.BoundaryX(0, 6); // "w" of "words"
    if ((B - A) % 2 == 0) {
        EXPECT_EQ(G.Hit(A + (B - A) / 2, Y).Pos.Char, 6);
    }
    // A point on the space between the words: nothing under it.
    const int32_t S = G.BoundaryX(0, 4), S2 = G.BoundaryX(0, 5);
    const THitInfo OnSpace = G.Hit((S + S2 + 1) / 2, Y);
    EXPECT_EQ(OnSpace.PointedChar.Char, 4);
    EXPECT_EQ(OnSpace.CharUnder.Char, kNone);
}

// Left of a line: 10 pixels of grace before the selection bar (5 beside a list label, whose
// own width sets OnListLabel); right of the paragraph mark: kind 5, caret before the mark.
TEST_F(WindowFixture, HitTestLeftAndRightOfALine) {
    TDocForm& F = Open("Plain line\\par\\pard\\fi-360\\li720{\\*\\pn\\pnlvlblt\\pnf0\\pnindent360"
                       "{\\pntxtb o}}Listed\\par\\pard Last\\par");
    TGeometry G{*Doc, F};
    ASSERT_TRUE(ShowsListLabel(G.Line(1)));
    ASSERT_FALSE(ShowsListLabel(G.Line(0)));
    const struct {
        int32_t Par, Dx;
        uint8_t Kind;
        bool OnLabel;
    } Cases[] = {
        {0, -7, hkText, false},    {0, -10, hkText, false}, {0, -11, hkSelBar, false},
        {0, -40, hkSelBar, false}, {1, -4, hkText, false},  {1, -6, hkSelBar, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Par << " " << C.Dx);
        TLine& L = G.Line(C.Par);
        const int32_t X0 = G.BoundaryX(C.Par, 0);
        const THitInfo H = G.Hit(X0 + C.Dx, G.MiddleY(L));
        EXPECT_EQ(H.Kind, C.Kind);
        EXPECT_EQ(H.Pos.Par, C.Par);
        EXPECT_EQ(H.Pos.Char, 0);
        EXPECT_FALSE(H.InLineWidth);
        EXPECT_EQ(H.OnListLabel, C.OnLabel);
        // The selection bar clamps X to the line's first character.
        if (C.Kind == hkSelBar) {
            EXPECT_EQ(H.X, G.Hit(X0, G.MiddleY(L)).X);
        }
    }
    // Far left of the label: still the selection bar, not the label.
    {
        const int32_t X0 = G.BoundaryX(1, 0);
        const THitInfo H = G.Hit(X0 - 100, G.MiddleY(G.Line(1)));
        EXPECT_EQ(H.Kind, hkSelBar);
        EXPECT_FALSE(H.OnListLabel);
    }
    // Right of the mark of the last paragraph.
    TLine& Last = G.Line(2);
    ASSERT_EQ(Doc->Par(2).CharCount(), 5);
    ASSERT_EQ(Last.CharCount, 5);
    const THitInfo H = G.Hit(G.BoundaryX(2, 4) + 40, G.MiddleY(Last));
    EXPECT_EQ(H.Kind, hkRightOfEnd);
    EXPECT_EQ(H.Pos.Par, 2);
    EXPECT_EQ(H.Pos.Char, 4);
    EXPECT_FALSE(H.InLineWidth);
    EXPECT_FALSE(H.OverObject);
    EXPECT_FALSE(H.OnAddress);
    EXPECT_TRUE(F.FAtPointer.Fields.empty());
}

// Zones of a page: above the text, below it, and the header and footer areas.
TEST_F(WindowFixture, HitTestZonesOfAPage) {
    TDocForm& F = Open("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24"
                       "{\\header \\pard Head\\par}{\\footer \\pard Foot\\par}"
                       "First\\par Second\\par}");
    TGeometry G{*Doc, F};
    TDocLayout& DL = DocLayout(*Doc);
    ASSERT_GE(DL.PageCount(), 1);
    TPage& Pg = *DL.Pages[0];
    ASSERT_NE(Pg.Header, nullptr);
    ASSERT_NE(Pg.Footer, nullptr);
    const TRect R = Pg.ScreenRect;
    const TPageSetup& PS = Doc->Sections[0]->PageSetup;
    const int32_t X = G.BoundaryX(0, 1) + 1;
    const int32_t HeaderTop = R.Top + DL.TwipsToZoomedY(PS.HeaderDistance);
    const int32_t FooterTop = R.Top + DL.TwipsToZoomedY(PS.PageHeight - PS.FooterDistance);
    const struct {
        int32_t Y;
        uint8_t Kind;
    } Cases[] = {
        {R.Top + 2, hkHeader}, // above the header distance: moved into the header area
        {HeaderTop + 2, hkHeader},      {FooterTop - 2, hkFooter},
        {R.Bottom - 2, hkFooter}, // below the footer distance: moved into the footer area
        {G.MiddleY(G.Line(0)), hkText},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Y - R.Top);
        const THitInfo H = G.Hit(X, C.Y);
        EXPECT_EQ(H.Kind, C.Kind);
        EXPECT_EQ(H.Pos.Page, 0);
    }
    // Outside every page: no page.
    const THitInfo Off = G.Hit(R.Right + 5, G.MiddleY(G.Line(0)));
    EXPECT_EQ(Off.Kind, hkOutside);
    EXPECT_EQ(Off.Pos.Page, -1);
}

TEST_F(WindowFixture, HitTestAboveAndBelowTheText) {
    TDocForm& F = Open("First\\par Second\\par");
    TGeometry G{*Doc, F};
    TDocLayout& DL = DocLayout(*Doc);
    const TRect R = DL.Pages[0]->ScreenRect;
    const int32_t X = G.BoundaryX(0, 2) + 1;
    // Above the top margin: kind 3, on the first line.
    const THitInfo Above = G.Hit(X, R.Top + 3);
    EXPECT_EQ(Above.Kind, hkAbove);
    EXPECT_EQ(Above.Pos.Par, 0);
    EXPECT_EQ(Above.Pos.Char, 2);
    // Below the text: kind 6, on the last line.
    const int32_t LastPar = Doc->StoryLastPar(stBody);
    const THitInfo Below = G.Hit(X, R.Bottom - 20);
    EXPECT_EQ(Below.Kind, hkBelow);
    EXPECT_EQ(Below.Pos.Par, LastPar);
}

// A point below the last page built so far paginates further; in Draft view a point above
// the first page counts on page 0.
TEST_F(WindowFixture, HitTestPaginatesAndFindsPagesInDraftView) {
    std::string Rtf;
    for (int i = 0; i < 400; ++i)
        Rtf += "Paragraph " + std::to_string(i) + " of a long document\\par ";
    TDocForm& F = Open(Rtf);
    TGeometry G{*Doc, F};
    TDocLayout& DL = DocLayout(*Doc);
    DL.ResetPages();
    DL.Paginate(0, 0, 0);
    DL.ArrangePages();
    ASSERT_FALSE(DL.PaginationComplete());
    const int32_t Built = DL.PageCount();
    const TRect LastBuilt = DL.Pages.back()->ScreenRect;
    const THitInfo H =
        G.Hit(LastBuilt.Left + LastBuilt.Width() / 2, LastBuilt.Bottom + LastBuilt.Height() / 2);
    EXPECT_GT(DL.PageCount(), Built);
    EXPECT_GE(H.Pos.Page, Built);
    EXPECT_NE(H.Kind, hkOutside);
    EXPECT_GT(H.Pos.Par, 0);

    const uint8_t OldMode = Options.NewDoc.ViewMode;
    DL.SetViewMode(vmDraft);
    DL.PaginateAll();
    DL.ArrangePages();
    ASSERT_GT(DL.PageCount(), 0);
    const TRect First = DL.Pages[0]->ScreenRect;
    const THitInfo Top = G.Hit(First.Left + 200, First.Top - 5);
    EXPECT_EQ(Top.Pos.Page, 0);
    EXPECT_EQ(Top.Pos.Par, 0);
    EXPECT_NE(Top.Kind, hkOutside);
    // Draft view tests only the vertical position: far right still finds the page.
    const THitInfo Right = G.Hit(First.Right + 300, First.Top + 10);
    EXPECT_EQ(Right.Pos.Page, 0);
    EXPECT_EQ(Right.Kind, hkRightOfEnd);
    DL.SetViewMode(vmPrintLayout);
    Options.NewDoc.ViewMode = OldMode;
}

// A picture under the point: the object, its rectangle and, selected alone, the resize
// handle whose centre is nearest (the higher number on a tie).
TEST_F(WindowFixture, HitTestObjectsAndHandles) {
    TDocForm& F = Open("ab{\\pict\\wmetafile8\\picw100\\pich100\\picwgoal270\\pichgoal270 "
                       "0100ff}cd\\par");
    TGeometry G{*Doc, F};
    ASSERT_EQ(Doc->Par(0).Chars.Data[2], 10);
    TLine& L = G.Line(0);
    const int32_t X = G.BoundaryX(0, 2), X2 = G.BoundaryX(0, 3);
    ASSERT_EQ(X2 - X, 18);
    const int32_t Y = G.MiddleY(L);
    THitInfo H = G.Hit(X + 5, Y);
    EXPECT_TRUE(H.OverObject);
    ASSERT_NE(H.Object, nullptr);
    EXPECT_EQ(H.PointedChar.Char, 2);
    EXPECT_EQ(H.ObjectRect.Left, X);
    EXPECT_EQ(H.ObjectRect.Width(), 18);
    EXPECT_EQ(H.ObjectRect.Height(), 18);
    EXPECT_EQ(H.Handle, 0); // not selected
    // On the object's left edge the point is not over it.
    EXPECT_FALSE(G.Hit(X, Y).OverObject);

    Doc->SetSelection(0, 2, 0, 3, 0);
    ASSERT_TRUE(Doc->IsObjectSelected());
    // In bullet mode selected text does not count as selected under the pointer.
    DocLayout(Form().Doc()).BulletMode = true;
    EXPECT_FALSE(G.Hit(X + 5, Y).InSelection);
    DocLayout(Form().Doc()).BulletMode = false;
    H = G.Hit(X + 5, Y);
    const TRect R = H.ObjectRect;
    ASSERT_TRUE(H.InSelection);
    // Handle 1's centre is the top-left corner; handle 2's is 6 pixels right of it (18 / 2 - 3).
    const struct {
        int32_t Dx, Dy;
        uint8_t Handle;
    } Cases[] = {
        {2, 1, 1}, {3, 1, 2}, {4, 1, 2}, {9, 9, 5}, {2, 9, 4}, {17, 17, 8}, {16, 1, 3},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Dx << "," << C.Dy);
        const THitInfo Hh = G.Hit(R.Left + C.Dx, R.Top + C.Dy);
        ASSERT_TRUE(Hh.OverObject);
        EXPECT_EQ(Hh.Handle, C.Handle);
    }
}

// A picture large enough that its handles stand apart: each square is 12 x 12 pixels, so the
// points just right of and just below handle 1 lie on no handle.
TEST_F(WindowFixture, HitTestHandleSquaresOfALargePicture) {
    TDocForm& F = Open("ab{\\pict\\wmetafile8\\picw100\\pich100\\picwgoal900\\pichgoal900 "
                       "0100ff}cd\\par");
    TGeometry G{*Doc, F};
    Doc->SetSelection(0, 2, 0, 3, 0);
    ASSERT_TRUE(Doc->IsObjectSelected());
    const THitInfo H = G.Hit(G.BoundaryX(0, 2) + 5, G.MiddleY(G.Line(0)));
    ASSERT_TRUE(H.OverObject);
    const TRect R = H.ObjectRect;
    ASSERT_EQ(R.Width(), 60);
    const struct {
        int32_t Dx, Dy;
        uint8_t Handle;
    } Cases[] = {
        {5, 1, 1}, {6, 1, 0}, {1, 5, 1}, {1, 6, 0}, {59, 59, 8}, {48, 1, 3}, {47, 1, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Dx << "," << C.Dy);
        const THitInfo Hh = G.Hit(R.Left + C.Dx, R.Top + C.Dy);
        ASSERT_TRUE(Hh.OverObject);
        EXPECT_EQ(Hh.Handle, C.Handle);
    }
}

// The window's field lists: the field under the point alone, or with a selection under the
// point every such field of the selection with the pointed one first.
TEST_F(WindowFixture, HitTestFieldListsAndNoteReferences) {
    TDocForm& F =
        Open("x {\\field{\\*\\fldinst HYPERLINK \"http://one.example\"}{\\fldrslt first}} y "
             "{\\field{\\*\\fldinst HYPERLINK \"http://two.example\"}{\\fldrslt second}} z "
             "{\\field{\\*\\fldinst DATE}{\\fldrslt today}} w"
             "{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Note text.}\\par");
    TGeometry G{*Doc, F};
    const std::string Text = test::PlainText(*Doc, 0);
    auto CharOf = [&](const std::string& S) { return int32_t(Text.find(S)); };
    ASSERT_GE(CharOf("second"), 0);
    const int32_t Y = G.MiddleY(G.Line(0));
    auto At = [&](int32_t Char) { return G.Hit(G.BoundaryX(0, Char) + 2, Y); };

    At(CharOf("second") + 2);
    ASSERT_EQ(F.FAtPointer.Links.size(), 1u);
    TField* Second = F.FAtPointer.Links[0];
    EXPECT_EQ(Second->FieldType, ftHyperlink);
    EXPECT_TRUE(F.FAtPointer.Fields.empty());
    At(CharOf("today") + 1);
    ASSERT_EQ(F.FAtPointer.Fields.size(), 1u);
    EXPECT_TRUE(F.FAtPointer.Links.empty());
    At(CharOf(" y ") + 1);
    EXPECT_TRUE(F.FAtPointer.Links.empty());
    EXPECT_TRUE(F.FAtPointer.Fields.empty());

    // Both links selected, the pointer on the second: both listed, the second first.
    Doc->SetSelection(0, 0, 0, CharOf(" z "), 0);
    At(CharOf("second") + 2);
    ASSERT_EQ(F.FAtPointer.Links.size(), 2u);
    EXPECT_EQ(F.FAtPointer.Links[0], Second);
    Doc->ClearSelection(0);

    // The note reference mark after "w".
    const int32_t Mark = CharOf(" w") + 2;
    const THitInfo H = At(Mark);
    ASSERT_NE(H.NoteRef, nullptr);
    EXPECT_EQ(H.NoteRef->Kind, fkNoteRef);
    EXPECT_EQ(H.NoteNumber, nullptr); // only in a note story
    EXPECT_EQ(F.FAtPointer.NoteRefs.size(), 1u);
}

namespace hittest {

// Click & Type on: the option for the test's duration.
struct TClickTypeOn {
    bool Old = Options.Edit.ClickType;
    TClickTypeOn() { Options.Edit.ClickType = true; }
    ~TClickTypeOn() { Options.Edit.ClickType = Old; }
};

std::vector<TClickAndTypeStep> StepsOf(const THitInfo& H) {
    return {H.ClickAndType.Steps.begin(), H.ClickAndType.Steps.begin() + H.ClickAndType.StepCount};
}

} // namespace hittest

// Below the last paragraph: n empty lines, and the zone of the click formats the last of them.
TEST_F(WindowFixture, HitTestClickAndTypeBelowTheText) {
    hittest::TClickTypeOn On;
    TDocForm& F = Open("Text\\par");
    TGeometry G{*Doc, F};
    TDocLayout& DL = DocLayout(*Doc);
    TLine& L = G.Line(0);
    const TRect R = L.Page->ScreenRect;
    TPageSideMargins M;
    DL.GetPageSideMargins(Doc->Sections[0]->PageSetup, 0, M);
    const int32_t Left = R.Left + M.LeftZoomed;
    const int32_t Right = Left + DL.TwipsToZoomedX(Doc->Sections[0]->PageSetup.TextWidth);
    const int32_t Bottom = R.Top + DL.ZoomY(L.Top + L.Height);
    const int32_t E = DL.ZoomY(L.Height); // an empty line of the same font and spacing
    const int32_t Band = Left + DL.TwipsToZoomedX(720);
    const struct {
        int32_t X, Lines;
        uint8_t Cursor;
        std::vector<TClickAndTypeStep> Steps;
    } Cases[] = {
        {(Left + Right) / 2, 1, crClkTypeC, {{0, 1, 0}, {1, 1, 0}}},
        {Right - 20, 1, crClkTypeR, {{0, 1, 0}, {1, 2, 0}}},
        {Band, 2, crClkTypeFL, {{0, 2, 0}, {1, 0, 0}, {2, 720, 0}}},
        {Left + 150,
         3,
         crClkTypeL,
         {{0, 3, 0}, {1, 0, 0}, {4, 0, 0}, {5, DL.ZoomedYToTwips(150), 0}, {3, 0, 0}}},
        {Left + 5, 1, crClkTypeL, {{0, 1, 0}, {1, 0, 0}}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.X - Left << " " << C.Lines);
        const THitInfo H = G.Hit(C.X, Bottom + (C.Lines - 1) * E + E / 2);
        ASSERT_TRUE(H.ClickAndType.Offered);
        EXPECT_EQ(H.ClickAndType.Cursor, C.Cursor);
        EXPECT_EQ(H.ClickAndType.TargetPar, C.Lines);
        EXPECT_TRUE(hittest::StepsOf(H) == C.Steps);
    }
    // The first-line band runs 547 to 907 twips right of the left edge.
    for (const int32_t Twips : {560, 890}) {
        const THitInfo H = G.Hit(Left + DL.TwipsToZoomedX(Twips), Bottom + E / 2);
        EXPECT_EQ(H.ClickAndType.Cursor, crClkTypeFL) << Twips;
    }
    for (const int32_t Twips : {500, 950}) {
        const THitInfo H = G.Hit(Left + DL.TwipsToZoomedX(Twips), Bottom + E / 2);
        EXPECT_EQ(H.ClickAndType.Cursor, crClkTypeL) << Twips;
    }
}

// The double click performs the record: the paragraph marks, the formatting, one undo step.
TEST_F(WindowFixture, HitTestClickAndTypeRecordFormatsAndUndoes) {
    hittest::TClickTypeOn On;
    TDocForm& F = Open("Text\\par");
    TGeometry G{*Doc, F};
    TDocLayout& DL = DocLayout(*Doc);
    TLine& L = G.Line(0);
    const TRect R = L.Page->ScreenRect;
    const int32_t Bottom = R.Top + DL.ZoomY(L.Top + L.Height);
    const int32_t E = DL.ZoomY(L.Height);
    const int32_t ParsBefore = Doc->ParCount();
    const THitInfo H = G.Hit(G.BoundaryX(0, 0) + 150, Bottom + E + E / 2);
    ASSERT_TRUE(H.ClickAndType.Offered);
    ASSERT_EQ(H.ClickAndType.TargetPar, 2);
    // The request carries exactly the recorded steps, in order.
    const TClickAndTypeRequest Request = H.ClickAndType.Request();
    ASSERT_EQ(int32_t(Request.Actions.size()), H.ClickAndType.StepCount);
    for (int32_t i = 0; i < H.ClickAndType.StepCount; ++i)
        EXPECT_EQ(Request.Actions[size_t(i)].Code, H.ClickAndType.Steps[size_t(i)].Kind);
    Doc->Caret = H.Pos;
    Doc->ClearSelection(0);
    EXPECT_TRUE(
        Doc->PerformOperation(opClickAndTypeFormat, TOpArgs{std::any(H.ClickAndType.Request())})
            .Recorded());
    ASSERT_EQ(Doc->ParCount(), ParsBefore + 2);
    EXPECT_EQ(test::PlainText(*Doc, 0), "Text");
    EXPECT_EQ(Doc->Par(2).Chars.Data[0], 9);
    const TTabTable* Tabs = TabManager->GetTable(Doc->Par(2).ParFormat.TabTable);
    ASSERT_NE(Tabs, nullptr);
    ASSERT_EQ(Tabs->Tabs.size(), 1u);
    EXPECT_EQ(TabPosition(Tabs->Tabs[0]), DL.ZoomedYToTwips(150));
    Doc->Undo();
    EXPECT_EQ(Doc->ParCount(), ParsBefore);
    EXPECT_EQ(test::PlainText(*Doc, 0), "Text");
}

// Beside an existing line: a stop at the click and a tab before the paragraph mark; never
// offered where the conditions fail.
TEST_F(WindowFixture, HitTestClickAndTypeBesideALineAndWhereItIsNeverOffered) {
    hittest::TClickTypeOn On;
    TDocForm& F = Open("Short\\par\\pard A\\tab tabbed\\par\\pard\\qc Centred\\par"
                       "\\pard{\\*\\pn\\pnlvlblt\\pnf0\\pnindent360{\\pntxtb o}}Listed\\par"
                       "\\pard\\qr Right\\par");
    TGeometry G{*Doc, F};
    TDocLayout& DL = DocLayout(*Doc);
    const TRect R = DL.Pages[0]->ScreenRect;
    TPageSideMargins M;
    DL.GetPageSideMargins(Doc->Sections[0]->PageSetup, 0, M);
    const int32_t Left = R.Left + M.LeftZoomed;
    const int32_t X = Left + 400;
    auto HitBeside = [&](int32_t Par) { return G.Hit(X, G.MiddleY(G.Line(Par))); };

    THitInfo H = HitBeside(0);
    ASSERT_TRUE(H.ClickAndType.Offered);
    EXPECT_EQ(H.ClickAndType.Cursor, crClkTypeL);
    EXPECT_EQ(H.ClickAndType.TargetPar, 0);
    EXPECT_TRUE(hittest::StepsOf(H) ==
                (std::vector<TClickAndTypeStep>{{5, DL.ZoomedYToTwips(400), 0}, {3, 5, 0}}));
    // Centred one-line paragraph, right of its text: a centre stop for the text, a left stop
    // at the click.
    H = HitBeside(2);
    ASSERT_TRUE(H.ClickAndType.Offered);
    EXPECT_EQ(H.ClickAndType.Cursor, crClkTypeL);
    ASSERT_EQ(H.ClickAndType.StepCount, 5);
    const TClickAndTypeStep Centre = H.ClickAndType.Steps[1]; // the middle of "Centred"
    EXPECT_EQ(Centre.Kind, 5);
    EXPECT_EQ(Centre.Value2, 1);
    EXPECT_TRUE(hittest::StepsOf(H) ==
                (std::vector<TClickAndTypeStep>{
                    {1, 0, 0}, Centre, {3, 0, 0}, {5, DL.ZoomedYToTwips(400), 0}, {3, 8, 0}}));

    // Right-aligned one-line paragraph, left of its text: the text goes to a right stop, the
    // caret to a left stop at the click after a leading tab.
    const int32_t RightEdge = DL.TwipsToZoomedX(Doc->Sections[0]->PageSetup.TextWidth);
    H = G.Hit(Left + 30, G.MiddleY(G.Line(4)));
    ASSERT_TRUE(H.ClickAndType.Offered);
    EXPECT_EQ(H.ClickAndType.Cursor, crClkTypeL);
    EXPECT_TRUE(hittest::StepsOf(H) ==
                (std::vector<TClickAndTypeStep>{{1, 0, 0},
                                                {5, DL.ZoomedYToTwips(RightEdge), 2},
                                                {3, 0, 0},
                                                {5, DL.ZoomedYToTwips(30), 0},
                                                {3, 0, 0},
                                                {6, 1, 0}}));

    // A tab in the paragraph: only while a Click & Type is pending.
    EXPECT_FALSE(HitBeside(1).ClickAndType.Offered);
    Doc->SetFlag(dfClickAndTypeRecorded);
    EXPECT_TRUE(HitBeside(1).ClickAndType.Offered);
    Doc->ClearFlag(dfClickAndTypeRecorded);
    // A list paragraph.
    EXPECT_FALSE(HitBeside(3).ClickAndType.Offered);
    // Option off, a mouse tool, inside the selection, a dimmed paragraph.
    Options.Edit.ClickType = false;
    EXPECT_FALSE(HitBeside(0).ClickAndType.Offered);
    Options.Edit.ClickType = true;
    Host.Tool = 3;
    EXPECT_FALSE(HitBeside(0).ClickAndType.Offered);
    Host.Tool = 0;
    Doc->SetSelection(0, 0, 1, 3, 0);
    EXPECT_FALSE(G.Hit(G.BoundaryX(0, 2) + 1, G.MiddleY(G.Line(0))).ClickAndType.Offered);
    Doc->ClearSelection(0);
    EXPECT_TRUE(HitBeside(0).ClickAndType.Offered);
}

TEST_F(WindowFixture, HitTestClickAndTypeNotInColumnsOrDraftView) {
    hittest::TClickTypeOn On;
    TDocForm& F = Open("\\cols2 Text\\par");
    TGeometry G{*Doc, F};
    TLine& L = G.Line(0);
    const int32_t Below = L.Page->ScreenRect.Top + DocLayout(*Doc).ZoomY(L.Top + L.Height) + 5;
    EXPECT_FALSE(G.Hit(G.BoundaryX(0, 0) + 100, Below).ClickAndType.Offered);

    Open("Text\\par");
    TGeometry G2{*Doc, Form()};
    TLine& L2 = G2.Line(0);
    const int32_t Below2 = L2.Page->ScreenRect.Top + DocLayout(*Doc).ZoomY(L2.Top + L2.Height) + 5;
    EXPECT_TRUE(G2.Hit(G2.BoundaryX(0, 0) + 100, Below2).ClickAndType.Offered);
    const uint8_t OldMode = Options.NewDoc.ViewMode;
    DocLayout(*Doc).SetViewMode(vmDraft);
    DocLayout(*Doc).PaginateAll();
    TLine& L3 = G2.Line(0);
    const int32_t Below3 = L3.Page->ScreenRect.Top + DocLayout(*Doc).ZoomY(L3.Top + L3.Height) + 5;
    EXPECT_FALSE(G2.Hit(G2.BoundaryX(0, 0) + 100, Below3).ClickAndType.Offered);
    DocLayout(*Doc).SetViewMode(vmPrintLayout);
    Options.NewDoc.ViewMode = OldMode;
}

// The note separator band above the first footnote line, and a mouse selection that stays
// in the story of its anchor.
TEST_F(WindowFixture, HitTestNoteSeparatorAndSelectionStory) {
    TDocForm& F = Open("Body text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} The "
                       "note.}\\par More body\\par");
    TGeometry G{*Doc, F};
    TDocLayout& DL = DocLayout(*Doc);
    TPage& Pg = *DL.Pages[0];
    ASSERT_FALSE(Pg.FootnoteLines.empty());
    TLine& Note = *Pg.FootnoteLines[0];
    ASSERT_GT(Note.SeparatorSpace, 0);
    const int32_t NotePar = Note.Par->Index;
    const int32_t Top = Pg.ScreenRect.Top + DL.ZoomY(Note.Top);
    const int32_t X = G.BoundaryX(NotePar, 3) + 1;
    const int32_t Push = DL.ZoomY(Note.BottomPush), Offset = DL.ZoomY(Note.SpacingOverlap);
    const int32_t Sep = DL.ZoomY(Note.SeparatorSpace);

    THitInfo H = G.Hit(X, Top + Offset + Push + 1);
    EXPECT_EQ(H.Kind, hkOutside);
    EXPECT_TRUE(H.OnNoteSeparator);
    EXPECT_EQ(H.SeparatorLine, &Note);
    // Past 70 % of the separator space the point is on the note's line.
    H = G.Hit(X, Top + Offset + Push + Sep * 7 / 10 + 1);
    EXPECT_EQ(H.Kind, hkText);
    EXPECT_EQ(H.Pos.Par, NotePar);
    // In the bottom-aligned push above the separator the line before is taken.
    H = G.Hit(X, Top + Offset + Push / 2);
    EXPECT_EQ(H.Pos.Par, 1);
    // On the note's text: the note is listed.
    const int32_t NoteTextY = Top + Offset + Push + Sep + 5;
    H = G.Hit(G.BoundaryX(NotePar, 0) + 1, NoteTextY);
    EXPECT_EQ(H.Pos.Par, NotePar);
    ASSERT_EQ(F.FAtPointer.Notes.size(), 1u);
    EXPECT_EQ(F.FAtPointer.Notes[0]->Kind, fkNoteText);

    // While a mouse selection anchored in the body is dragged, the note line gives way to the
    // body line above it.
    MakePos(0, 0, Doc->SelAnchor);
    F.FFlags |= dwMouseSelecting;
    H = G.Hit(X, NoteTextY);
    F.FFlags &= ~dwMouseSelecting;
    EXPECT_EQ(Doc->StoryOfPar(H.Pos.Par), stBody);
    EXPECT_EQ(H.Pos.Par, 1);
}

// A mouse selection anchored in a footnote, dragged onto the body text of the next page, stays
// in the note: the search for a line of its story goes back onto the note's page.
TEST_F(WindowFixture, HitTestSelectionStoryAcrossPages) {
    TDocForm& F = Open("Body text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} The "
                       "note.}\\par " +
                       LongBody(60));
    TGeometry G{*Doc, F};
    TDocLayout& DL = DocLayout(*Doc);
    DL.PaginateAll();
    DL.ArrangePages();
    ASSERT_GT(DL.PageCount(), 1);
    TPage& Pg0 = *DL.Pages[0];
    ASSERT_FALSE(Pg0.FootnoteLines.empty());
    const int32_t NotePar = Pg0.FootnoteLines.back()->Par->Index;
    TLine* First = DL.Pages[1]->BodyLines.front();
    ASSERT_NE(First, nullptr);
    const int32_t X = G.BoundaryX(First->Par->Index, First->FirstChar + 1) + 1;
    ASSERT_EQ(G.Hit(X, G.MiddleY(*First)).Pos.Page, 1);

    MakePos(NotePar, 1, Doc->SelAnchor);
    F.FFlags |= dwMouseSelecting;
    const THitInfo H = G.Hit(X, G.MiddleY(*First));
    F.FFlags &= ~dwMouseSelecting;
    EXPECT_EQ(Doc->StoryOfPar(H.Pos.Par), stFootnotes);
    EXPECT_EQ(H.Pos.Page, 0);
}

// Two columns: a point over the right column finds that column's line.
TEST_F(WindowFixture, HitTestColumns) {
    std::string Rtf = "\\cols2 ";
    for (int i = 0; i < 150; ++i)
        Rtf += "Para " + std::to_string(i) + "\\par ";
    TDocForm& F = Open(Rtf);
    TGeometry G{*Doc, F};
    TPage& Pg = *DocLayout(*Doc).Pages[0];
    TLine* Right = nullptr;
    TLine* LeftLine = nullptr;
    for (TLine* L : Pg.BodyLines) {
        if (L && L->Column == 1 && !Right) Right = L;
    }
    ASSERT_NE(Right, nullptr);
    const int32_t Y = G.MiddleY(*Right);
    for (TLine* L : Pg.BodyLines)
        if (L && L->Column == 0 && G.MiddleY(*L) <= Y + 2 && G.MiddleY(*L) >= Y - 30) LeftLine = L;
    ASSERT_NE(LeftLine, nullptr);
    const int32_t RightPar = Right->Par->Index;
    THitInfo H = G.Hit(G.BoundaryX(RightPar, 1) + 1, Y);
    EXPECT_EQ(H.Pos.Par, RightPar);
    EXPECT_EQ(H.Kind, hkText);
    H = G.Hit(G.BoundaryX(LeftLine->Par->Index, 1) + 1, Y);
    EXPECT_EQ(H.Pos.Par, LeftLine->Par->Index);
}

// The header being edited on a page is text; a web address under the point is found.
TEST_F(WindowFixture, HitTestEditedHeaderAndAddresses) {
    TDocForm& F = Open("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24"
                       "{\\header \\pard Head\\par}Visit www.example.com today\\par}");
    TGeometry G{*Doc, F};
    TDocLayout& DL = DocLayout(*Doc);
    TPage& Pg = *DL.Pages[0];
    ASSERT_NE(Pg.Header, nullptr);
    const std::string Text = test::PlainText(*Doc, 0);
    const int32_t At = int32_t(Text.find("example"));
    const int32_t Y = G.MiddleY(G.Line(0));
    THitInfo H = G.Hit(G.BoundaryX(0, At) + 2, Y);
    EXPECT_TRUE(H.OnAddress);
    EXPECT_EQ(H.AddressSpan.Pos.Char, int32_t(Text.find("www")));
    EXPECT_EQ(H.AddressSpan.Count, int32_t(std::string("www.example.com").size()));
    H = G.Hit(G.BoundaryX(0, 1) + 1, Y);
    EXPECT_FALSE(H.OnAddress);

    Doc->EditedHeaderFooter = Pg.Header;
    Doc->EditedHeaderFooterPage = 0;
    Pg.PlaceHeaderFooter(Pg.Header);
    TLine* HeadLine = Pg.Lines.back();
    ASSERT_EQ(Doc->StoryOfPar(HeadLine->Par->Index), stHeadersFooters);
    H = G.Hit(G.BoundaryX(HeadLine->Par->Index, 1) + 1, G.MiddleY(*HeadLine));
    EXPECT_EQ(H.Kind, hkText);
    EXPECT_EQ(H.Pos.Par, HeadLine->Par->Index);
    Pg.RemoveHeaderFooterLines();
    Doc->EditedHeaderFooter = nullptr;
}

} // namespace mv::test
