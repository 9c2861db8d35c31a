/*
 * Builds the item lists behind the toolbar buttons' drop-downs and shows them in one borderless
 * menu window that is reused from one opening to the next. Open sends the colour commands to
 * FSource and has BuildItems make the list for the others: FSource is asked first, then a builder
 * for the command or a built-in menu resource. SetItems measures the items and lays them out in
 * columns, after which pointer and keys work on indexes into that list. Choosing an item hides the
 * window and then runs its click handler. The handlers hold copies of what they need, because the
 * menus and lists they were built from may be gone by then.
 */
#include "shell/ToolbarDropDowns.h"

#include <algorithm>

#include "document/ConvertText.h"
#include "document/Doc.h"
#include "document/PerformOp.h"
#include "document/SmallCommands.h"
#include "docwindow/Clipboard.h"
#include "files/InsertFile.h"
#include "files/InsertPicture.h"
#include "foundation/CommandIds.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Formats.h"
#include "foundation/Languages.h"
#include "foundation/MsgBox.h"
#include "foundation/SystemRoutines.h"
#include "foundation/ui/MenuRes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Menus.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/ToolbarImages.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/CommandParams.h"
#include "shell/commands/CommandTexts.h"

namespace mv {

// The order in which the underline menu lists its kinds. Each number goes unchanged to
// cmUnderlineKind and to DrawUnderlineSample, where a kind without a case of its own is drawn as a
// plain line.
const int32_t UnderlineMenuKinds[18] = {0,  2,  1, 3,  6,  4,  20, 7,  23,
                                        39, 55, 9, 25, 10, 26, 11, 27, 43};

// Returns the indexes at which a new column starts, planning for the larger of the two rooms less
// Margin. With 45 items of height 20, rooms of 400 and 200 and no margin, 20 items fit, so 3
// columns of 15 are made and the breaks are 15 and 30. No items, or an item height of zero or
// less, gives no breaks and avoids a division by zero.
std::vector<int> ArrangeMenuColumns(int ItemCount, int RoomBelow, int RoomAbove, int ItemHeight,
                                    int Margin) {
    std::vector<int> Breaks;
    if (ItemCount <= 0 || ItemHeight <= 0) return Breaks;
    const int Usable = std::max(RoomBelow, RoomAbove) - Margin;
    // A screen lower than one item still shows one item a column.
    const int PerColumnFit = std::max(1, Usable / ItemHeight);
    // Both divisions round up: the first finds the fewest columns that hold the items, the second
    // spreads the items evenly over them instead of filling the first columns and leaving a short
    // rest. PerColumn can't exceed PerColumnFit this way.
    const int Columns = (ItemCount + PerColumnFit - 1) / PerColumnFit;
    const int PerColumn = (ItemCount + Columns - 1) / Columns;
    for (int i = PerColumn; i < ItemCount; i += PerColumn)
        Breaks.push_back(i);
    return Breaks;
}

// Takes one height for the whole list, so it suits items of equal height. It sets breaks but
// doesn't clear those already in Items.
void SetMenuColumnBreaks(std::vector<TDropDownItem>& Items, int RoomBelow, int RoomAbove,
                         int ItemHeight) {
    for (int i : ArrangeMenuColumns(int(Items.size()), RoomBelow, RoomAbove, ItemHeight))
        Items[size_t(i)].BarBreak = true;
}

// Lists the conversions from each layout S to each other layout T, grouped by S. Both indexes are
// packed into the Tag as T + 256 * S, so from 1 to 2 gives 258; AddLayoutItems unpacks it, which
// needs T to stay below 256. Fewer than two layouts leave nothing to convert and give an empty
// list.
std::vector<TDropDownItem> KeyboardLayoutItems(const std::vector<std::string>& Names, int Current) {
    constexpr int ColumnLimit = 25;
    std::vector<TDropDownItem> Items;
    const int N = int(Names.size());
    if (N < 2) return Items;
    size_t LastBreak = 0;
    for (int S = 0; S < N; ++S) {
        // With just two layouts each group is a single item, so no line is put between them.
        if (S > 0 && N > 2) {
            TDropDownItem Line;
            Line.Caption = "-";
            Line.Separator = true;
            Items.push_back(std::move(Line));
        }
        for (int T = 0; T < N; ++T) {
            if (T == S) continue;
            TDropDownItem I;
            I.Caption = Names[size_t(S)] + " >>> " + Names[size_t(T)];
            I.Tag = T + 256 * S;
            // The default item converts from the current layout to the one before it, wrapping
            // round: with three layouts and Current 0 it is the conversion from 0 to 2.
            I.Default = S == Current && T == (S == 0 ? N - 1 : S - 1);
            // T is 0 at the first item of each group after the first, so a column breaks between
            // groups and never inside one. A column may therefore run past the limit: with six
            // layouts a group and its line take 6 places, index 24 gives 25, which is not above
            // 25, and the break falls at index 30.
            if (T == 0 && S > 0 && Items.size() + 1 - LastBreak > size_t(ColumnLimit)) {
                I.BarBreak = true;
                LastBreak = Items.size();
            }
            Items.push_back(std::move(I));
        }
    }
    return Items;
}

// Splits a caption at its first tab into the text and the key name shown at the right. Without a
// tab find returns npos, so substr takes the whole caption and Keys stays empty. Accelerator marks
// are stripped from the text part alone.
TDropDownItemTexts DropDownItemTexts(const std::string& Caption) {
    const size_t Tab = Caption.find('\t');
    TDropDownItemTexts T;
    T.Text = StripAccelerators(Caption.substr(0, Tab));
    if (Tab != std::string::npos) T.Keys = Caption.substr(Tab + 1);
    return T;
}

// Stacks the items downwards and starts a new column to the right at each BarBreak; the rectangles
// count from 0,0, without the window's frame. Items of 50x20 and 80x20 followed by a breaking one
// of 60x20 give columns from 0 to 80 and 80 to 140, a width of 140 and a height of 40.
TDropDownLayout LayoutDropDownItems(const std::vector<TDropDownItem>& Items) {
    TDropDownLayout L;
    L.Items.resize(Items.size());
    size_t ColumnStart = 0;
    int X = 0, Y = 0, ColumnWidth = 0;
    // Closes the column [ColumnStart, End): every item takes the column's width.
    auto Finish = [&](size_t End) {
        for (size_t k = ColumnStart; k < End; ++k)
            L.Items[k].Right = X + ColumnWidth;
        X += ColumnWidth;
        // Y still holds the height of the column being closed here, so Finish has to run before
        // the loop sets Y back to 0.
        L.Height = std::max(L.Height, Y);
    };
    for (size_t i = 0; i < Items.size(); ++i) {
        // The test against ColumnStart ignores a break on the very first item, which would
        // otherwise close an empty column.
        if (Items[i].BarBreak && i > ColumnStart) {
            Finish(i);
            ColumnStart = i;
            Y = 0;
            ColumnWidth = 0;
        }
        const int W = std::max(0, Items[i].Width), H = std::max(0, Items[i].Height);
        L.Items[i] = TRect{X, Y, X + W, Y + H};
        Y += H;
        ColumnWidth = std::max(ColumnWidth, W);
    }
    // No break follows the last column, so it is closed here. For an empty list this does nothing
    // and both sizes stay 0.
    Finish(Items.size());
    L.Width = X;
    return L;
}

// Draws a sample of one underline kind through the middle of R, kept 4 pixels from the left and
// right edges. The caller paints the background first, for nothing is cleared here.
void DrawUnderlineSample(platform::TCanvas& C, const TRect& R, int32_t Kind) {
    const int Y = (R.Top + R.Bottom) / 2;
    const int X1 = R.Left + 4, X2 = R.Right - 4;
    C.Pen().Color = platform::clWindowText;
    C.Pen().Style = platform::psSolid;
    // Draws dashes of Dash pixels, one starting every Step pixels, with the last cut off at X2. A
    // step of 1000 is wider than a menu sample, so it yields one unbroken line.
    auto Line = [&](int Y0, int Step, int Dash) {
        for (int x = X1; x < X2; x += Step) {
            C.MoveTo(x, Y0);
            C.LineTo(std::min(X2, x + Dash), Y0);
        }
    };
    // Thick kinds draw two pixels high.
    const bool Thick = Kind == 6 || Kind == 20 || Kind == 23 || Kind == 25 || Kind == 26 ||
                       Kind == 27 || Kind == 55;
    auto Draw = [&](int Step, int Dash) {
        Line(Y, Step, Dash);
        if (Thick) Line(Y + 1, Step, Dash);
    };
    switch (Kind) {
    case 0: // none: the word shows what it means
        // A clear brush keeps the text from painting its own background over the highlight the
        // caller has drawn.
        C.Brush().Style = platform::bsClear;
        C.Font().SetColor(platform::clWindowText);
        C.TextOut(X1, R.Top + 1, u"(none)");
        return;
    case 3: // double
        Line(Y - 1, 1000, 1000);
        Line(Y + 1, 1000, 1000);
        return;
    case 4: // dotted
    case 20:
        Draw(2, 1);
        return;
    case 7: // dash
    case 23:
        Draw(6, 4);
        return;
    case 39: // long dash
    case 55:
        Draw(10, 7);
        return;
    case 9: // dash-dot, dash-dot-dot
    case 25:
    case 10:
    case 26:
        // The pattern repeats every 12 pixels: a dash of 5, a dot at offset 7 and, for the
        // dash-dot-dot kinds, another at offset 9.
        for (int x = X1; x < X2; x += 12) {
            C.MoveTo(x, Y);
            C.LineTo(std::min(X2, x + 5), Y);
            C.SetPixel(x + 7, Y, platform::clWindowText);
            if (Kind == 10 || Kind == 26) C.SetPixel(x + 9, Y, platform::clWindowText);
        }
        return;
    case 11: // waves
    case 27:
    case 43:
        for (int Row = 0; Row < (Kind == 43 ? 2 : 1); ++Row)
            for (int x = X1; x < X2; ++x) {
                // Dividing x by 2 holds the height for two pixels before it switches: x of 4 and 5
                // draw at Y - 1, x of 6 and 7 at Y + 1. The second row of kind 43 lies 3 pixels
                // lower, clear of the first.
                const int Yw = Y + 3 * Row + ((x / 2) % 2 ? 1 : -1);
                C.SetPixel(x, Yw, platform::clWindowText);
                if (Kind == 27) C.SetPixel(x, Yw + 1, platform::clWindowText);
            }
        return;
    default: // single, words, thick
        Draw(1000, 1000);
        return;
    }
}

namespace toolbar_drop_downs {

constexpr int TextItemMinHeight = 20;
constexpr int SeparatorHeight = 10;
constexpr int DropDownSound = 400;
// The start markers of the generated lists in the built-in menus.
constexpr int32_t FavoritesMarker = 1250, RecentDocsMarker = 1300;

// The built-in menus of the drop-downs whose items are commands.
struct TResourceMenu {
    int32_t Command;
    const char* Resource;
};
// Searched by BuildItems for commands that have no builder of their own. A command found neither
// there nor here, and not served by FSource, ends with the "(Empty)" item.
constexpr TResourceMenu ResourceMenus[] = {
    {100, "NEW"},     {120, "OPEN"},           {200, "SAVEDOCAS"},
    {300, "EMAIL"},   {1260, "FAVORITES"},     {3485, "DIDIDOVORICOLLECTSDATA"},
    {3580, "SYMBOL"}, {3600, "INSPIC"},        {3620, "INSFILE"},
    {4020, "CASE"},   {15670, "INSSECTBREAK"}, {15810, "FMTPALEDIT"},
};

struct TPasteFormat {
    const char* Caption;
    const char* Format; // null: no such format on this desktop
};
// The paste menu offers the formats in this order, leaving out entries with a null format and
// those the clipboard doesn't hold.
constexpr TPasteFormat PasteFormats[] = {
    {"Plain Text", cf::Text},      {"Plain UNICODE Text", cf::UnicodeText},
    {"Rich Text Format", cf::Rtf}, {"Metafile", nullptr},
    {"Bitmap", cf::Png},           {"Files", cf::UriList},
};

TDropDownItem SeparatorItem() {
    TDropDownItem Line;
    Line.Caption = "-";
    Line.Separator = true;
    return Line;
}

// The command number is captured by value as well as stored in the Tag, so the click doesn't
// depend on the item still existing.
TDropDownItem CommandItem(const std::string& Caption, int32_t Command) {
    TDropDownItem I;
    I.Caption = Caption;
    I.Tag = Command;
    I.OnClick = [Command] { GetCommandManager().Execute(Command); };
    return I;
}

void AddUnderlineItems(std::vector<TDropDownItem>& Items) {
    TCommandManager& M = GetCommandManager();
    const TCommandFormats F = M.CommandFormats(cmUnderline);
    // The Format Brush's format or the document's decides which kind is marked. When neither
    // supplied one, Current is NotSet instead of a kind.
    const int32_t Current = F.FromBrush || F.FromDoc ? F.Char.Underline : NotSet;
    for (int32_t Kind : UnderlineMenuKinds) {
        TDropDownItem I;
        I.Caption = " ";
        I.Tag = Kind;
        // A fixed width and height together with Draw make SetItems skip its measuring, which
        // would otherwise go by the blank caption.
        I.Width = 100;
        I.Height = TextItemMinHeight;
        I.Checked = Kind == Current;
        I.Draw = [Kind, Checked = I.Checked](platform::TCanvas& C, const TRect& R,
                                             bool Highlighted) {
            C.Brush().Style = platform::bsSolid;
            // PaintItem gives items that draw themselves the plain window colour, so the highlight
            // has to be painted here.
            C.Brush().Color = Highlighted ? platform::clHighlight : platform::clWindow;
            C.FillRect(R);
            // The kind in force stands in a frame, dotted while the item is not highlighted.
            if (Checked) {
                C.Brush().Style = platform::bsClear;
                C.Pen().Color = platform::clWindowText;
                C.Pen().Style = Highlighted ? platform::psSolid : platform::psDot;
                C.Rectangle(TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1});
                C.Pen().Style = platform::psSolid;
            }
            DrawUnderlineSample(C, R, Kind);
        };
        I.OnClick = [Kind] {
            // The parameter is passed by address, so a local copy is made that lives until the
            // call returns.
            int32_t K = Kind;
            GetCommandManager().ExecuteWithParam(cmUnderlineKind, &K);
        };
        Items.push_back(std::move(I));
    }
}

// Offers the formats now on the clipboard, then the clipboard history. Both parts may be missing;
// the list then stays empty and BuildItems supplies its placeholder.
void AddPasteItems(std::vector<TDropDownItem>& Items) {
    TClipboardManager& Clip = ClipboardManager();
    // The formats can be asked for only between Open and Close. If the clipboard can't be opened,
    // the history below is still offered.
    if (Clip.Open()) {
        const std::string Best = Clip.GetBestFormat();
        for (const TPasteFormat& P : PasteFormats) {
            if (!P.Format || !Clip.HasFormat(P.Format)) continue;
            TDropDownItem I;
            I.Caption = P.Caption;
            I.Default = Best == P.Format;
            // The command gets the address of a std::string, so the table's character pointer is
            // turned into one that the handler owns.
            const std::string Format = P.Format;
            I.OnClick = [Format] { GetCommandManager().ExecuteWithParam(cmPasteFormat, &Format); };
            Items.push_back(std::move(I));
        }
        Clip.Close();
    }
    const auto& History = Clip.History();
    if (History.empty()) return;
    // The line divides the formats from the history, and is left out when no format came before
    // it.
    if (!Items.empty()) Items.push_back(SeparatorItem());
    for (size_t i = 0; i < History.size(); ++i) {
        TDropDownItem I;
        I.Caption = platform::TStrings::ToAnsi(History[i]->Caption);
        I.Tag = int32_t(i);
        I.OnClick = [i] {
            if (TDoc* Doc = GetCommandManager().GetCommandDoc())
                ClipboardManager().PasteHistoryItem(*Doc, int32_t(i));
        };
        Items.push_back(std::move(I));
    }
    Items.push_back(SeparatorItem());
    Items.push_back(CommandItem("Clear Clipboard History", 355));
}

// The date (3540) or time (3560) formats of the document's current language, each showing
// the present moment; the language's default is the default item, and the date menu starts
// a second column at its middle item.
void AddDateTimeItems(std::vector<TDropDownItem>& Items, int32_t Command) {
    TDoc* Doc = GetCommandManager().GetCommandDoc();
    // Without a document there is no language to choose formats by; the list stays empty and the
    // menu shows "(Empty)".
    if (!Doc) return;
    const bool Date = Command == cmInsertCurrentDate;
    const uint32_t Lang = uint32_t(Doc->GetCurrentLanguage());
    const TLangDateTimeFormatInfo& Info = DateTimeFormats().GetLangInfo(Lang);
    const TDateTime Now = NowDateTime();
    for (const TDateTimeFormatItem& F : Info.GetFormatList(Date ? dtkDate : dtkTime, true)) {
        // The format's index is added to the first command of a range, so each item runs its own
        // command number and needs no parameter.
        TDropDownItem I = CommandItem(FormatDateTimePicture(F.Picture, Now, Lang),
                                      cmInsertDateFormatFirst + F.Index);
        I.Default = F.Index == (Date ? Info.DefDateFmt : Info.DefTimeFmt);
        Items.push_back(std::move(I));
    }
    // With 9 items the break falls on index 4, giving columns of 4 and 5. A list of one item is
    // left alone, for index 0 can't start a second column.
    if (Date && Items.size() > 1) Items[Items.size() / 2].BarBreak = true;
}

// The visible items of a menu level as drop-down items. A submenu (a favourites folder)
// shows as a disabled heading with its items indented below it, for the drop-down window
// has no submenus. An item keeps its click handler (a generated item's handler reads the
// item's Tag); a command item without one runs its command.
void AddMenuLevel(std::vector<TDropDownItem>& Items, const platform::TMenuItem& Parent,
                  int32_t DefaultCommand, int Depth) {
    const std::string Indent(size_t(Depth) * 4, ' ');
    for (int i = 0; i < Parent.Count(); ++i) {
        const platform::TMenuItem* S = Parent.Items(i);
        if (!S->Visible()) continue;
        const int32_t Tag = int32_t(S->Tag());
        if (S->IsLine()) {
            Items.push_back(SeparatorItem());
            continue;
        }
        TDropDownItem I;
        I.Caption = Indent + S->Caption();
        I.Tag = Tag;
        const bool Heading = S->Count() > 0;
        I.Enabled = S->Enabled() && !Heading;
        I.Checked = S->Checked();
        // A DefaultCommand of 0 means none; without that test it would match the items whose Tag
        // is 0.
        I.Default = S->Default() || (DefaultCommand != 0 && Tag == DefaultCommand);
        I.ImageIndex = S->ImageIndex();
        if (!Heading && S->OnClick) {
            // The loaded menu is destroyed when AddResourceMenuItems returns, so the handler
            // copies the item's OnClick and Tag. At the click it builds a temporary menu item
            // carrying that Tag, because the copied handler expects a sender to read it from.
            I.OnClick = [Click = S->OnClick, Tag] {
                platform::TMenuItem Chosen(nullptr);
                Chosen.SetTag(Tag);
                Click(&Chosen);
            };
        } else if (!Heading && Tag > 0) {
            I.OnClick = [Tag] { GetCommandManager().Execute(Tag); };
        }
        Items.push_back(std::move(I));
        // The submenu's items follow their heading directly, one level deeper, which indents them
        // by four more spaces.
        if (Heading) AddMenuLevel(Items, *S, DefaultCommand, Depth + 1);
    }
}

// Separators that would show first, last or after another separator go.
void TidySeparators(std::vector<TDropDownItem>& Items) {
    // Items are moved to Kept one by one, and a separator is taken only after an item that isn't
    // one. For the sequence line, A, line, line, B, line this leaves A, line, B.
    std::vector<TDropDownItem> Kept;
    for (TDropDownItem& I : Items)
        if (!I.Separator || (!Kept.empty() && !Kept.back().Separator)) Kept.push_back(std::move(I));
    // Runs of separators have already shrunk to one, so a single removal at the end is enough.
    if (!Kept.empty() && Kept.back().Separator) Kept.pop_back();
    Items = std::move(Kept);
}

// Adds a generated list to a loaded built-in menu (the menu's top level).
using TFillMenu = std::function<void(platform::TMenuItem& Root)>;

// The position after the item with Tag in Root; -1 when there is none.
int IndexAfter(const platform::TMenuItem& Root, int32_t Tag) {
    // Looks at the top level alone; a marker inside a submenu isn't found. The result is an insert
    // position, so for a marker at index 3 it is 4.
    for (int i = 0; i < Root.Count(); ++i)
        if (Root.Items(i)->Tag() == Tag) return i + 1;
    return -1;
}

// The items of a built-in menu, bound to the commands and refreshed, with the list Fill
// generates into it.
void AddResourceMenuItems(std::vector<TDropDownItem>& Items, const char* Resource,
                          int32_t DefaultCommand, const TFillMenu& Fill = {}) {
    platform::TPopupMenu Menu(nullptr);
    LoadMenuResource(&Menu, Resource, false);
    TCommandManager& M = GetCommandManager();
    M.SetMenuImages(&Menu, true);
    M.BindMenu(&Menu);
    M.UpdateMenu(&Menu);
    // Fill runs after binding and updating, so the generated items keep the state and handlers it
    // gives them. It must come before AddMenuLevel, which copies the menu as it stands.
    if (Fill) Fill(*Menu.Items());
    AddMenuLevel(Items, *Menu.Items(), DefaultCommand, 0);
    // Tidies the whole list, including what the caller added earlier. That is how the line after
    // the recent files merges with one at the start of the menu.
    TidySeparators(Items);
}

// The files of a recent list, one item each (Tag its index), then a separator; a click
// hands the file to Choose.
void AddRecentFileItems(std::vector<TDropDownItem>& Items, const std::vector<std::string>& Files,
                        const std::function<void(TDoc& Doc, const std::string& File)>& Choose) {
    for (size_t i = 0; i < Files.size(); ++i) {
        TDropDownItem I;
        I.Caption = RecentFileCaption(Files[i]);
        I.Tag = int32_t(i);
        // The file name is copied into the handler, so a click gives the file that was shown even
        // if the recent list has changed order since. The Tag plays no part in it.
        I.OnClick = [File = Files[i], Choose] {
            if (TDoc* Doc = GetCommandManager().GetCommandDoc()) Choose(*Doc, File);
        };
        Items.push_back(std::move(I));
    }
    if (!Files.empty()) Items.push_back(SeparatorItem());
}

void InsertRecentPicture(TDoc& Doc, const std::string& File) {
    // InsertPictureFile gets its own copy of the name, so whatever it does to the string doesn't
    // reach the one kept by the menu item.
    std::string FileName = File;
    InsertPictureFile(Doc, FileName, pkDetect, ipfInsert);
}

void InsertRecentFile(TDoc& Doc, const std::string& File) {
    InsertFile(Doc, File, 7);
    MainServices().Refresh->UpdateDocCaptions();
}

// The built-in menu of a button's command with the list the command shows in it: the recent
// documents after the marker 1300 of OPEN, the favourites after 1250 of FAVORITES, the
// inserted pictures and files at the top of INSPIC and INSFILE (which shows only once a file
// was inserted).
void AddBuiltInMenu(std::vector<TDropDownItem>& Items, int32_t Command, const char* Resource) {
    // M may be captured by reference in the fill functions below, since AddResourceMenuItems calls
    // them before it returns and doesn't keep them.
    TCommandManager& M = GetCommandManager();
    switch (Command) {
    case cmOpenDocument:
        AddResourceMenuItems(Items, Resource, 0, [&M](platform::TMenuItem& Root) {
            const int At = IndexAfter(Root, RecentDocsMarker);
            // If the marker is missing, IndexAfter gives -1 and the menu is shown without the
            // generated list.
            if (At >= 0) M.InsertRecentDocItems(&Root, At);
        });
        return;
    case cmAddToFavorites:
        AddResourceMenuItems(Items, Resource, 0, [&M](platform::TMenuItem& Root) {
            const int At = IndexAfter(Root, FavoritesMarker);
            if (At < 0) return;
            // The folder as it is now; the main menu's favourites are built again at the
            // next refresh, so that their indexes into the list agree.
            M.CollectFavoriteFiles();
            M.SetStateFlag(TCommandStateFlags::FavoritesStale, true);
            M.InsertFavoritesItems(&Root, At);
        });
        return;
    case cmInsertPicture:
        AddRecentFileItems(Items, TDocDispatcher::InsertedPictures().Items, InsertRecentPicture);
        AddResourceMenuItems(Items, Resource, 0);
        return;
    case cmInsertFile:
        // Returning with no items makes BuildItems show "(Empty)" instead of the resource menu.
        if (TDocDispatcher::InsertedDocs().Items.empty()) return;
        AddRecentFileItems(Items, TDocDispatcher::InsertedDocs().Items, InsertRecentFile);
        AddResourceMenuItems(Items, Resource, 0);
        return;
    default:
        // Send by Email and Invert Capitals mark the button's own command.
        const bool OwnDefault = Command == cmSendDocumentByEmail || Command == cmInvertCapitals;
        AddResourceMenuItems(Items, Resource, OwnDefault ? Command : 0);
        return;
    }
}

// The conversions between the keyboard layouts, read again first.
void AddLayoutItems(std::vector<TDropDownItem>& Items) {
    if (!LayoutManager) return;
    // The layouts are refreshed before their names and the current index are read, so the indexes
    // packed into the Tags fit the list just read.
    LayoutManager->Refresh();
    std::vector<std::string> Names;
    for (const auto& L : LayoutManager->Layouts)
        Names.push_back(L->Name);
    // This replaces Items instead of adding to it. KeyboardLayoutItems fills in captions and Tags
    // but no handlers; those are attached in the loop below.
    Items = KeyboardLayoutItems(Names, LayoutManager->Current);
    for (TDropDownItem& I : Items) {
        if (I.Separator) continue;
        const int32_t Tag = I.Tag;
        // Undoes the packing of the Tag: 258 / 256 gives the source layout 1, and 258 % 256 the
        // target layout 2.
        I.OnClick = [Tag] {
            TLayoutChoice Choice;
            Choice.How = 2;
            Choice.FromLayout = Tag / 256;
            Choice.ToLayout = Tag % 256;
            GetCommandManager().ExecuteWithParam(cmConvertKeyboardLayout, &Choice);
        };
    }
}

// The language history, most recent first, then the items of the built-in menu "LNGHIST";
// nothing while the history is empty. Default Language (12445) makes the chosen language the
// document's default, Language (12440) gives it to the selection; either way it goes to the
// front of the history.
void AddLanguageItems(std::vector<TDropDownItem>& Items, int32_t Command) {
    TLangManager& Langs = GetLangManager();
    if (Langs.History.empty()) return;
    for (uint32_t Lang : Langs.History) {
        TDropDownItem I;
        I.Caption = Langs.GetLanguageName(int32_t(Lang));
        // The Tag holds the language negated, so 1033 is stored as -1033, while the command items
        // carry positive numbers. The click uses the captured Lang and not the Tag.
        I.Tag = -int32_t(Lang);
        // Drawn as the language boxes draw a language: the spellchecker mark when one covers
        // it, then the name; measured as a text item, whose room left of the text holds the
        // mark.
        I.Draw = [Lang](platform::TCanvas& C, const TRect& R, bool Highlighted) {
            platform::TDeviceContext* DC = C.Handle();
            if (!DC) return;
            DC->SetBrush(Highlighted ? platform::clHighlight : platform::clWindow);
            DC->SetTextColor(Highlighted ? platform::clHighlightText : platform::clWindowText);
            GetLangManager().DrawItem(int32_t(Lang), *DC, false, R);
        };
        I.OnClick = [Command, Lang] {
            // The document is looked up at the click and not when the menu is built. If there is
            // none, the history isn't touched either.
            TDoc* Doc = GetCommandManager().GetCommandDoc();
            if (!Doc) return;
            if (Command == cmDefaultLanguage) {
                Doc->PerformOperation(opChangeDefaultLanguage, TOpArgs{int32_t(Lang)});
            } else {
                SetSelectionLanguage(*Doc, int32_t(Lang));
            }
            // The history and the interface are brought up to date after the document has its new
            // language, so the refresh shows the new state.
            GetLangManager().AddToHistory(Lang);
            MainServices().Refresh->RequestUpdateUI();
        };
        Items.push_back(std::move(I));
    }
    AddResourceMenuItems(Items, "LNGHIST", 0);
}

} // namespace toolbar_drop_downs

