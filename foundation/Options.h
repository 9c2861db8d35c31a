// The program's persistent options: the global record Options, every field of which is one
// stored value (its key, type, range and default are listed in OptionKeys.cpp), and the
// options holder that chooses the settings store, loads the options at start-up and writes
// them back at shutdown.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/DateTimeFormats.h"
#include "foundation/Files.h"
#include "foundation/Formats.h"
#include "foundation/Settings.h"
#include "platform/base/Types.h"

namespace mv {

constexpr int32_t OptionNotSet = static_cast<int32_t>(0x80000000u);
constexpr int32_t OptionalQuestionCount = 48;
// The maker's public key for signed updates, the built-in value of "UpdateKey".
constexpr const char* DefaultUpdateKey =
    "d93d8afa3f6372731d57eae30b5a57a1feccde788d40abe45627c3c7cc9b29d4";

struct TInsertSymbolFormState {
    bool Created = false; // the window was created since start-up (not stored)
    std::string InsSymbol_Font;
    int32_t InsSymbol_Symbol = 32;
    bool InsSymbol_Hex = false;
};

struct TGenerateTOC_Options {
    bool ShowPageNumbers = true;
    bool RightAlignPageNumbers = true;
    int32_t TabLeader = 1;
    int32_t Levels = 3;
    bool ShowTitle = true;
    std::string Title;
    std::string Template;
};

struct TEnvelopeOptions {
    std::string AddrBookFldr, LastAddrBook, LastAddr, CSVNames, CSVTemplate;
    bool OmitRetAddr = false;
    std::string RetAddr;
    int32_t Width = 0, Height = 0, DA_Left = 0, DA_Top = 0, RA_Left = 0, RA_Top = 0;
    int32_t FeedMethod = 0;
    bool FeedFace = false;
    std::string AddrFont;
};

struct TMainWndOptions {
    int32_t State = 2;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
};

struct TFindReplaceOptions {
    int32_t x = OptionNotSet, y = OptionNotSet;
    int32_t Size = 0;
    std::vector<WideString> FindHistory;    // most recent first
    std::vector<WideString> ReplaceHistory; // most recent first
    int32_t FindTextFlags = 0;
};

struct TInternalOptions {
    int32_t RunCount = 0, LastRunVer = 0;
    int32_t StyleListViewKind = 0, StyleManViewKind = 0, SectMan_PropCategories = 0;
    int32_t OpenDocDlgFilter = 0, OpenPictDlgFilter = 0, SavePictDlgFilter = 0;
    std::string InitDir;
    bool AdviseAtStartUp = true;
    int32_t SavePict_Index = 1, SavePict_Digits = 3;
    std::string SavePict_Template;
    int32_t SavePict_Web_Index = 1;
    TInsertSymbolFormState InsSymbol;
    bool InsHLink_RelPaths = true;
    int32_t BkmkSort = 1, LastFntScaleFactor = 200, PasteSpec_Fmt = 0;
    bool ApplyTemplatePreview = true;
    std::string LastUsedDocTemplate, ImportStyles_LastUsedFile;
    int32_t HiliteCol = 0, FontCol = 0, LastChkForUpd = 0;
    bool ChkForUpdts = true;
    // The maker's web site and update service, with a trailing "/" (shell/WebService.h).
    std::string WebHost;
    // The public key (64 hexadecimal digits) whose signature a downloaded update must carry.
    std::string UpdateKey;
    int32_t hlpwnd_x1 = 0, hlpwnd_y1 = 0, hlpwnd_x2 = 0, hlpwnd_y2 = 0;
    int32_t hlpwnd_ShowCmd = 3; // "hlpwnd_max": 3 maximised, 1 normal
    int32_t OpenDlgPreview = 1, TemplateDlgPreview = 2;
    int32_t OpenDlgSize = 0; // for the current screen size ("OpenDlgSize_<W>x<H>")
    std::string FavFolder, LastFavSubfolder, SaveSelAs_DefDocFmt;
    int32_t DefBulList = 0, DefNumList = 0, DefOutlList = 0;
    bool LstGal_Modified = false;
    int32_t ApplyListDestination = 0;
    std::string LastBulPic;
    bool FmtPal_ShowDesc = false, StlPal_ShowDesc = true;
    uint8_t NoteKind = 1; // 1 footnote, 2 endnote
    std::string Ftn_CustomMarkFont;
    int32_t Ftn_CustMarkSymb = 61569, Ftn_CustomMarkLang = 0;
    std::vector<uint8_t> OptMsgs = std::vector<uint8_t>(OptionalQuestionCount, 0);
    int32_t FloatTlbrPos1 = OptionNotSet;
    bool SideBySide_SyncScroll = true, SideBySide_Orientation = true;
    int32_t SideBySide_Zoom = 100, SideBySide_ZoomKind = 2;
    int32_t OpenDlg_ViewMode = 28715, OpenDlgWithPreview_ViewMode = 28715,
            OpenPicDlg_ViewMode = 28715;

