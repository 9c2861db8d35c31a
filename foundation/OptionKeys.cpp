/*
 * Builds one constant table that describes the stored program options: where each is kept, its
 * type, its limits and default, and which member of TOptions holds it. Small builder functions
 * make the rows, and wrapper functions then add special handling, flags or screen-dependent limits
 * to a finished row. Table creates the rows on first use and keeps them, OptionKeys exposes them
 * in table order, and FindOptionKey searches them by sub-key and name. A row can name a limit or
 * default by kind instead of by number or text; DynValue and DynString turn such a kind into a
 * value from the environment the caller passes, so the table itself depends on no screen, user or
 * date.
 */
#include "foundation/OptionKeys.h"

#include <climits>

namespace mv {

namespace {

using FieldFn = TFieldRef (*)(TOptions&);
// Makes a lambda that returns the address of one member, so a row can be built before there is a
// TOptions object and can serve any number of them. Member access binds tighter than &, so
// FLD(Internal.TOC.Levels) yields &o.Internal.TOC.Levels. The lambda must capture nothing, because
// otherwise it would not convert to the plain function pointer FieldFn. The member's type has to
// be one whose address converts to TFieldRef, or the row does not compile.
#define FLD(expr) [](TOptions& o) -> TFieldRef { return &o.expr; }

// With kMax this spans the whole int32_t range, so a row using both excludes no number. It suits
// colours, masks and screen positions, where a negative number may be valid.
constexpr int32_t kMin = INT_MIN;
// Also used alone as an open upper end: 0 to kMax accepts any non-negative number. BookletSize has
// it as its default too, so that row starts out at its own upper limit.
constexpr int32_t kMax = INT_MAX;

// Stores the truth value as a number with limits 0 and 1, so a Bool row carries the same Min, Max
// and Def as an Int row. For example, a default of true gives Def 1. There is no flags parameter;
// a Bool row that needs flags is wrapped in Fl, as CipherStrength is. Passing nullptr for f marks
// a value with no member of its own in TOptions, and the table pairs each such row with a special
// kind.
TOptionKey B(const char* sub, const char* name, bool def, FieldFn f) {
    // The braces fill sub-key, name and type by position, so the order of these members in
    // TOptionKey matters here and in the other builders. Whatever a builder does not assign
    // afterwards keeps the default that TOptionKey gives it.
    TOptionKey k{sub, name, TOptType::Bool};
    k.Min = 0;
    k.Max = 1;
    k.Def = def ? 1 : 0;
    k.Field = f;
    return k;
}
// Stores the limits and the default as given, without comparing them. Rows rely on this in two
// ways: some pass OptionNotSet as the default beside a range starting at 0, and others pass 0 as a
// filler for a limit or default that Dyn or DynDef then supplies by kind. In such a row the 0 is
// not the real bound.
TOptionKey I(const char* sub, const char* name, int32_t min, int32_t max, int32_t def, FieldFn f) {
    TOptionKey k{sub, name, TOptType::Int};
    k.Min = min;
    k.Max = max;
    k.Def = def;
    k.Field = f;
    return k;
}
// Text rows have no limits, just a default text and optional flags. Flags are bits and may be
// joined, as in ofUserDataFolder | ofPortable. An empty default may be a filler when DynDef
// follows: UsrName passes "" and takes TDyn::UserName.
TOptionKey S(const char* sub, const char* name, const char* def, FieldFn f, uint16_t flags = 0) {
    TOptionKey k{sub, name, TOptType::Str};
    k.DefStr = def;
    k.Field = f;
    k.Flags = flags;
    return k;
}
// Differs from S in the type tag and in having no default for flags, so each long-text row has to
// state its flags, with 0 for none, as AddrFont does.
TOptionKey L(const char* sub, const char* name, const char* def, FieldFn f, uint16_t flags) {
    TOptionKey k{sub, name, TOptType::Long};
    k.DefStr = def;
    k.Field = f;
    k.Flags = flags;
    return k;
}
// Binary rows carry neither limits nor a default; the sub-key, the name and the member are all
// they state.
TOptionKey X(const char* sub, const char* name, FieldFn f) {
    TOptionKey k{sub, name, TOptType::Bin};
    k.Field = f;
    return k;
}
// For settings that do not fit one plain value, such as the recent-file lists or the hot-key
// tables. The row has no member, limits or default; the special kind is what tells such rows
// apart, since several of them leave both sub-key and name empty. It differs from Sp, which keeps
// the type and contents of an ordinary row.
TOptionKey SP(const char* sub, const char* name, TOptSpecial special) {
    TOptionKey k{sub, name, TOptType::Special};
    k.Special = special;
    return k;
}
// A plain row whose value the holder works out (or checks) itself.
TOptionKey Sp(TOptionKey k, TOptSpecial special) {
    // The row came in by value, so this changes a copy and leaves type, limits, default and member
    // as the inner builder set them. Several rows may carry the same kind: the three InsSymbol
    // rows do, as do both rows of DocsToReload.
    k.Special = special;
    return k;
}
// Sets all three kinds at once, and TDyn::None means that the fixed number beside it counts.
// DocBarWidth shows the mix: its lower limit stays the fixed 60, its upper limit is W_3 and its
// default is DocBarWidth. On a screen 1920 wide these resolve to 60, 640 and 170.
TOptionKey Dyn(TOptionKey k, TDyn min, TDyn max, TDyn def) {
    k.DynMin = min;
    k.DynMax = max;
    k.DynDef = def;
    return k;
}
// Adds bits to those already in the row instead of replacing them, so flags given to S or L
// survive the wrapping.
TOptionKey Fl(TOptionKey k, uint16_t flags) {
    k.Flags |= flags;
    return k;
}
// Replaces just the default by a kind. It sets the kinds of both limits to None, so wrapping a row
// that already went through Dyn would discard its dynamic limits; a row needing both has to use
// Dyn alone.
TOptionKey DynDef(TOptionKey k, TDyn def) {
    return Dyn(k, TDyn::None, TDyn::None, def);
}

// Sub-key names as they are compared by FindOptionKey, character by character and with case. A
// nested sub-key is written as a path with one backslash, doubled in the source by C++ escaping.
// Rows at the root use an empty string instead of a constant. Changing one of these texts changes
// where all of its rows are looked for.
const char* const IN = "Internal";
const char* const TOC = "Internal\\TOC";
const char* const ENV = "Internal\\Envelopes";
const char* const MNU = "Internal\\Menus";
const char* const MWN = "Internal\\MainWnd";
const char* const DDT = "DefDocTemplates";
const char* const FRP = "Internal\\FindReplace";
const char* const NDP = "NewDocParams";
const char* const PRV = "Preview";
const char* const GEN = "General";
const char* const VIE = "View";
const char* const EDT = "Edit";
const char* const LSV = "LoadSave";
const char* const PRN = "Print";
const char* const PGN = "PageNum";
const char* const CLS = "ColorScheme";
const char* const SPC = "Spellcheck";
const char* const ACR = "Autocorrect";
const char* const WEB = "SaveAsWeb";
const char* const CLB = "ClipLib";
const char* const OVW = "OverusedWords";

// The rows are made during the first call and live until the program ends, which is what lets the
// functions below hand out pointers into them. Building inside a function also avoids depending on
// the order in which global objects of different source files are initialised.
const std::vector<TOptionKey>& Table() {
    // The wrappers work from the inside out: in Sp(DynDef(I(...), TDyn::Version),
    // TOptSpecial::LastRunVer) the Int row is made first, then its default becomes a kind, then
    // the special kind is added. Row order is visible to callers that walk the table and decides
    // which of several equally named rows a search finds, so a new row should go beside the others
    // of its sub-key and use a name not yet taken there.
    static const std::vector<TOptionKey> keys = {
        // ---- Internal
        Sp(I(IN, "RunCount", 0, kMax, 0, FLD(Internal.RunCount)), TOptSpecial::RunCount),
        Sp(DynDef(I(IN, "LastRunVer", kMin, kMax, 0, FLD(Internal.LastRunVer)), TDyn::Version),
           TOptSpecial::LastRunVer),
        I(IN, "StyleListViewKind", 0, 1, 0, FLD(Internal.StyleListViewKind)),
        I(IN, "StyleManViewKind", 0, 1, 1, FLD(Internal.StyleManViewKind)),
        I(IN, "SectMan_PropCategories", 0, 255, 255, FLD(Internal.SectMan_PropCategories)),
        I(IN, "OpenDocDlgFilter", 1, 9, 8, FLD(Internal.OpenDocDlgFilter)),
        I(IN, "OpenPictDlgFilter", 1, 12, 11, FLD(Internal.OpenPictDlgFilter)),
        I(IN, "SavePictDlgFilter", 1, 7, 1, FLD(Internal.SavePictDlgFilter)),
        Sp(DynDef(S(IN, "InitDir", "", FLD(Internal.InitDir), ofPortable), TDyn::CurrentFolder),
           TOptSpecial::InitDir),
        B(IN, "AdviseAtStartUp", true, FLD(Internal.AdviseAtStartUp)),
        I(IN, "SavePict_Index", 1, 999, 1, FLD(Internal.SavePict_Index)),
        I(IN, "SavePict_Digits", 1, 10, 3, FLD(Internal.SavePict_Digits)),
        S(IN, "SavePict_Template", "Picture%s.%s", FLD(Internal.SavePict_Template)),
        I(IN, "SavePict_Web_Index", 1, 99999, 1, FLD(Internal.SavePict_Web_Index)),
        Sp(S(IN, "InsSymbol_Font", "Symbol", FLD(Internal.InsSymbol.InsSymbol_Font)),
           TOptSpecial::InsSymbol),
        Sp(I(IN, "InsSymbol_Symbol", 32, 65535, 32, FLD(Internal.InsSymbol.InsSymbol_Symbol)),
           TOptSpecial::InsSymbol),
        Sp(B(IN, "InsSymbol_Hex", false, FLD(Internal.InsSymbol.InsSymbol_Hex)),
           TOptSpecial::InsSymbol),
        B(IN, "InsHLink_RelPaths", true, FLD(Internal.InsHLink_RelPaths)),
        I(IN, "BkmkSort", 0, 1, 1, FLD(Internal.BkmkSort)),
        I(IN, "LastFntScaleFactor", 1, 1000, 200, FLD(Internal.LastFntScaleFactor)),
        DynDef(I(IN, "PasteSpec_Fmt", kMin, kMax, 0, FLD(Internal.PasteSpec_Fmt)), TDyn::RtfFormat),
        B(IN, "ApplyTemplatePreview", true, FLD(Internal.ApplyTemplatePreview)),
        S(IN, "LastUsedDocTemplate", "", FLD(Internal.LastUsedDocTemplate)),
        S(IN, "ImportStyles_LastUsedFile", "", FLD(Internal.ImportStyles_LastUsedFile)),
        I(IN, "HiliteCol", kMin, kMax, 65535, FLD(Internal.HiliteCol)),
        I(IN, "FontCol", kMin, kMax, 16711680, FLD(Internal.FontCol)),
        DynDef(I(IN, "LastChkForUpd", 0, kMax, 0, FLD(Internal.LastChkForUpd)), TDyn::Today),
        B(IN, "ChkForUpdts", true, FLD(Internal.ChkForUpdts)),
        S(IN, "WebHost", "https://www.mervolin.org/", FLD(Internal.WebHost)),
        S(IN, "UpdateKey", DefaultUpdateKey, FLD(Internal.UpdateKey)),
        DynDef(I(IN, "hlpwnd_x1", kMin, kMax, 0, FLD(Internal.hlpwnd_x1)), TDyn::W_10),
        DynDef(I(IN, "hlpwnd_y1", kMin, kMax, 0, FLD(Internal.hlpwnd_y1)), TDyn::H_18),
        DynDef(I(IN, "hlpwnd_x2", kMin, kMax, 0, FLD(Internal.hlpwnd_x2)), TDyn::W9_10),
        DynDef(I(IN, "hlpwnd_y2", kMin, kMax, 0, FLD(Internal.hlpwnd_y2)), TDyn::H17_18),
        Sp(B(IN, "hlpwnd_max", true, nullptr), TOptSpecial::HelpMax),
        I(IN, "OpenDlgPreview", 0, 3, 1, FLD(Internal.OpenDlgPreview)),
        I(IN, "TemplateDlgPreview", 0, 3, 2, FLD(Internal.TemplateDlgPreview)),
        Sp(Dyn(I(IN, "OpenDlgSize_", 0, 0, 0, FLD(Internal.OpenDlgSize)), TDyn::None,
               TDyn::OpenDlgSizeMax, TDyn::OpenDlgSizeDef),
           TOptSpecial::OpenDlgSize),
        S(IN, "FavFolder", "Favorites", FLD(Internal.FavFolder), ofUserDataFolder),
        S(IN, "LastFavSubfolder", "", FLD(Internal.LastFavSubfolder)),
        S(IN, "SaveSelAs_DefDocFmt", "", FLD(Internal.SaveSelAs_DefDocFmt)),
        I(IN, "DefBulList", 0, kMax, 0, FLD(Internal.DefBulList)),
        I(IN, "DefNumList", 0, kMax, 0, FLD(Internal.DefNumList)),
        I(IN, "DefOutlList", 0, kMax, 0, FLD(Internal.DefOutlList)),
        B(IN, "LstGal_Modified", false, FLD(Internal.LstGal_Modified)),
        I(IN, "ApplyListDestination", 0, 1, 0, FLD(Internal.ApplyListDestination)),
        S(IN, "LastBulPic", "", FLD(Internal.LastBulPic), ofPortable),
        B(IN, "FmtPal_ShowDesc", false, FLD(Internal.FmtPal_ShowDesc)),
        B(IN, "StlPal_ShowDesc", true, FLD(Internal.StlPal_ShowDesc)),
        Sp(B(IN, "NoteKind", false, nullptr), TOptSpecial::NoteKind),
        S(IN, "Ftn_CustomMarkFont", "Wingdings", FLD(Internal.Ftn_CustomMarkFont)),
        I(IN, "Ftn_CustMarkSymb", 32, 65535, 61569, FLD(Internal.Ftn_CustMarkSymb)),
        I(IN, "Ftn_CustomMarkLang", kMin, kMax, 0, FLD(Internal.Ftn_CustomMarkLang)),
        Sp(S(IN, "OptMsgs", "", nullptr), TOptSpecial::OptMsgs),
        Sp(I(IN, "FloatTlbrPos1", 0, 0, OptionNotSet, FLD(Internal.FloatTlbrPos1)),
           TOptSpecial::FloatTlbrPos),
        B(IN, "SideBySide_SyncScroll", true, FLD(Internal.SideBySide_SyncScroll)),
        B(IN, "SideBySide_Orientation", true, FLD(Internal.SideBySide_Orientation)),
        I(IN, "SideBySide_Zoom", 10, 500, 100, FLD(Internal.SideBySide_Zoom)),
        I(IN, "SideBySide_ZoomKind", 0, 4, 2, FLD(Internal.SideBySide_ZoomKind)),
        I(IN, "OpenDlg_ViewMode", 28713, 28718, 28715, FLD(Internal.OpenDlg_ViewMode)),
        I(IN, "OpenDlgWithPreview_ViewMode", 28713, 28718, 28715,
          FLD(Internal.OpenDlgWithPreview_ViewMode)),
        I(IN, "OpenPicDlg_ViewMode", 28713, 28718, 28715, FLD(Internal.OpenPicDlg_ViewMode)),
        // ---- Internal\TOC
        B(TOC, "PageNum", true, FLD(Internal.TOC.ShowPageNumbers)),
        B(TOC, "RightAlign", true, FLD(Internal.TOC.RightAlignPageNumbers)),
        I(TOC, "TabLeader", -1, 3, 1, FLD(Internal.TOC.TabLeader)),
        I(TOC, "Levels", 1, 9, 3, FLD(Internal.TOC.Levels)),
        B(TOC, "ShowTitle", true, FLD(Internal.TOC.ShowTitle)),
        S(TOC, "Title", "Table Of Contents", FLD(Internal.TOC.Title)),
        S(TOC, "Template", "", FLD(Internal.TOC.Template)),
        // ---- Internal\Envelopes
        S(ENV, "AddrBookFldr", "Address Books", FLD(Internal.Envelopes.AddrBookFldr),
          ofUserDataFolder | ofPortable),
        S(ENV, "LastAddrBook", "", FLD(Internal.Envelopes.LastAddrBook), ofPortable),
        S(ENV, "LastAddr", "", FLD(Internal.Envelopes.LastAddr)),
        S(ENV, "CSVNames", "", FLD(Internal.Envelopes.CSVNames), ofLineBreaks),
        S(ENV, "CSVTemplate", "", FLD(Internal.Envelopes.CSVTemplate)),
        B(ENV, "OmitRetAddr", false, FLD(Internal.Envelopes.OmitRetAddr)),
        S(ENV, "RetAddr", "", FLD(Internal.Envelopes.RetAddr)),
        I(ENV, "Width", 1440, 31680, 9360, FLD(Internal.Envelopes.Width)),
        I(ENV, "Height", 1440, 31680, 5220, FLD(Internal.Envelopes.Height)),
        I(ENV, "DA_Left", 0, 8000, 4000, FLD(Internal.Envelopes.DA_Left)),
        I(ENV, "DA_Top", 4000, 8000, 5000, FLD(Internal.Envelopes.DA_Top)),
        I(ENV, "RA_Left", 0, 8000, 1000, FLD(Internal.Envelopes.RA_Left)),
        I(ENV, "RA_Top", 0, 2000, 1000, FLD(Internal.Envelopes.RA_Top)),
        I(ENV, "FeedMethod", 0, 5, 5, FLD(Internal.Envelopes.FeedMethod)),
        B(ENV, "FeedFace", false, FLD(Internal.Envelopes.FeedFace)),
        L(ENV, "AddrFont", "", FLD(Internal.Envelopes.AddrFont), 0),
        // ---- Internal\Menus
        B(MNU, "ShowHotKeys", true, FLD(Internal.ShowHotKeys)),
        X(MNU, "MainMenu", FLD(Internal.MainMenu)),
        // ---- Internal\MainWnd
        I(MWN, "State", 0, 2, 2, FLD(Internal.MainWnd.State)),
        DynDef(I(MWN, "x", kMin, kMax, 0, FLD(Internal.MainWnd.x)), TDyn::W_6),
        DynDef(I(MWN, "y", kMin, kMax, 0, FLD(Internal.MainWnd.y)), TDyn::H_6),
        Dyn(I(MWN, "cx", 370, 0, 0, FLD(Internal.MainWnd.cx)), TDyn::None, TDyn::W, TDyn::W4_6),
        Dyn(I(MWN, "cy", 370, 0, 0, FLD(Internal.MainWnd.cy)), TDyn::None, TDyn::H, TDyn::H4_6),
        // ---- DefDocTemplates
        S(DDT, "DefDocFmt", "", FLD(General.DefDocTemplates.DefDocFmt)),
        S(DDT, "Template_RTF", "Normal.rtf", FLD(General.DefDocTemplates.Template_RTF)),
        S(DDT, "Template_DOC", "Normal.rtf", FLD(General.DefDocTemplates.Template_DOC)),
        S(DDT, "Template_DOCX", "Normal.rtf", FLD(General.DefDocTemplates.Template_DOCX)),
        S(DDT, "Template_COD", "Normal.rtf", FLD(General.DefDocTemplates.Template_COD)),
        S(DDT, "Template_TXT", "Plain.rtf", FLD(General.DefDocTemplates.Template_TXT)),
        // ---- the six recent-file lists, each its own sub-key
        SP("", "", TOptSpecial::FileLists),
        // ---- Internal\FindReplace
        I(FRP, "x", 0, kMax, OptionNotSet, FLD(Internal.FindReplace.x)),
        I(FRP, "y", 0, kMax, OptionNotSet, FLD(Internal.FindReplace.y)),
        I(FRP, "Size", 0, 1, 0, FLD(Internal.FindReplace.Size)),
        Sp(I(FRP, "StringsToFindW", 0, 30, 0, nullptr), TOptSpecial::FindHistory),
        Sp(I(FRP, "StringsToReplaceW", 0, 30, 0, nullptr), TOptSpecial::ReplaceHistory),
        I(FRP, "FindTextFlags", 0, 255, 0, FLD(Internal.FindReplace.FindTextFlags)),
        // ---- NewDocParams
        B(NDP, "Maximize", true, FLD(NewDoc.Maximize)),
        I(NDP, "ViewMode", 0, 1, 0, FLD(NewDoc.ViewMode)),
        // ---- Preview
        I(PRV, "ZoomFactor", 10, 500, 100, FLD(Preview.ZoomFactor)),
        I(PRV, "ZoomKind", 0, 4, 4, FLD(Preview.ZoomKind)),
        B(PRV, "Ruler", true, FLD(Preview.Flags.Ruler)),
        B(PRV, "VerRuler", true, FLD(Preview.Flags.VerRuler)),
        I(PRV, "ScrollBars", 0, 3, 2, FLD(Preview.Flags.ScrollBars)),
        B(PRV, "StatusBar", true, FLD(Preview.Flags.StatusBar)),
        I(PRV, "MouseMode", 0, 6, 3, FLD(Preview.Flags.MouseMode)),
        // ---- General
        B(GEN, "NewDocAtStartUp", true, FLD(General.NewDocAtStartUp)),
        B(GEN, "NewDocsContNum", true, FLD(General.NewDocsContNum)),
        B(GEN, "AlwaysShowTemplWnd", false, FLD(General.AlwaysShowTemplWnd)),
        B(GEN, "FullPaths", false, FLD(General.FullPaths)),
        I(GEN, "NewDoc_Index", 1, 99, 1, FLD(NewDoc.NewDoc_Index)),
        I(GEN, "DocsToKeep", 0, 30, 10, FLD(General.DocsToKeep)),
        DynDef(I(GEN, "Measurements", 0, 4, 0, FLD(General.Measurements)), TDyn::MetricUnits),
        B(GEN, "FavFonts", false, FLD(General.FavFonts)),
        Sp(S(GEN, "FontSizes", "", nullptr), TOptSpecial::FontSizes),
        B(GEN, "UpdFlds", true, FLD(General.UpdFlds)),
        DynDef(S(GEN, "UsrName", "", FLD(General.UsrName)), TDyn::UserName),
        // ---- View
        B(VIE, "PicPlchld", false, FLD(View.PicPlchld)),
        I(VIE, "SpecSymbTypesEx", 0, 255, 255, FLD(View.SpecSymbTypesEx)),
        I(VIE, "FldShading", 0, 2, 2, FLD(View.FldShading)),
        B(VIE, "DocBar", true, FLD(View.DocBar)),
        I(VIE, "DocBarAlign", 1, 4, 2, FLD(View.DocBarAlign)),
        Dyn(I(VIE, "DocBarWidth", 60, 0, 0, FLD(View.DocBarWidth)), TDyn::None, TDyn::W_3,
            TDyn::DocBarWidth),
        B(VIE, "FlatDocBar", true, FLD(View.FlatDocBar)),
        B(VIE, "DocBarFileExts", false, FLD(View.DocBarFileExts)),
        I(VIE, "DocBarRows", 1, 5, 1, FLD(View.DocBarRows)),
        I(VIE, "SBarPanels", kMin, kMax, 639, FLD(View.SBarPanels)),
        B(VIE, "ControlBoard", false, FLD(View.ControlBoard)),
        Dyn(I(VIE, "ControlBoardWidth", 172, 0, 172, FLD(View.ControlBoardWidth)), TDyn::None,
            TDyn::W_2, TDyn::None),
        I(VIE, "ControlBoardTab", 0, 6, 0, FLD(View.ControlBoardTab)),
        I(VIE, "DocMap_Lvls", 0, 8, 8, FLD(View.DocMap_Lvls)),
        I(VIE, "DocMap_FntSize", 0, 4, 2, FLD(View.DocMap_FntSize)),
        I(VIE, "LstMan_ShowLists", 0, 3, 3, FLD(View.LstMan_ShowLists)),
        I(VIE, "FS_GUI", 0, kMax, 128, FLD(View.FS_GUI)),
        B(VIE, "DididoVori", false, FLD(View.DididoVori)),
        B(VIE, "Draft_WrapToWnd", false, FLD(View.Draft_WrapToWnd)),
        B(VIE, "SpecSymbols", false, FLD(View.SpecSymbols)),
        B(VIE, "MarginBorders", false, FLD(View.MarginBorders)),
        B(VIE, "Ruler", true, FLD(View.Flags.Ruler)),
        B(VIE, "VerRuler", true, FLD(View.Flags.VerRuler)),
        I(VIE, "ScrollBars", 0, 3, 3, FLD(View.Flags.ScrollBars)),
        B(VIE, "StatusBar", true, FLD(View.Flags.StatusBar)),
        // ---- Edit
        B(EDT, "ReplaceSel", true, FLD(Edit.ReplaceSel)),
        B(EDT, "Drag&Drop", true, FLD(Edit.DragDrop)),
        B(EDT, "GroupUndo", true, FLD(Edit.GroupUndo)),
        B(EDT, "UndoAfterSave", true, FLD(Edit.UndoAfterSave)),
        B(EDT, "FindWordAtCursor", true, FLD(Edit.FindWordAtCursor)),
        B(EDT, "SelWholeWords", true, FLD(Edit.SelWholeWords)),
        B(EDT, "WiseCut&Paste", true, FLD(Edit.WiseCutPaste)),
        B(EDT, "DiscrVerScroll", false, FLD(Edit.DiscrVerScroll)),
        B(EDT, "FmtWithoutSel", true, FLD(Edit.FmtWithoutSel)),
        B(EDT, "TreatURLsAsWords", true, FLD(Edit.TreatURLsAsWords)),
        B(EDT, "Click&Type", false, FLD(Edit.ClickType)),
        B(EDT, "DididoVoriCollectsPlainText", false, FLD(Edit.DididoVoriCollectsPlainText)),
        I(EDT, "HLinkULine", kMin, kMax, 1, FLD(Edit.HLinkFormat.Underline)),
        I(EDT, "HLinkColor", kMin, kMax, 16711680, FLD(Edit.HLinkFormat.Color)),
        B(EDT, "TabLstLvl", true, FLD(Edit.TabLstLvl)),
        B(EDT, "ClprdHstr", true, FLD(Edit.ClprdHstr)),
        B(EDT, "ViduzIrir", true, FLD(Edit.ViduzIrir)),
        B(EDT, "ViduzIrir_AutoDisabled", false, FLD(Edit.ViduzIrir_AutoDisabled)),
        B(EDT, "ViduzIrir_DontCollectEncDoc", false, FLD(Edit.ViduzIrir_DontCollectEncDoc)),
        I(EDT, "ViduzIrir_SuggAddedLength", 1, 20, 2, FLD(Edit.ViduzIrir_SuggAddedLength)),
        B(EDT, "CtrlClkToFollowHLink", true, FLD(Edit.CtrlClkToFollowHLink)),
        // ---- LoadSave
        B(LSV, "SuperCmpctSave", true, FLD(LoadSave.SuperCmpctSave)),
        B(LSV, "GetFileNameFromDoc", true, FLD(LoadSave.GetFileNameFromDoc)),
        B(LSV, "OfferDocProp", false, FLD(LoadSave.OfferDocProp)),
        B(LSV, "SaveCaretPos", false, FLD(LoadSave.SaveCaretPos)),
        B(LSV, "CreateBackup", false, FLD(LoadSave.CreateBackup)),
        S(LSV, "BackupFolder", "Backup", FLD(BackupFolder), ofUserDataFolder),
        I(LSV, "Backup_MaxFiles", 0, 9, 5, FLD(LoadSave.Backup_MaxFiles)),
        B(LSV, "Backup_SepFolders", true, FLD(LoadSave.Backup_SepFolders)),
        I(LSV, "Backup_MinDiff", 0, 16, 2, FLD(LoadSave.Backup_MinDiff)),
        I(LSV, "Backup_MaxAmount", 1, kMax, 10, FLD(LoadSave.Backup_MaxAmount)),
        B(LSV, "ReloadDocs", true, FLD(LoadSave.ReloadDocs)),
        Sp(S(LSV, "DocsToReload", "", FLD(LoadSave.DocsToReload)), TOptSpecial::DocsToReload),
        Sp(S(LSV, "ReloadDoc_ToActivate", "", FLD(LoadSave.ReloadDoc_ToActivate), ofPortable),
           TOptSpecial::DocsToReload),
        I(LSV, "AutoSave", 0, 120, 3, FLD(LoadSave.AutoSave)),
        B(LSV, "UseDocFolder", true, FLD(LoadSave.UseDocFolder)),
        DynDef(S(LSV, "DocFolder", "", FLD(LoadSave.DocFolder), ofPortable), TDyn::DocumentsFolder),
        Fl(B(LSV, "CipherStrength", true, FLD(LoadSave.CipherStrength)), ofNoWrite),
        I(LSV, "ReuseEncPass", 0, 3, 0, FLD(LoadSave.ReuseEncPass)),
        Fl(S(LSV, "CipherHashKey", "4D65727620436F6420486173684B6579", FLD(LoadSave.CipherHashKey)),
           ofNoWrite),
        B(LSV, "OpenHLinksInPlace", false, FLD(LoadSave.OpenHLinksInPlace)),
        B(LSV, "DnldImgsFromWeb", true, FLD(LoadSave.DnldImgsFromWeb)),
        S(LSV, "SaveCopyAs_DestFolder", "", FLD(LoadSave.SaveCopyAs_DestFolder), ofPortable),
        I(LSV, "EbookMargins", 0, 40, 2, FLD(LoadSave.EbookMargins)),
        B(LSV, "EbookFntEmbed", false, FLD(LoadSave.EbookFntEmbed)),
        S(LSV, "EbookFntEmbedEx", "", FLD(LoadSave.EbookFntEmbedEx), ofLineBreaks),
        S(LSV, "Ebook_LastSavedDoc", "", FLD(LoadSave.Ebook_LastSavedDoc)),
        B(LSV, "BatConv_InclSubFldrs", false, FLD(LoadSave.BatConv_InclSubFldrs)),
        S(LSV, "BatConv_DestFmt", "", FLD(LoadSave.BatConv_DestFmt)),
        // ---- Print
        B(PRN, "Collate", true, FLD(Print.Collate)),
        B(PRN, "TwoSided", false, FLD(Print.TwoSided)),
        S(PRN, "PrnDuplexInfoEx", "", FLD(Print.PrnDuplexInfoEx)),
        I(PRN, "BookletSize", 4, kMax, kMax, FLD(Print.BookletSize)),
        B(PRN, "CutGrid", true, FLD(Print.CutGrid)),
        // ---- PageNum
        I(PGN, "PageNumPos", 0, 1, 1, FLD(PageNum.PageNumPos)),
        I(PGN, "PageNumAlign", 0, 4, 2, FLD(PageNum.PageNumAlign)),
        B(PGN, "1stPage", true, FLD(PageNum.FirstPage)),
        // ---- long strings at the root, the language history and the hot-key tables
        L("", "FontHistory", "Arial||Times New Roman||Verdana", FLD(FontHistory), ofLineBreaks),
        L("", "FavSymbols", "", FLD(FavSymbols), ofLineBreaks),
        SP("", "", TOptSpecial::LanguageHistory),
        SP("", "", TOptSpecial::HotKeys),
        // ---- ColorScheme
        S(CLS, "Colors", "", FLD(Colors.Colors)),
        B(CLS, "SmrtClrs", true, FLD(Colors.SmrtClrs)),
        Sp(S(CLS, "ColPal", "", nullptr), TOptSpecial::ColPal),
        I(CLS, "MoreCols", 0, 16777215, 0, FLD(Colors.MoreCols)),
        Sp(S(CLS, "ColDlg_CustCols", "", nullptr), TOptSpecial::CustCols),
        SP("ColorScheme\\UsrSchemes", "Count", TOptSpecial::UsrSchemes),
        // ---- Spellcheck
        I(SPC, "Flags2", 0, 65535, 496, FLD(Spellcheck.Flags2)),
        Sp(S(SPC, "Systems", "", FLD(Spellcheck.Systems)), TOptSpecial::SpellcheckSystems),
        // ---- Autocorrect
        B(ACR, "AsYouType", true, FLD(Autocorrect.AsYouType)),
        B(ACR, "IniCaps", true, FLD(Autocorrect.IniCaps)),
        B(ACR, "CapSent", true, FLD(Autocorrect.CapSent)),
        B(ACR, "CapsLock", true, FLD(Autocorrect.CapsLock)),
        B(ACR, "RmvSpcs", true, FLD(Autocorrect.RmvSpcs)),
        B(ACR, "ReplTxt", true, FLD(Autocorrect.ReplTxt)),
        B(ACR, "SuperscriptOrdinals", true, FLD(Autocorrect.SuperscriptOrdinals)),
        B(ACR, "ScriptFract", true, FLD(Autocorrect.ScriptFract)),
        B(ACR, "FmtURL", true, FLD(Autocorrect.FmtURL)),
        Sp(S(ACR, "FileExts", "", nullptr, ofLineBreaks), TOptSpecial::FileExts),
        B(ACR, "AutoLists", true, FLD(Autocorrect.AutoLists)),
        B(ACR, "SplChkrAdds", false, FLD(Autocorrect.SplChkrAdds)),
        SP("", "", TOptSpecial::AutocorrectManager),
        // ---- SaveAsWeb
        S(WEB, "KWrds", "", FLD(SaveAsWeb.KWrds)),
        DynDef(S(WEB, "Author", "", FLD(SaveAsWeb.Author)), TDyn::UserName),
        B(WEB, "SepFldr", true, FLD(SaveAsWeb.SepFldr)),
        I(WEB, "BkClr", kMin, kMax, OptionNotSet, FLD(SaveAsWeb.BkClr)),
        S(WEB, "BkImg", "", FLD(SaveAsWeb.BkImg), ofPortable),
        B(WEB, "RestartImgNum", false, FLD(SaveAsWeb.RestartImgNum)),
        I(WEB, "DefImgFmt", 0, 3, 1, FLD(SaveAsWeb.DefImgFmt)),
        // ---- ClipLib
        S(CLB, "Folder", "Clip Library", FLD(ClipLib.Folder), ofUserDataFolder | ofPortable),
        B(CLB, "Thumbnails", true, FLD(ClipLib.Thumbnails)),
        S(CLB, "RecentClip", "", FLD(ClipLib.RecentClip), ofPortable),
        B(CLB, "Preview", true, FLD(ClipLib.Preview)),
        S(CLB, "AddTextClip_RecentFolder", "", FLD(ClipLib.AddTextClip_RecentFolder)),
        S(CLB, "AddGraphicClip_RecentFolder", "Images", FLD(ClipLib.AddGraphicClip_RecentFolder)),
        B(CLB, "ReplaceAsYouType", false, FLD(ClipLib.ReplaceAsYouType)),
        // ---- DateTime and the list gallery
        SP("DateTime", "", TOptSpecial::DateTime),
        SP("", "ListGallery", TOptSpecial::ListGallery),
        // ---- OverusedWords
        Sp(I(OVW, "x", 0, kMax, OptionNotSet, FLD(OverusedWords.x)), TOptSpecial::OverusedPos),
        Sp(I(OVW, "y", 0, kMax, OptionNotSet, FLD(OverusedWords.y)), TOptSpecial::OverusedPos),
        I(OVW, "MinDistance", 1, 500, 15, FLD(OverusedWords.MinDistance)),
        B(OVW, "ReportInflected", true, FLD(OverusedWords.ReportInflected)),
        B(OVW, "ReportHomophones", true, FLD(OverusedWords.ReportHomophones)),
        B(OVW, "AlphaSort", false, FLD(OverusedWords.AlphaSort)),
        B(OVW, "BringUnwantedToTop", true, FLD(OverusedWords.BringUnwantedToTop)),
        B(OVW, "GroupInflected", true, FLD(OverusedWords.GroupInflected)),
        B(OVW, "ReportNumerals", false, FLD(OverusedWords.ReportNumerals)),
        B(OVW, "ReportPhrases", true, FLD(OverusedWords.ReportPhrases)),
        I(OVW, "SentSize", 2, 500, 25, FLD(OverusedWords.SentSize)),
        X(OVW, "LangCustomData", FLD(OverusedWords.LangCustomData)),
        // ---- byte arrays at the root, then the other managers' settings
        SP("", "WritingData", TOptSpecial::WritingData),
        SP("", "EbookMeta", TOptSpecial::EbookMeta),
        SP("", "", TOptSpecial::OtherManagers),
    };
    return keys;
}

} // namespace

// A view without a copy. It stays valid after the call because the vector is static and constant
// and so does not move or grow.
std::span<const TOptionKey> OptionKeys() {
    const auto& t = Table();
    return {t.data(), t.size()};
}

// Both parts are needed to identify a row, since names repeat between sub-keys: "Ruler" exists
// under Preview and under View, and "x" under three sub-keys. The returned pointer refers to the
// shared table, so the caller must not free it and may keep it.
const TOptionKey* FindOptionKey(const std::string& SubKey, const std::string& Name) {
    // A plain search from the top that stops at the first match. The pair of two empty strings
    // belongs to several special rows, so looking it up gives the first of them, the recent-file
    // lists; the others can be reached by walking the table. The std::string on the left makes the
    // comparison one of text, not of addresses.
    for (const auto& k : Table())
        if (SubKey == k.SubKey && Name == k.Name) return &k;
    // An unknown pair is an ordinary result, so callers have to test for null before using the
    // row.
    return nullptr;
}

// Resolves one kind at a time: a row's lower limit, upper limit and default each need their own
// call, with the fixed number that stands beside the kind. The fractions are whole-number
// divisions that drop the remainder. Nothing is cached, so a changed screen size takes effect at
// the next call.
int32_t DynValue(TDyn Dyn, int32_t Fixed, const TOptionsEnvironment& Env) {
    const int32_t W = Env.ScreenW, H = Env.ScreenH;
    switch (Dyn) {
    case TDyn::None:
        return Fixed;
    case TDyn::Today:
        return Env.Today;
    case TDyn::Version:
        return Env.Version;
    // Windows assigns the number of a registered clipboard format at run time, so the default of
    // PasteSpec_Fmt cannot be a constant in the table.
    case TDyn::RtfFormat:
        return Env.RtfClipboardFormat;
    // The default of Measurements, whose stored value may be 0 to 4: a metric locale gives 0, any
    // other 1. The remaining units are not picked as a default here.
    case TDyn::MetricUnits:
        return Env.MetricLocale ? 0 : 1;
    case TDyn::W:
        return W;
    case TDyn::H:
        return H;
    // The four hlpwnd kinds describe a centred rectangle by its edges. On a 1920 x 1080 screen
    // they give left 192, top 60, right 1728 and bottom 1020, which leaves equal margins on
    // opposite sides.
    case TDyn::W_10:
        return W / 10;
    case TDyn::H_18:
        return H / 18;
    case TDyn::W9_10:
        // Multiplying before dividing keeps the rounding loss below one unit. For a width of 1366
        // this gives 12294 / 10 = 1229, while 9 * (1366 / 10) would give 1224.
        return 9 * W / 10;
    case TDyn::H17_18:
        return 17 * H / 18;
    // The main window's default is a position and a size, not two corners. On 1920 x 1080, x and y
    // become 320 and 180, and cx and cy become 1280 and 720, so a sixth of the screen remains free
    // on each side.
    case TDyn::W_6:
        return W / 6;
    case TDyn::H_6:
        return H / 6;
    case TDyn::W4_6:
        return 4 * W / 6;
    case TDyn::H4_6:
        return 4 * H / 6;
    case TDyn::W_3:
        return W / 3;
    case TDyn::W_2:
        return W / 2;
    case TDyn::DocBarWidth:
        // A quarter of the screen width, but at most 170. The cap applies from a width of 680
        // upwards: 1920 gives 170, while 640 gives 160.
        return std::min(170, W / 4);
    case TDyn::OpenDlgSizeMax:
        // Packs two sizes into one number, the width in the upper 16 bits and the height in the
        // lower 16. For 1920 x 1080 the result is 1920 * 65536 + 1080 = 125830200. The product is
        // formed in 64 bits, so the multiplication itself cannot overflow before the result is
        // narrowed.
        return int32_t(int64_t(W) * 65536 + H);
    case TDyn::OpenDlgSizeDef:
        // Multiplying by 32768 instead of 65536 puts half the width in the upper part, and the
        // height is cut to two thirds. For 1920 x 1080 this is 62914560 + 720 = 62915280, which
        // reads back as 960 x 720.
        return int32_t(int64_t(W) * 32768 + 2 * H / 3);
    default:
        // The kinds that stand for text end up here, since they have no numeric value; the fixed
        // number is then returned unchanged.
        return Fixed;
    }
}

// The counterpart of DynValue for text defaults. It handles three kinds and returns its own copy,
// so the result does not depend on how long the environment lives.
std::string DynString(TDyn Dyn, const char* Fixed, const TOptionsEnvironment& Env) {
    switch (Dyn) {
    case TDyn::UserName:
        return Env.UserName;
    case TDyn::CurrentFolder:
        return Env.CurrentFolder;
    case TDyn::DocumentsFolder:
        return Env.DocumentsFolder;
    default:
        // Covers TDyn::None and the numeric kinds. A null pointer has to be replaced by an empty
        // text, because constructing a std::string from null is undefined behaviour.
        return Fixed ? Fixed : "";
    }
}

} // namespace mv