using namespace toolbar_drop_downs;

// ---- The menu window ----

class TDropDownMenuForm::TView : public platform::TCustomControl {
public:
    explicit TView(TDropDownMenuForm& Form) : platform::TCustomControl(&Form), F(Form) {}
    void Paint() override {
        platform::TCanvas& C = Canvas();
        C.Brush().Style = platform::bsSolid;
        C.Brush().Color = platform::clWindow;
        C.FillRect(ClientRect());
        C.Brush().Color = platform::clBtnShadow;
        C.FrameRect(ClientRect());
        // ItemRect shifts the items one pixel in, so painting them doesn't cover the frame drawn
        // just before.
        for (size_t i = 0; i < F.FItems.size(); ++i)
            PaintItem(C, F.FItems[i], F.ItemRect(int(i)), int(i) == F.FHighlighted, F.Images);
    }
    void MouseMove(platform::TShiftState Shift, int X, int Y) override {
        platform::TCustomControl::MouseMove(Shift, X, Y);
        F.PointerAt(X, Y, false);
    }
    void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                 int Y) override {
        platform::TCustomControl::MouseUp(Button, Shift, X, Y);
        // The choice is made when the left button is released, not when it is pressed. This lets
        // one movement press the toolbar button, drag into the menu and release on an item;
        // PointerFromButton ends in the same PointerAt.
        if (Button == platform::mbLeft) F.PointerAt(X, Y, true);
    }