    TGenerateTOC_Options TOC;
    TEnvelopeOptions Envelopes;
    bool ShowHotKeys = true;
    std::vector<uint8_t> MainMenu;
    TMainWndOptions MainWnd;
    TFindReplaceOptions FindReplace;
};

struct TNewDocParams {
    bool Maximize = true;
    int32_t ViewMode = 0;
    int32_t NewDoc_Index = 1;
};

struct TViewFlags {
    bool Ruler = true;
    bool VerRuler = true;
    uint8_t ScrollBars = 3;
    bool StatusBar = true;
    uint8_t MouseMode = 0;
    friend bool operator==(const TViewFlags&, const TViewFlags&) = default;
};

struct TPreviewOptions {
    int32_t ZoomFactor = 100;
    uint8_t ZoomKind = 4;
    TViewFlags Flags{true, true, 2, true, 3};
};

struct TDefDocTemplates {
    std::string DefDocFmt;
    std::string Template_RTF, Template_DOC, Template_DOCX, Template_COD, Template_TXT;
};

struct TGeneralOptions {
    bool NewDocAtStartUp = true, NewDocsContNum = true, AlwaysShowTemplWnd = false,
         FullPaths = false;
    int32_t DocsToKeep = 10;
    int32_t Measurements = 0;
    bool FavFonts = false;
    std::vector<int32_t> FontSizes; // half points
    bool UpdFlds = true;
    std::string UsrName;
    TDefDocTemplates DefDocTemplates;
};

struct TViewOptions {
    bool PicPlchld = false;
    int32_t SpecSymbTypesEx = 255, FldShading = 2;
    bool DocBar = true;
    int32_t DocBarAlign = 2, DocBarWidth = 170;
    bool FlatDocBar = true, DocBarFileExts = false;
    int32_t DocBarRows = 1;
    uint16_t SBarPanels = 639;
    bool ControlBoard = false;
    int32_t ControlBoardWidth = 172, ControlBoardTab = 0, DocMap_Lvls = 8, DocMap_FntSize = 2,
            LstMan_ShowLists = 3;
    uint8_t FS_GUI = 128;
    bool DididoVori = false, Draft_WrapToWnd = false, SpecSymbols = false, MarginBorders = false;
    TViewFlags Flags; // the normal view flags
};

struct TEditOptions {
    bool ReplaceSel = true, DragDrop = true, GroupUndo = true, UndoAfterSave = true,
         FindWordAtCursor = true, SelWholeWords = true, WiseCutPaste = true, DiscrVerScroll = false,
         FmtWithoutSel = true, TreatURLsAsWords = true, ClickType = false,
         DididoVoriCollectsPlainText = false;
    // Only the underline and the font colour are set.
    TCharFormat HLinkFormat{};
    bool TabLstLvl = true, ClprdHstr = true, ViduzIrir = true, ViduzIrir_AutoDisabled = false,
         ViduzIrir_DontCollectEncDoc = false;
    int32_t ViduzIrir_SuggAddedLength = 2;
    bool CtrlClkToFollowHLink = true;
};

struct TLoadSaveOptions {
    bool SuperCmpctSave = true, GetFileNameFromDoc = true, OfferDocProp = false,
         SaveCaretPos = false, CreateBackup = false;
    int32_t Backup_MaxFiles = 5;
    bool Backup_SepFolders = true;
    int32_t Backup_MinDiff = 2, Backup_MaxAmount = 10;
    bool ReloadDocs = true;
    std::string DocsToReload, ReloadDoc_ToActivate;
    int32_t AutoSave = 3;
    bool UseDocFolder = true;
    std::string DocFolder;
    bool CipherStrength = true;
    int32_t ReuseEncPass = 0;
    // The hash key of encrypted documents, 32 hex digits (read, never written).
    std::string CipherHashKey = "4D65727620436F6420486173684B6579";
    bool OpenHLinksInPlace = false, DnldImgsFromWeb = true;
    std::string SaveCopyAs_DestFolder;
    int32_t EbookMargins = 2;
    bool EbookFntEmbed = false;
    std::string EbookFntEmbedEx, Ebook_LastSavedDoc;
    bool BatConv_InclSubFldrs = false;
    std::string BatConv_DestFmt;
    // Held in memory only, encrypted with the run's key; never stored.
    std::string EncPassForAll, EncPassForNew;
};

struct TPrintOptions {
    bool Collate = true, TwoSided = false;
    std::string PrnDuplexInfoEx;
    int32_t BookletSize = 2147483647;
    bool CutGrid = true;
};

struct TPageNumOptions {
    int32_t PageNumPos = 1, PageNumAlign = 2;
    bool FirstPage = true;
};

struct TColorOptions {
    std::string Colors;
    bool SmrtClrs = true;
    std::vector<TColor> ColPal; // starts with the automatic colour
    int32_t MoreCols = 0;
    std::array<uint32_t, 16> ColDlg_CustCols{};
    std::vector<std::pair<std::string, std::string>> UsrSchemes; // name, scheme text
};

struct TSpellcheckOptions {
    uint16_t Flags2 = 496;
    // The registered spellcheckers' description files, joined with ";".
    std::string Systems;
    // "Systems" was found in the store, or the spellcheckers were registered in this run
    // (false on a first start, when the installed spellcheckers are registered without
    // asking; a run that never registered them stores no list).
    bool SystemsStored = false;
};

struct TAutocorrectOptions {
    bool AsYouType = true, IniCaps = true, CapSent = true, CapsLock = true, RmvSpcs = true,
         ReplTxt = true, SuperscriptOrdinals = true, ScriptFract = true, FmtURL = true;
    std::vector<std::string> FileExts; // sorted
    bool AutoLists = true, SplChkrAdds = false;
};

struct TSaveAsWebOptions {
    std::string KWrds, Author;
    bool SepFldr = true;
    int32_t BkClr = OptionNotSet;
    std::string BkImg;
    bool RestartImgNum = false;
    int32_t DefImgFmt = 1;
};

struct TClipLibraryOptions {
    std::string Folder;
    bool Thumbnails = true;
    std::string RecentClip;
    bool Preview = true;
    std::string AddTextClip_RecentFolder, AddGraphicClip_RecentFolder;
    bool ReplaceAsYouType = false;
};

struct TOverusedWordsOptions {
    int32_t x = OptionNotSet, y = OptionNotSet;
    int32_t MinDistance = 15;
    bool ReportInflected = true, ReportHomophones = true, AlphaSort = false,
         BringUnwantedToTop = true, GroupInflected = true, ReportNumerals = false,
         ReportPhrases = true;
    int32_t SentSize = 25;
    std::vector<uint8_t> LangCustomData; // the block read at start-up, kept as it is
};

// Values of the hot-key manager, kept as stored (line breaks decoded).
struct THotKeyTables {
    std::vector<uint8_t> HotKeyOverridesEx;
    std::array<std::string, 4> ComplexCmdHotKeys;
    std::string SymbolHotKeys;
};

// Per-document records of the open-document list, by file name (sorted without regard to
// case): writing statistics (seconds, characters typed, day number) and e-book metadata.
struct TWritingStat {
    std::string FileName;
    std::array<uint8_t, 12> Data{};
};
struct TEbookMetaEntry {
    std::string FileName;
    std::vector<uint8_t> Data;
};

struct TOptions {
    TInternalOptions Internal;
    TNewDocParams NewDoc;
    TPreviewOptions Preview;
    TGeneralOptions General;
    TViewOptions View;
    TEditOptions Edit;
    TLoadSaveOptions LoadSave;
    TPrintOptions Print;
    TSpellcheckOptions Spellcheck;
    TPageNumOptions PageNum;
    TColorOptions Colors;
    TAutocorrectOptions Autocorrect;
    TSaveAsWebOptions SaveAsWeb;
    TClipLibraryOptions ClipLib;
    TOverusedWordsOptions OverusedWords;
    // Long strings at the root (line breaks decoded).
    std::string FontHistory, FavSymbols, ListGallery;
    THotKeyTables HotKeys;
    std::string BackupFolder;
    std::array<TFileList, 6> FileLists{TFileList(false), TFileList(true), TFileList(true),
                                       TFileList(false), TFileList(true), TFileList(false)};
    std::vector<TWritingStat> WritingData;
    std::vector<TEbookMetaEntry> EbookMeta;
    // Objects of the holder that the record refers to.
    TDateTimeFormatInfo* DateTime = nullptr;
    const std::vector<std::string>* TopLevelDomains = nullptr;
};

extern TOptions Options;

// The six file lists, in the order they are stored.
enum TFileListIndex {
    flRecentDocs,
    flOpenDocFiles,
    flSaveDocAsFiles,
    flInsertDocFiles,
    flInsertPictureFolders,
    flInsertPictureFiles
};
extern const char* const FileListKeys[6];

// What the holder needs of the rest of the program. Every service has a working default, so
// the holder runs (and is tested) before the window layer and the managers exist; the
// start-up replaces what it provides.
struct TOptionsEnvironment {
    int32_t ScreenW = 1920, ScreenH = 1080;
    TRect WorkArea{0, 0, 1920, 1040};
    int32_t Today = 0;          // day number (year * 365 + month * 31 + day)
    int32_t Version = 10000000; // the running version as a number
    int32_t RtfClipboardFormat = 0xC000;
    bool MetricLocale = true;
    std::string UserName, CurrentFolder, DocumentsFolder;
};

class TOptionsHost {
public:
    virtual ~TOptionsHost() = default;
    virtual TOptionsEnvironment Environment();
    virtual bool HasCommandLineSwitch(int32_t Index);
    virtual std::string GetCommandLineSwitchValue(int32_t Index, const std::string& Default);
    virtual void ShowError(const std::string& Text);
    // Start-up: applies what the loaded options change outside the record (dialogs, windows,
    // current folder, managers).
    virtual void OptionsLoaded(TOptions&) {}
    virtual void ApplyViewFlags(const TViewFlags&) {}
    virtual void ApplyOptions(TOptions&) {}
    // Before writing: copies live state (window positions, dialog filters, histories, the
    // list gallery ...) into the record.
    virtual void CollectState(TOptions&, bool /*WritingIni*/) {}
    // The list gallery document as RTF when it exists (false when it was not opened).
    virtual bool GetListGalleryRtf(std::string&) { return false; }
    // Settings of other managers read and written at their place in the order.
    virtual void ReadLanguageHistory(TSettingsStorage&) {}
    virtual void WriteLanguageHistory(TSettingsStorage&) {}
    virtual void WriteAutocorrectManager(TSettingsStorage&) {}
    virtual void WriteOtherManagers(TSettingsStorage&, bool /*WritingIni*/) {}
    // The overused-words finder's data rebuilt when no block from start-up is held.
    virtual std::vector<uint8_t> RebuildLangCustomData() { return {}; }
    // A document template file of that name exists in the templates folder.
    virtual bool TemplateExists(const std::string&) { return false; }
    // The format given by its extension is known and writable.
    virtual bool IsWritableFormat(const std::string& Ext);
    // The file of a document (for pruning per-document records).
    virtual bool FileExists(const std::string& FileName);
};

class TOptionsHolder {
public:
    TOptionsHolder();
    ~TOptionsHolder();

