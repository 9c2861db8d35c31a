// The window layer's names the panels' form files use, brought into namespace mv one by one
// (a using-directive would clash with the document's names of the same spelling, and the
// library's units are compiled in batches). Include it only from .cpp files.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace mv {
using platform::bsClear;
using platform::bsDialog;
using platform::bsSolid;
using platform::cbChecked;
using platform::cbGrayed;
using platform::cbUnchecked;
using platform::clBlue;
using platform::clBtnFace;
using platform::clBtnShadow;
using platform::clBtnText;
using platform::clGrayText;
using platform::clHighlight;
using platform::clHighlightText;
using platform::clRed;
using platform::clSilver;
using platform::clWindow;
using platform::clWindowText;
using platform::csDropDownList;
using platform::fsBold;
using platform::fsStayOnTop;
using platform::lbOwnerDrawFixed;
using platform::mbLeft;
using platform::ofFileMustExist;
using platform::poScreenCenter;
using platform::sbVertical;
using platform::TButton;
using platform::TCanvas;
using platform::TCheckBox;
using platform::TCheckBoxState;
using platform::TComboBox;
using platform::TComponent;
using platform::TControl;
using platform::TEdit;
using platform::TForm;
using platform::TGroupBox;
using platform::TLabel;
using platform::TListBox;
using platform::TMenuItem;
using platform::TMouseButton;
using platform::TObject;
using platform::TOpenDialog;
using platform::TOwnerDrawState;
using platform::TPageControl;
using platform::TPaintBox;
using platform::TPanel;
using platform::TPopupMenu;
using platform::TRadioButton;
using platform::TSaveDialog;
using platform::TScrollBar;
using platform::TShiftState;
using platform::TSpeedButton;
using platform::TStrings;
using platform::TTabSheet;
using platform::TWinControl;
using platform::VK_DOWN;
using platform::VK_ESCAPE;
using platform::VK_F4;
using platform::VK_SPACE;
} // namespace mv