private:
    static void PaintItem(platform::TCanvas& C, const TDropDownItem& I, const TRect& R,
                          bool Highlighted, const platform::TImageList* Images) {
        if (I.Separator) {
            const int Y = (R.Top + R.Bottom) / 2;
            C.Pen().Color = platform::clBtnShadow;
            C.MoveTo(R.Left + 2, Y);
            C.LineTo(R.Right - 2, Y);
            return;
        }
        C.Brush().Style = platform::bsSolid;
        // Items with their own Draw get the plain background and are told about the highlight, so
        // they must show it themselves.
        C.Brush().Color = Highlighted && !I.Draw ? platform::clHighlight : platform::clWindow;
        C.FillRect(R);
        if (I.Draw) {
            I.Draw(C, R, Highlighted);
            return;
        }
        C.Brush().Style = platform::bsClear;
        // The canvas is shared by all the items, so the style is set for each and put back to
        // normal at the end.
        C.Font().SetStyle(I.Default ? platform::TFontStyles{platform::fsBold}
                                    : platform::TFontStyles{});
        C.Font().SetColor(!I.Enabled    ? platform::clGrayText
                          : Highlighted ? platform::clHighlightText
                                        : platform::clWindowText);
        const TDropDownItemTexts T = DropDownItemTexts(I.Caption);
        const WideString Text = platform::TStrings::ToWide(T.Text);
        const WideString Keys = platform::TStrings::ToWide(T.Keys);
        const int TextY = R.Top + (R.Height() - C.TextHeight(Text)) / 2;
        // The check mark and the picture share the space left of the text; a checked item shows
        // the mark and not its picture.
        if (I.Checked)
            C.TextOut(R.Left + 6, TextY, u"\u2713");
        else if (Images && I.ImageIndex >= 0)
            Images->Draw(C, R.Left + 3, R.Top + (R.Height() - 16) / 2, I.ImageIndex, I.Enabled);
        // The text starts 22 pixels in, behind the mark or picture. The key names end 10 pixels
        // before the right edge, and since the items of a column share its width, they line up.
        C.TextOut(R.Left + 22, TextY, Text);
        if (!Keys.empty()) C.TextOut(R.Right - 10 - C.TextWidth(Keys), TextY, Keys);
        C.Font().SetStyle({});
    }
    TDropDownMenuForm& F;
};