    void SetHost(TOptionsHost* Host); // nullptr: the built-in defaults
    TOptionsHost& Host() { return *HostPtr; }

    // The store to read from, chosen once; its Path is set back to the root on every call.
    TSettingsStorage& GetStorage();
    void LoadOptions();
    void SaveOptions();
    void SaveToRegistry(TOptions& O);
    void SaveToIniFile(TOptions& O, const std::string& FileName);
    void WriteOptions(TOptions& O, TSettingsStorage& S);
    // Reads every option of the record from a store (what LoadOptions does after choosing it).
    void ReadOptions(TOptions& O, TSettingsStorage& S);
    void ApplyViewFlags(const TViewFlags& Flags);
    void ApplyOptions();
    // The settings file: "SettingsFileName" or "Mervolin.ini", in the program's folder
    // unless the name has a folder.
    std::string SettingsFileName();
    // Where the registry back end keeps its file (tests point it elsewhere).
    std::filesystem::path RegistryFile;

    std::unique_ptr<TSettingsStorage> Storage;
    bool WritingIni = false;
    TDateTimeFormatInfo DateTime;
    const std::vector<std::string> TopLevelDomains{"au",  "com", "de",  "edu", "fr", "gov",
                                                   "net", "nz",  "org", "tv",  "uk"};

private:
    std::unique_ptr<TRegistryEx> NewRegistry();
    TOptionsHost DefaultHost;
    TOptionsHost* HostPtr = &DefaultHost;
    int32_t RunCountRead = 0;
};

extern std::unique_ptr<TOptionsHolder> OptionsHolder;
// Creates the holder (module initialisation) and frees it.
void InitOptionsHolder();
void DoneOptionsHolder();

// The root key of every option.
constexpr const char* OptionsRootKey = "\\Software\\Corvanta, Inc.\\Mervolin.1_x\\";

// Value formats of single options.
std::string EncodeFontSizes(const std::vector<int32_t>& Sizes);
std::vector<int32_t> DecodeFontSizes(const std::string& Text);
std::string EncodeColorPalette(const std::vector<TColor>& Palette);
std::vector<TColor> DecodeColorPalette(const std::string& Text);
std::vector<uint8_t> DecodeOptMsgs(const std::string& Text);
const std::vector<int32_t>& DefaultFontSizes();
const std::vector<TColor>& DefaultPaletteColors();
const std::vector<std::string>& DefaultFileExts();

} // namespace mv
