/*
 * Decides without any windows how toolbar entries are spread over rows, where Back and Forward
 * join a list, and when two Ctrl taps count as a switch. FitToolbarRows calls FillRow once per row
 * with a shared position P, which marks the first entry not yet handled. When the main row
 * overflows, it hands entries back by moving P and ends the row with added controls.
 */
#include "shell/ToolbarRows.h"
#include "foundation/CommandIds.h"

namespace mv {
namespace toolbar_rows {

// One row filled from entry P on; false when an entry did not fit (the row is incomplete).
bool FillRow(const std::vector<TToolEntry>& Entries, size_t& P, bool Overflow, int Available,
             std::vector<TToolItem>& Row, int& W) {
    // W is one more than the width used, so an item's Left is W - 1. Three buttons of 23 take W
    // from 1 to 70 and need 70 available.
    W = 1;
    for (; P < Entries.size(); ++P) {
        const TToolEntry& E = Entries[P];
        const bool Free = E.Kind == TToolItemKind::Separator || E.Command == cmMoreButtons ||
                          (Overflow && E.Command == cmSwitchToolbars);
        // A combo box's width is its panel's (the box and 10 pixels): it fits on an empty
        // row or where the panel fits.
        bool Fits;
        if (E.Kind == TToolItemKind::Combo)
            Fits = Row.empty() || W + E.Width <= Available;
        else
            Fits = Free || W + E.Width <= Available;
        // An overflow row takes its first entry whatever its width, so every entry finds a
        // row.
        if (!Fits && Overflow && Row.empty()) Fits = true;
        // P stays on the entry that did not fit, so the next row begins with it.
        if (!Fits) return false;
        if (Overflow && (E.Kind == TToolItemKind::Separator || E.Command == cmSwitchToolbars))
            continue;
        Row.push_back({E.Command, E.Kind, W - 1, E.Width, int(P)});
        W += E.Width;
    }
    return true;
}

} // namespace toolbar_rows

using namespace toolbar_rows;

std::vector<std::vector<TToolItem>> FitToolbarRows(const std::vector<TToolEntry>& Entries,
                                                   const TToolRowFit& Fit) {
    std::vector<std::vector<TToolItem>> Rows;
    size_t P = 0;
    bool Main = true;
    // The main row is made even for an empty list. Later rows end the loop because each takes at
    // least one entry.
    while (Main || P < Entries.size()) {
        std::vector<TToolItem> Row;
        int W = 1;
        const int Available = Main ? Fit.MainWidth : Fit.OverflowWidth;
        const bool Complete = FillRow(Entries, P, !Main, Available, Row, W);
        if (Main && !Complete) {
            const int Margin = Fit.LargeButtons ? 24 : 12;
            // Winding P back puts the removed entry first on the overflow row.
            auto RemoveLast = [&] {
                W -= Row.back().Width;
                P = size_t(Row.back().Entry);
                Row.pop_back();
            };
            while (!Row.empty() && Available < W + Margin)
                RemoveLast();
            bool SwitchLeft = false;
            for (size_t i = P; i < Entries.size(); ++i)
                SwitchLeft |= Entries[i].Command == cmSwitchToolbars;
            if (SwitchLeft) {
                const int Room = Fit.LargeButtons ? 70 : 35;
                while (!Row.empty() && Available < W + Room)
                    RemoveLast();
                // The switch stretches so that the "More buttons" control ends at the right edge.
                // With 300 available and small buttons of 23, eleven stay (W is 254), the switch
                // runs from 253 to 288 and "More buttons" from 288 to 300.
                const int Right = std::max(W - 1 + Fit.SwitchWidth(), Available - Margin);
                Row.push_back(
                    {cmSwitchToolbars, TToolItemKind::Switch, W - 1, Right - (W - 1), -1});
                W = Right + 1;
            }
            Row.push_back({cmMoreButtons, TToolItemKind::More, W - 1,
                           std::max(Fit.MoreWidth(), Available - (W - 1)), -1});
        }
        Rows.push_back(std::move(Row));
        Main = false;
    }
    return Rows;
}

TToolbarCommandList WithBackForward(const TToolbarCommandList& List) {
    TToolbarCommandList Out = List;
    size_t At = Out.size();
    if (!Out.empty() && Out.back() == cmSwitchToolbars) --At;
    TToolbarCommandList Added;
    if (!Out.empty() && !(At > 0 && Out[At - 1] == ToolbarSeparator))
        Added.push_back(ToolbarSeparator);
    Added.push_back(cmHyperlinkBack);
    Added.push_back(cmHyperlinkForward);
    Out.insert(Out.begin() + std::ptrdiff_t(At), Added.begin(), Added.end());
    return Out;
}

// The states are 0 idle, 1 first press, 2 first release and 3 second press. Key repeat finds 1 or
// 3 and changes nothing.
void TDblCtrlDetector::KeyDown(bool CtrlAlone, bool Ignore) {
    if (Ignore) return;
    if (!CtrlAlone)
        FState = 0;
    else if (FState == 0)
        FState = 1;
    else if (FState == 2)
        FState = 3;
}

bool TDblCtrlDetector::KeyUp(bool CtrlAlone, uint32_t Now, uint32_t DoubleClickTime) {
    if (!CtrlAlone) {
        FState = 0;
        return false;
    }
    if (FState == 1) {
        FState = 2;
        FTime = Now;
    } else if (FState == 3) {
        // The time runs from release to release, and the unsigned difference stays right when the
        // tick count wraps. With a limit of 500, releases at 1000 and 1400 switch; one at 1600
        // counts as a new first tap.
        if (Now - FTime > DoubleClickTime) {
            FTime = Now;
            FState = 2;
        } else {
            return true;
        }
    }
    return false;
}

} // namespace mv