TDropDownMenuForm::TDropDownMenuForm() : platform::TForm(nullptr) {
    SetBorderStyle(platform::bsNone);
    SetFormStyle(platform::fsStayOnTop);
    // Key preview lets the form see the keys before the control that has the focus, so the arrows,
    // Enter and Escape reach KeyPressed.
    SetKeyPreview(true);
    FView = new TView(*this);
    FView->SetParent(this);
    FView->SetAlign(platform::alClient);
    // The menu goes away as soon as another window becomes active, for instance when the user
    // clicks elsewhere.
    OnDeactivate = [this](platform::TObject*) { Hide(); };
    OnKeyDown = [this](platform::TObject*, uint16_t& Key, platform::TShiftState) {
        KeyPressed(Key);
    };
}

// Takes over the list, measures what has no size yet and fits the window to the result. It must
// run before the window is placed, because Open reads the width and height it sets.
void TDropDownMenuForm::SetItems(std::vector<TDropDownItem> NewItems) {
    FItems = std::move(NewItems);
    platform::TCanvas& C = Canvas();
    for (TDropDownItem& I : FItems) {
        if (I.Draw && I.Width > 0 && I.Height > 0) continue;
        if (I.Separator) {
            I.Height = SeparatorHeight;
            I.Width = std::max(I.Width, 20);
            continue;
        }
        const TDropDownItemTexts T = DropDownItemTexts(I.Caption);
        const TSize S = C.TextExtent(platform::TStrings::ToWide(T.Text));
        const int KeysWidth =
            T.Keys.empty() ? 0 : C.TextWidth(platform::TStrings::ToWide(T.Keys)) + 20;
        // Of the 40 added pixels 22 lie left of the text. A text of 60 with key names of 40 gives
        // 60 + 40 + 60 = 160: the text runs from 22 to 82 and the keys from 110 to 150. A width
        // other than 0 is kept.
        if (I.Width == 0) I.Width = S.cx + 40 + KeysWidth;
        if (I.Height == 0) I.Height = std::max(TextItemMinHeight, S.cy + 5);
    }
    FLayout = LayoutDropDownItems(FItems);
    // The old highlight was an index into the previous list, so it is dropped.
    FHighlighted = -1;
    // The 2 extra pixels are the frame, one on each side. The minimum keeps the window visible for
    // an empty list.
    SetClientSize(std::max(FLayout.Width, 20) + 2, std::max(FLayout.Height, 10) + 2);
    FView->Invalidate();
}

