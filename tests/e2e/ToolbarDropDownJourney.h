// The fixture of the journeys with the toolbars' drop-down menus: a click on the arrow part of
// a button and on an item of the open menu.
#pragma once

#include "document/Doc.h"
#include "shell/ToolbarDropDowns.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarRow.h"
#include "tests/e2e/Journey.h"
#include "tests/support/UiInput.h"

namespace mv::journey {

class ToolbarDropDownJourney : public TJourney {
protected:
    TToolbarManager& M() { return GetToolbarManager(); }
    // A click on the arrow part of a drop-down button of a main row.
    void ClickArrow(int Toolbar, int32_t Command) {
        TToolbarRow* Row = M().Row(Toolbar, 0);
        ASSERT_NE(Row, nullptr);
        const TRect R = Row->ItemRect(Command);
        ASSERT_FALSE(R.IsEmpty()) << "no button " << Command;
        const int X = R.Right - 3, Y = (R.Top + R.Bottom) / 2;
        test::SendMouse(Row, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        test::SendMouse(Row, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
    }
    TDropDownMenuForm* Menu_() { return M().DropDowns().Window(); }
    // A click on item Index of the open drop-down.
    void ClickItem(int Index) {
        TDropDownMenuForm* W = Menu_();
        ASSERT_TRUE(W && W->Visible()) << "no drop-down is open";
        const TRect R = W->ItemRect(Index);
        ASSERT_FALSE(R.IsEmpty()) << "no item " << Index;
        const int X = (R.Left + R.Right) / 2, Y = (R.Top + R.Bottom) / 2;
        test::SendMouse(W->View(), platform::mbLeft, X, Y, {}, test::TMouseKind::Move);
        test::SendMouse(W->View(), platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
    }
    int32_t Columns() {
        TSectionFormat F{};
        Doc().GetSelSectionFormat(F);
        return F.ColumnCount;
    }
};

} // namespace mv::journey
