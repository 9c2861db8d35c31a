// Bullet mode: clicks on list labels select list paragraphs as a group (one paragraph, the
// paragraphs of a list on one level, or a whole list), and the floating bullets toolbar
// applies list commands to exactly those paragraphs.
#include <algorithm>

#include "document/Doc.h"
#include "document/Lists.h"
#include "docwindow/DocForm.h"
#include "docwindow/HitTest.h"
#include "docwindow/Hooks.h"
#include "layout/DocLayout.h"

namespace mv {

namespace {

// The list of a paragraph (null: none).
const TAutoList* ListOfPar(const TDoc& Doc, int32_t Par) {
    if (Par < 0 || Par >= Doc.ParCount()) return nullptr;
    const TParFormat& F = Doc.Par(Par).ParFormat;
    return F.HasList() ? F.GetList() : nullptr;
}

void AddOnce(std::vector<int32_t>& Pars, int32_t Par) {
    const auto It = std::lower_bound(Pars.begin(), Pars.end(), Par);
    if (It == Pars.end() || *It != Par) Pars.insert(It, Par);
}

// Paragraphs of the listed ranges of the selection that belong to a list, when the clicked
// paragraph lies in one of the ranges (searched from the last); false when it lies in none.
bool TakeFromSelection(TDoc& Doc, int32_t HitPar, std::vector<int32_t>& Pars) {
    const TCompoundFragment& S = *Doc.Selection;
    bool Inside = false;
    for (int32_t i = S.Count() - 1; i >= 0 && !Inside; --i) {
        const TDocRange& R = *S.Ranges(i);
        Inside = HitPar >= R.From.Par && HitPar <= R.To.Par;
    }
    if (!Inside) return false;
    for (int32_t i = 0; i < S.Count(); ++i) {
        const TDocRange& R = *S.Ranges(i);
        for (int32_t p = R.From.Par; p <= R.To.Par && p < Doc.ParCount(); ++p)
            if (ListOfPar(Doc, p)) AddOnce(Pars, p);
    }
    return true;
}

} // namespace

bool TDocForm::BulletMode() const {
    return DocLayout(Doc()).BulletMode;
}

void TDocForm::BulletModeClick(const THitInfo& Info, uint8_t Mode, int32_t Par) {
    TDoc& D = Doc();
    TDocLayout& Layout = DocLayout(D);
    std::vector<int32_t>& BulletPars = Layout.BulletPars;
    const int32_t HitPar = Info.Pos.Par;
    TDocPos HitPos = Info.Pos;

    if (Par == kNone) {
        bool FromSelection = false;
        if (D.HasSelection() && !Layout.BulletMode) {
            if (Mode == 1) FromSelection = TakeFromSelection(D, HitPar, BulletPars);
            D.SetCaret(HitPos, 4);
        } else {
            D.SetCaret(HitPos, 0);
        }
        if (!FromSelection) {
            if (Mode == 1) {
                if (ListOfPar(D, HitPar)) AddOnce(BulletPars, HitPar);
            } else if (const TAutoList* List = ListOfPar(D, HitPar)) {
                const bool AnyLevel = List->SingleLevel || Mode == 3;
                const int32_t Level = D.Par(HitPar).ParFormat.ListLevel;
                // While a header or footer is edited only its area counts; otherwise every
                // paragraph outside the headers and footers.
                int32_t First = 0, Last = D.ParCount() - 1;
                bool SkipHeaders = true;
                if (D.EditedHeaderFooter) {
                    TDocRange Area;
                    D.GetHeaderFooterRange(Area);
                    First = Area.From.Par;
                    Last = std::min(Area.To.Par, D.ParCount() - 1);
                    SkipHeaders = false;
                }
                for (int32_t p = First; p <= Last; ++p) {
                    if (SkipHeaders && D.StoryOfPar(p) == stHeadersFooters) continue;
                    if (ListOfPar(D, p) != List) continue;
                    if (AnyLevel || D.Par(p).ParFormat.ListLevel == Level) AddOnce(BulletPars, p);
                }
            }
        }
    } else {
        const auto It = std::lower_bound(BulletPars.begin(), BulletPars.end(), Par);
        if (It != BulletPars.end() && *It == Par)
            BulletPars.erase(It);
        else
            BulletPars.insert(It, Par);
        D.SetCaret(HitPos, 0);
    }

    const TDocWindowServices& Services = DocWindowServices();
    if (!BulletPars.empty()) {
        Layout.BulletMode = true;
        int32_t From = BulletPars.front(), To = BulletPars.back();
        if (Par != kNone) {
            From = std::min(From, Par);
            To = std::max(To, Par);
        }
        TDocRange Redraw;
        MakeRange(From, 0, To, D.Par(To).CharCount(), Redraw);
        D.RedrawRange(Redraw);

        bool First = true;
        for (int32_t p : BulletPars) {
            const int32_t N = D.Par(p).CharCount();
            D.SetSelection(p, 0, p, N, First ? 0 : 4 | 8);
            First = false;
        }
        D.UpdateCurrentFormat();

        if (!Services.Bullets->BulletsToolbarVisible() || (BulletPars.size() == 1 && Par == kNone))
            Services.Bullets->ShowBulletsToolbar(D, true);
        Services.Bullets->UpdateBulletsToolbar(D);
    } else {
        Services.Bullets->CloseBulletsToolbar(D);
        Layout.BulletMode = false;
        D.ClearSelection(0);
    }
}

void TDocForm::BulletModePress(const THitInfo& Info, uint32_t Keys, uint8_t Clicks) {
    if (Keys == (MK_LBUTTON | MK_CONTROL) && BulletMode() && Clicks != 3) {
        BulletModeClick(Info, 1, Info.Pos.Par);
        return;
    }
    if (BulletMode()) EndBulletMode();
    BulletModeClick(Info, Clicks == 2 ? 2 : Clicks == 3 ? 3 : 1, kNone);
}

void TDocForm::EndBulletMode() {
    // The labels were painted selected: the whole view is painted again without them.
    TDocLayout& Layout = DocLayout(Doc());
    const bool WasOn = Layout.BulletMode || !Layout.BulletPars.empty();
    Layout.BulletPars.clear();
    Layout.BulletMode = false;
    if (WasOn) Layout.RepaintView();
}

} // namespace mv