// Right and bottom edges don't count as inside, so a point on the border of two items belongs to
// one of them. On the frame, or in the empty space below a shorter column, the result is -1.
int TDropDownMenuForm::ItemAt(int X, int Y) const {
    for (size_t i = 0; i < FLayout.Items.size(); ++i) {
        const TRect R = ItemRect(int(i));
        if (X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom) return int(i);
    }
    return -1;
}

TRect TDropDownMenuForm::ItemRect(int Index) const {
    if (Index < 0 || Index >= int(FLayout.Items.size())) return {};
    const TRect R = FLayout.Items[size_t(Index)];
    // One pixel of frame around the items.
    return TRect{R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1};
}

// Accepts any index, including the -1 of ItemAt or of no highlight, so callers needn't check the
// range first.
bool TDropDownMenuForm::Choosable(int Index) const {
    return Index >= 0 && Index < int(FItems.size()) && FItems[size_t(Index)].Enabled &&
           !FItems[size_t(Index)].Separator;
}

// A separator, a disabled item or no item at all leaves the window open. An enabled item without a
// handler just closes it.
void TDropDownMenuForm::Choose(int Index) {
    if (!Choosable(Index)) return;
    // The handler may open another menu: it gets a copy and the window is hidden first.
    const std::function<void()> Click = FItems[size_t(Index)].OnClick;
    Hide();
    if (Click) Click();
}

void TDropDownMenuForm::PointerAt(int X, int Y, bool Released) {
    const int I = ItemAt(X, Y);
    if (Released)
        Choose(I);
    else
        SetHighlighted(Choosable(I) ? I : -1);
}

void TDropDownMenuForm::SetHighlighted(int Index) {
    // Pointer moves arrive far more often than the item changes; leaving here avoids repainting
    // the window for each of them.
    if (Index == FHighlighted) return;
    FHighlighted = Index;
    FView->Invalidate();
}

void TDropDownMenuForm::KeyPressed(uint16_t& Key) {
    const int N = int(FItems.size());
    int Step = 0;
    switch (Key) {
    case platform::VK_ESCAPE:
        Hide();
        break;
    case platform::VK_RETURN:
        Choose(FHighlighted);
        break;
    case platform::VK_DOWN:
    case platform::VK_RIGHT:
        Step = 1;
        break;
    case platform::VK_UP:
    case platform::VK_LEFT:
        Step = -1;
        break;
    default:
        return;
    }
    // Setting Key to 0 marks it as used so it isn't processed further. Other keys left through the
    // default case and keep their value.
    Key = 0;
    if (Step == 0 || N == 0) return;
    int I = FHighlighted;
    // Steps over separators and disabled items and wraps at both ends: of 5 items, down from 4
    // gives 0 and up from 0 gives 4. With no highlight, -1 plus one step down gives item 0.
    // Counting to N ends the search when nothing can be chosen. Left and right move through the
    // list as up and down do, not across columns.
    for (int k = 0; k < N; ++k) {
        I = (I + Step + N) % N;
        if (Choosable(I)) break;
    }
    SetHighlighted(I);
}

// ---- TToolbarDropDowns ----

TToolbarDropDowns::TToolbarDropDowns() = default;
TToolbarDropDowns::~TToolbarDropDowns() = default;

// FSource is asked first, and when it returns true its list is used as it is, even if empty. The
// two rooms are passed on to it and aren't used by the builders here.
std::vector<TDropDownItem> TToolbarDropDowns::BuildItems(int32_t Command, int RoomBelow,
                                                         int RoomAbove) {
    DropDownCommand = Command;
    std::vector<TDropDownItem> Items;
    if (FSource && FSource->BuildItems(Command, Items, RoomBelow, RoomAbove)) return Items;
    if (Command == cmUnderline)
        AddUnderlineItems(Items);
    else if (Command == cmPaste)
        AddPasteItems(Items);
    else if (Command == cmConvertBetweenKeyboardLayouts)
        AddLayoutItems(Items);
    else if (Command == cmLanguage || Command == cmDefaultLanguage)
        AddLanguageItems(Items, Command);
    else if (Command == cmInsertCurrentDate || Command == cmInsertCurrentTime)
        AddDateTimeItems(Items, Command);
    else
        for (const TResourceMenu& R : ResourceMenus)
            if (R.Command == Command) AddBuiltInMenu(Items, Command, R.Resource);
    // A disabled placeholder, so that a button with nothing to offer still opens a visible menu in
    // which nothing can be chosen.
    if (Items.empty()) {
        TDropDownItem Empty;
        Empty.Caption = "(Empty)";
        Empty.Enabled = false;
        Items.push_back(std::move(Empty));
    }
    return Items;
}

void TToolbarDropDowns::Open(int32_t Command, const TRect& Button) {
    PlayEvent(DropDownSound);
    // Set here as well as in BuildItems, because the colour commands return before BuildItems is
    // reached.
    DropDownCommand = Command;
    if (Command == cmToolHighlight || Command == cmToolFontColor || Command == cmUnderlineColor) {
        if (FSource) FSource->ShowColorPalette(Command, Button);
        return;
    }
    TRect Work;
    GetWorkArea(Work);
    // The rooms are measured from the button's edges to those of the work area: below it for a
    // menu that drops down, above it for one that opens upwards.
    std::vector<TDropDownItem> Items =
        BuildItems(Command, Work.Bottom - Button.Bottom, Button.Top - Work.Top);
    if (!FWindow) FWindow = std::make_unique<TDropDownMenuForm>();
    FWindow->Images = GetToolbarManager().GetButtonImages().Images();
    FWindow->SetItems(std::move(Items));
    const int W = FWindow->Width(), H = FWindow->Height();
    // Moves the menu left when it would cross the right edge: in an area from 0 to 1920, a menu
    // 300 wide for a button at 1800 starts at 1620. The outer max comes last, so a menu wider than
    // the area keeps its left edge visible.
    const int Left = std::max(Work.Left, std::min(Button.Left, Work.Right - W));
    // The menu opens upwards only if it doesn't fit below the button and does fit above it. If it
    // fits on neither side, it opens below.
    const int Top = Button.Bottom + H > Work.Bottom && Button.Top - H >= Work.Top ? Button.Top - H
                                                                                  : Button.Bottom;
    FWindow->SetBounds(Left, Top, W, H);
    FWindow->Show();
}

void TToolbarDropDowns::Close() {
    if (FWindow && FWindow->Visible()) FWindow->Hide();
}

// Handles a pointer that was pressed on the toolbar button and is reported by it, in screen
// coordinates. The menu window gets both moves and the release, converted to its view's
// coordinates; an open colour palette is told only of the release.
void TToolbarDropDowns::PointerFromButton(TPoint ScreenPoint, bool Released) {
    if (FWindow && FWindow->Visible()) {
        const TPoint P = FWindow->View()->ScreenToClient(ScreenPoint);
        FWindow->PointerAt(P.X, P.Y, Released);
    } else if (Released && FSource && FSource->ColorPaletteOpen()) {
        FSource->ColorPaletteReleasedAt(ScreenPoint);
    }
}

// An open colour palette counts too, although it belongs to FSource and not to FWindow.
bool TToolbarDropDowns::IsOpen() const {
    return (FWindow && FWindow->Visible()) || (FSource && FSource->ColorPaletteOpen());
}

} // namespace mv
