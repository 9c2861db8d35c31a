/*
 * Saves option records to a registry file and to INI files in a temporary folder, reads them back
 * and checks defaults, corrections on loading and the choice of store. The key table drives both
 * Changed, which fills a record with values other than the defaults, and Differences, which
 * compares two records, so a key with a plain field is covered without new code here. Values
 * without such a field are set and compared by hand. The fixture replaces the program's location
 * and the drive services, which are global, and all its records share one date-time object that
 * each load overwrites.
 */
#include "foundation/Fonts.h"
#include "foundation/Options.h"

#include <climits>
#include <set>

#include "foundation/Files.h"
#include "foundation/OptionKeys.h"
#include "foundation/TextUtils.h"
#include "platform/base/Folders.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// Gives the holder a fixed screen, date, user and folders, so that defaults derived from them can
// be written as numbers in the tests. The tests change Switches and Gallery between calls and look
// at the collected Errors.
class TTestHost : public TOptionsHost {
public:
    TOptionsEnvironment Environment() override {
        TOptionsEnvironment env;
        env.ScreenW = 1600;
        env.ScreenH = 900;
        env.WorkArea = {0, 0, 1600, 860};
        // A fixed day number, 738858, so that the ages of per-document records do not depend on
        // the day the tests run.
        env.Today = 2024 * 365 + 3 * 31 + 5;
        env.UserName = "tester";
        env.CurrentFolder = "/work/current/";
        env.DocumentsFolder = "/home/tester/Documents/";
        return env;
    }
    bool HasCommandLineSwitch(int32_t Index) override { return Switches.count(Index) > 0; }
    void ShowError(const std::string& Text) override { Errors.push_back(Text); }
    bool GetListGalleryRtf(std::string& Text) override {
        // An empty Gallery is reported as having none, not as an empty text.
        if (Gallery.empty()) return false;
        Text = Gallery;
        return true;
    }
    std::set<int32_t> Switches;
    std::vector<std::string> Errors;
    std::string Gallery;
};

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global values are kept before anything replaces them, since TearDown can only put
        // back what was saved here.
        savedFile = ProgramFileName;
        savedDrive = ProgramDrive;
        savedDrives = DriveServices();
        SetProgramLocation((dir / "prog" / "mervolin").string(), "");
        fs::create_directories(dir / "prog");
        // The function reads the portable member at each call, so a test can change the kind of
        // start midway.
        DriveServices().IsRemovableDrivePath = [this](const std::string&) { return portable; };
        holder.SetHost(&host);
        holder.RegistryFile = dir / "registry";
    }
    void TearDown() override {
        SetProgramLocation(savedFile, savedDrive);
        // The replaced function holds a pointer to this fixture and must not outlive it.
        DriveServices() = savedDrives;
    }

    TOptions Fresh() {
        TOptions o;
        // Every record points to the same date-time object. Reading options into one record
        // therefore changes what all the others see, and a test that needs the old contents must
        // copy them first.
        o.DateTime = &dateTime;
        return o;
    }

    // Every plain field changed from its default to another value in its range.
    TOptions Changed() {
        TOptions o = Fresh();
        TOptionsEnvironment env = host.Environment();
        for (const TOptionKey& k : OptionKeys()) {
            // Keys without a field accessor cannot be set generically; their values follow by hand
            // below, and Differences has a matching check for them.
            if (!k.Field) continue;
            TFieldRef f = k.Field(o);
            // The string values carry brackets, a line break, an equals sign, a percent sign and a
            // byte above 127, characters that could upset the syntax of an INI file. The byte
            // lists begin differently from key to key, by the first letter of the name.
            if (auto p = std::get_if<bool*>(&f)) {
                **p = k.Def == 0;
            } else if (auto p = std::get_if<std::string*>(&f)) {
                **p = std::string("v ") + k.Name + " [x]\r\n%~=line \xE9";
            } else if (auto p = std::get_if<std::vector<uint8_t>*>(&f)) {
                **p = {1, 2, 0xFE, uint8_t(k.Name[0])};
            } else {
                // The minimum is used unless it is the default, and then the next number: a
                // default of 10 with minimum 0 gives 0, a default of 0 gives 1. Limits that depend
                // on the screen are resolved first, with the same environment the holder will see.
                int32_t min = DynValue(k.DynMin, k.Min, env), def = DynValue(k.DynDef, k.Def, env);
                int32_t v = def != min ? min : min + 1;
                if (auto p = std::get_if<int32_t*>(&f)) **p = v;
                if (auto p = std::get_if<uint8_t*>(&f)) **p = uint8_t(v);
                if (auto p = std::get_if<uint16_t*>(&f)) **p = uint16_t(v);
            }
        }
        // Values whose checks on loading would change them.
        o.General.NewDocsContNum = true;
        o.LoadSave.ReloadDocs = true;
        // Since the value never reaches the store, it has to be the one a load yields by itself,
        // or the round trip would report a difference.
        o.LoadSave.CipherStrength = true; // never written
        o.LoadSave.CipherHashKey = TLoadSaveOptions().CipherHashKey; // never written
        // Loading adds the bit 32, so it is already included here.
        o.Spellcheck.Flags2 = 32 | 128 | 1;
        // The folder exists; one that does not would be replaced by the program folder on loading.
        o.LoadSave.DocFolder = dir.path().string() + "/";
        o.Internal.SaveSelAs_DefDocFmt = "DOCX";
        o.General.DefDocTemplates.DefDocFmt = "txt";
        o.Internal.FloatTlbrPos1 = (100 << 16) | 200;
        o.Internal.InsSymbol.Created = true;
        o.Internal.hlpwnd_ShowCmd = 1;
        o.Internal.NoteKind = 2;
        // The last of the 48 answers, so a list cut short on the way is noticed.
        o.Internal.OptMsgs[47] = 0x81;
        o.General.FontSizes = {20, 24, 2000};
        o.Colors.ColPal = {-16777216, 0x123456};
        o.Colors.ColDlg_CustCols.fill(0x00ABCDEF);
        o.Autocorrect.FileExts = {"a", "B", "c"};
        o.Colors.UsrSchemes = {{"One", "data1"}, {"Two", "data2"}};
        o.Internal.FindReplace.FindHistory = {u"find \u00e9\u4e2d", u"second"};
        o.Internal.FindReplace.ReplaceHistory = {u"rep"};
        o.FileLists[flRecentDocs].Items = {"/a/b.rtf", "/c.docx"};
        o.FileLists[flOpenDocFiles].Items = {"/folder"};
        o.FileLists[flOpenDocFiles].Locked = true;
        o.HotKeys.HotKeyOverridesEx = {9, 8, 7};
        // One entry contains a line break and one is empty, so the stored form has to keep entries
        // apart without relying on either.
        o.HotKeys.ComplexCmdHotKeys = {"a\r\nb", "", "c", "d"};
        o.HotKeys.SymbolHotKeys = "sym";
        // The loop builds 1890 characters in 200 lines, to take the round trip well beyond short
        // values.
        std::string longText;
        for (int i = 0; i < 200; ++i)
            longText += "Font " + std::to_string(i) + "\r\n";
        o.FontHistory = longText;
        // The host and the record hold the same text, so the comparison does not depend on which
        // of them a save uses.
        host.Gallery = "{\\rtf1 gallery " + std::string(700, 'g') + "}";
        o.ListGallery = host.Gallery;
        // The document really exists, so that the pruning of records for missing files leaves its
        // two records alone.
        test::WriteFileBytes(dir / "doc1.rtf", "x");
        std::array<uint8_t, 12> stat{1, 0, 0, 0, 2, 0, 0, 0};
        int32_t today = host.Environment().Today;
        // Bytes 8 to 11 hold the day of the record, lowest byte first: 738858 is 0xB462A and
        // becomes 2A 46 0B 00. With today's date the record is not pruned for its age.
        for (int i = 0; i < 4; ++i)
            stat[8 + i] = uint8_t(today >> (8 * i));
        o.WritingData = {{(dir / "doc1.rtf").string(), stat}};
        o.EbookMeta = {{(dir / "doc1.rtf").string(), {5, 6, 7}}};
        dateTime.Items.clear();
        auto e = std::make_unique<TLangDateTimeFormatInfo>(0x040C, 3, 29, 4, "a\r\n\r\nb");
        // Only languages marked as modified are stored, so without this line the entry would be
        // lost in the round trip.
        e->Modified = true;
        dateTime.Items.push_back(std::move(e));
        dateTime.GetLangInfo(0x0407); // not modified: not stored
        dateTime.LastUsedDateTimeCaseFormat = 3;
        dateTime.UpdDtTm = true;
        return o;
    }

    // Names of the keys whose values differ.
    std::vector<std::string> Differences(TOptions a, TOptions b) {
        // Both records are copies, because the accessors give pointers that can be written
        // through; callers can so pass a const record. The result names each differing key, which
        // makes a failed comparison readable.
        std::vector<std::string> out;
        for (const TOptionKey& k : OptionKeys()) {
            // RunCount rises by one with each load, so it can never match here; the round trip
            // checks it by itself.
            if (!k.Field || k.Special == TOptSpecial::RunCount ||
                k.Special == TOptSpecial::LastRunVer || k.Special == TOptSpecial::InitDir)
                continue;
            TFieldRef fa = k.Field(a), fb = k.Field(b);
            // One key gives the same kind of pointer for both records, so taking that kind from fb
            // cannot fail. An empty alternative has nothing to compare and counts as equal.
            bool same = std::visit(
                [&](auto pa) {
                    using P = decltype(pa);
                    if constexpr (std::is_same_v<P, std::monostate>)
                        return true;
                    else
                        return *pa == *std::get<P>(fb);
                },
                fa);
            if (!same) out.push_back(std::string(k.SubKey) + "\\" + k.Name);
        }
        auto check = [&](bool same, const char* what) {
            if (!same) out.push_back(what);
        };
        check(a.Internal.hlpwnd_ShowCmd == b.Internal.hlpwnd_ShowCmd, "hlpwnd_max");
        check(a.Internal.NoteKind == b.Internal.NoteKind, "NoteKind");
        check(a.Internal.OptMsgs == b.Internal.OptMsgs, "OptMsgs");
        check(a.General.FontSizes == b.General.FontSizes, "FontSizes");
        check(a.Colors.ColPal == b.Colors.ColPal, "ColPal");
        check(a.Colors.ColDlg_CustCols == b.Colors.ColDlg_CustCols, "CustCols");
        check(a.Colors.UsrSchemes == b.Colors.UsrSchemes, "UsrSchemes");
        auto exts = a.Autocorrect.FileExts;
        check(exts == b.Autocorrect.FileExts, "FileExts");
        check(a.Internal.FindReplace.FindHistory == b.Internal.FindReplace.FindHistory, "Find");
        check(a.Internal.FindReplace.ReplaceHistory == b.Internal.FindReplace.ReplaceHistory,
              "Replace");
        for (size_t i = 0; i < 6; ++i)
            check(a.FileLists[i].Items == b.FileLists[i].Items &&
                      a.FileLists[i].Locked == b.FileLists[i].Locked,
                  FileListKeys[i]);
        check(a.HotKeys.HotKeyOverridesEx == b.HotKeys.HotKeyOverridesEx &&
                  a.HotKeys.ComplexCmdHotKeys == b.HotKeys.ComplexCmdHotKeys &&
                  a.HotKeys.SymbolHotKeys == b.HotKeys.SymbolHotKeys,
              "HotKeys");
        check(a.ListGallery == b.ListGallery, "ListGallery");
        // The sizes are compared first because this form of std::equal takes its length from the
        // first list and would read past the end of a shorter second one.
        check(a.WritingData.size() == b.WritingData.size() &&
                  std::equal(a.WritingData.begin(), a.WritingData.end(), b.WritingData.begin(),
                             [](auto& x, auto& y) {
                                 return x.FileName == y.FileName && x.Data == y.Data;
                             }),
              "WritingData");
        check(a.EbookMeta.size() == b.EbookMeta.size() &&
                  std::equal(a.EbookMeta.begin(), a.EbookMeta.end(), b.EbookMeta.begin(),
                             [](auto& x, auto& y) {
                                 return x.FileName == y.FileName && x.Data == y.Data;
                             }),
              "EbookMeta");
        return out;
    }

    // Declared ahead of the host and the holder, so it is destroyed after them.
    test::TempDir dir;
    TTestHost host;
    TOptionsHolder holder;
    TDateTimeFormatInfo dateTime;
    bool portable = false;
    std::string savedFile, savedDrive;
    TDriveServices savedDrives;
};

// A repeated subkey and name would make two options share one stored value. Integer limits are
// resolved for the test screen before they are compared, and a default may lie outside its range
// only if it is OptionNotSet.
TEST_F(OptionsTest, TableIsConsistent) {
    std::set<std::string> seen;
    TOptionsEnvironment env = host.Environment();
    for (const TOptionKey& k : OptionKeys()) {
        if (k.Type == TOptType::Special) continue;
        std::string id = std::string(k.SubKey) + "\\" + k.Name;
        EXPECT_TRUE(seen.insert(id).second) << "duplicate " << id;
        if (k.Type == TOptType::Int && k.Special == TOptSpecial::None) {
            int32_t min = DynValue(k.DynMin, k.Min, env), max = DynValue(k.DynMax, k.Max, env),
                    def = DynValue(k.DynDef, k.Def, env);
            EXPECT_LE(min, max) << id;
            if (def != OptionNotSet) {
                EXPECT_TRUE(def >= min && def <= max) << id;
            }
        }
    }
    // Keeps the loop from passing on a table that has lost its rows.
    EXPECT_GT(seen.size(), 240u);
}

TEST_F(OptionsTest, BareStoreGivesDefaults) {
    // The base storage class has nothing stored, so every read falls back to its default.
    TSettingsStorage bare;
    TOptions o = Fresh();
    holder.ReadOptions(o, bare);
    EXPECT_EQ(o.Internal.MainWnd.State, 2);
    // Integer division gives 1066 here and 850 for the help window below, both derived from the
    // 1600 x 900 screen of the host.
    EXPECT_EQ(o.Internal.MainWnd.cx, 4 * 1600 / 6);
    EXPECT_EQ(o.Internal.hlpwnd_y2, 17 * 900 / 18);
    EXPECT_EQ(o.Internal.OpenDlgSize, 1600 * 32768 + 600);
    EXPECT_EQ(o.Internal.LastChkForUpd, host.Environment().Today);
    EXPECT_EQ(o.View.DocBarWidth, 170);
    EXPECT_EQ(o.General.UsrName, "tester");
    EXPECT_EQ(o.General.FontSizes, DefaultFontSizes());
    EXPECT_EQ(o.Colors.ColPal.size(), 41u);
    EXPECT_EQ(o.Colors.ColDlg_CustCols[0], 0xFFFFFFFFu);
    EXPECT_EQ(o.Autocorrect.FileExts.size(), 62u);
    EXPECT_EQ(o.FontHistory, "Arial\r\nTimes New Roman\r\nVerdana");
    EXPECT_EQ(o.Internal.TOC.Title, "Table Of Contents");
    // Backups, favourites, address books and clips are the user's: their folders are in the
    // user's own data folder, never beside the program or in the folder it was started from.
    EXPECT_EQ(o.BackupFolder, (platform::UserDataFolder() / "Backup").string());
    EXPECT_EQ(o.Internal.FavFolder, (platform::UserDataFolder() / "Favorites").string());
    EXPECT_EQ(o.Internal.Envelopes.AddrBookFldr,
              (platform::UserDataFolder() / "Address Books").string());
    EXPECT_EQ(o.ClipLib.Folder, (platform::UserDataFolder() / "Clip Library").string());
    EXPECT_EQ(o.Internal.OptMsgs, std::vector<uint8_t>(48, 0));
    // 496 already includes the bit 32, as 256 + 128 + 64 + 32 + 16, so adding it leaves the
    // default unchanged.
    EXPECT_EQ(o.Spellcheck.Flags2, 496 | 32);
    EXPECT_TRUE(o.Edit.ViduzIrir); // spellcheck as you type (bit 7) is on by default
    EXPECT_FALSE(o.Edit.ViduzIrir_AutoDisabled);
    EXPECT_EQ(o.Edit.HLinkFormat.Underline, 1);
    EXPECT_EQ(o.Edit.HLinkFormat.Color, 16711680);
    EXPECT_EQ(o.Edit.HLinkFormat.Bold, NotSet);
    EXPECT_EQ(o.LoadSave.DocFolder, ProgramFolder); // the documents folder does not exist
    EXPECT_EQ(o.Internal.FindReplace.x, OptionNotSet);
    EXPECT_EQ(o.Print.BookletSize, INT_MAX);
}

TEST_F(OptionsTest, ConfigurationRoundTripsThroughBothStores) {
    const TOptions original = Changed();
    {
        // A copy is saved, so the original stays fixed for both halves of the test.
        TOptions o = original;
        holder.SaveToRegistry(o);
        TRegistryEx reg(dir / "registry");
        reg.Path = OptionsRootKey;
        TOptions back = Fresh();
        // Reading fills the shared date-time object again, so its contents are copied before the
        // load to have something to compare with.
        TDateTimeFormatInfo saved;
        saved.Assign(dateTime);
        holder.ReadOptions(back, reg);
        EXPECT_EQ(Differences(original, back), std::vector<std::string>{});
        // The load itself counts as a run.
        EXPECT_EQ(back.Internal.RunCount, original.Internal.RunCount + 1);
        ASSERT_EQ(dateTime.Items.size(), 1u); // only the modified language is stored
        EXPECT_EQ(dateTime.Items[0]->Overrides, saved.Items[0]->Overrides);
        EXPECT_EQ(dateTime.Items[0]->DefTimeFmt, 29);
        EXPECT_EQ(dateTime.LastUsedDateTimeCaseFormat, 3);
    }
    Changed(); // restores the date-time lists
    {
        TOptions o = original;
        std::string ini = (dir / "Mervolin.ini").string();
        holder.SaveToIniFile(o, ini);
        TIniFile in(ini, false);
        in.Path = OptionsRootKey;
        TOptions back = Fresh();
        holder.ReadOptions(back, in);
        EXPECT_EQ(Differences(original, back), std::vector<std::string>{});
        EXPECT_TRUE(dateTime.UpdDtTm);
    }
}

// The favourite fonts: read into the font manager, sorted and without repeats, when the options
// are loaded; written from it, whatever the record held, when they are saved.
TEST_F(OptionsTest, FavouriteFontsLiveWithTheFontManager) {
    TFontManager Fonts;
    TFontManager* const Was = FontManager;
    FontManager = &Fonts;
    // The destructor puts back the font manager and the global options even when an assertion
    // leaves the test early. Kept is copied at the moment PutBack is made, before the first start
    // changes Options. Fonts is declared earlier and so still exists when the global pointer is
    // switched back.
    struct TPutBack {
        TFontManager* Was;
        TOptions Kept = Options;
        ~TPutBack() {
            FontManager = Was;
            Options = Kept;
        }
    } PutBack{Was};
    // Each start reads the store anew.
    auto Start = [&] {
        TOptionsHolder H;
        H.SetHost(&host);
        H.RegistryFile = dir / "registry";
        H.LoadOptions();
    };
    Start(); // a bare store: the default list
    EXPECT_EQ(Fonts.FavoriteFonts,
              (std::vector<std::string>{"Arial", "Times New Roman", "Verdana"}));
    Fonts.FavoriteFonts = {"Courier New", "Georgia"};
    // A marker that must not come back: a save has to take the list from the font manager and
    // ignore this field.
    Options.FontHistory = "stale";
    holder.SaveOptions();
    // Emptied so that the names checked next can only have come from the store.
    Fonts.FavoriteFonts.clear();
    Start();
    EXPECT_EQ(Fonts.FavoriteFonts, (std::vector<std::string>{"Courier New", "Georgia"}));
    EXPECT_EQ(Options.FontHistory, "Courier New\r\nGeorgia");
    // A hand-edited store: unsorted, a repeat and an empty line.
    {
        // The writer goes out of scope at the end of this block, before the next start opens the
        // same file.
        TRegistryEx reg(dir / "registry");
        reg.Path = OptionsRootKey;
        // Two bars are one line break, so the four in a row make an empty line. The lines are
        // Verdana, an empty one, Arial and Verdana; sorting and dropping the empty and repeated
        // ones leaves two.
        reg.WriteLongString("FontHistory", "Verdana||||Arial||Verdana");
    }
    Start();
    EXPECT_EQ(Fonts.FavoriteFonts, (std::vector<std::string>{"Arial", "Verdana"}));
}

TEST_F(OptionsTest, IniFileHoldsEverySectionInOrder) {
    TOptions o = Fresh();
    std::string ini = (dir / "out.ini").string();
    holder.SaveToIniFile(o, ini);
    TIniFile in(ini, false);
    std::string text = test::ReadFileBytes(ini);
    std::string root = OptionsRootKey;
    size_t last = 0;
    // The closing bracket is part of each name, so that the plain Internal section is not confused
    // with one of its subsections. Every search starts where the last one matched, which makes a
    // section that comes too early count as missing.
    for (const char* sub : {"Internal]",
                            "Internal\\TOC]",
                            "Internal\\Envelopes]",
                            "Internal\\Envelopes\\AddrFont]",
                            "Internal\\Menus]",
                            "Internal\\MainWnd]",
                            "DefDocTemplates]",
                            "RecentDocs]",
                            "InsertPicture_Files]",
                            "Internal\\FindReplace]",
                            "NewDocParams]",
                            "Preview]",
                            "General]",
                            "View]",
                            "Edit]",
                            "LoadSave]",
                            "Print]",
                            "PageNum]",
                            "FontHistory]",
                            "SymbolHotKeys]",
                            "ColorScheme]",
                            "ColorScheme\\UsrSchemes]",
                            "Spellcheck]",
                            "Autocorrect]",
                            "SaveAsWeb]",
                            "ClipLib]",
                            "DateTime]",
                            "OverusedWords]",
                            "OverusedWords\\LangCustomData]",
                            "WritingData]",
                            "EbookMeta]"}) {
        size_t at = text.find("[" + root + sub, last);
        ASSERT_NE(at, std::string::npos) << sub;
        last = at;
    }
    // Read-only and unset values are not written.
    EXPECT_EQ(text.find("CipherStrength"), std::string::npos);
    in.Path = root;
    in.OpenKey("OverusedWords");
    EXPECT_EQ(in.ReadString("x", "absent"), "absent");
}

TEST_F(OptionsTest, StoredValuesAreNormalised) {
    std::string ini = (dir / "n.ini").string();
    std::string r = OptionsRootKey;
    // OptionsRootKey ends with its own separator, so section names are joined to it directly. Each
    // value below is one that a load has to correct or complete.
    test::WriteFileBytes(ini,
                         "[" + r +
                             "Internal\\MainWnd]\r\nState=1\r\n"
                             "[" +
                             r +
                             "General]\r\nNewDocsContNum=0\r\nNewDoc_Index=50\r\n"
                             "FontSizes=0800000001000000ffffffff18000000abc\r\n"
                             "[" +
                             r +
                             "Internal]\r\nSavePict_Index=7\r\nOptMsgs=8101\r\n"
                             "[" +
                             r +
                             "Print]\r\nBookletSize=27\r\n"
                             "[" +
                             r +
                             "ColorScheme]\r\nColPal=?\r\nColDlg_CustCols=12\r\n"
                             "[" +
                             r +
                             "DefDocTemplates]\r\nTemplate_RTF=BROUILLON.rtf\r\nDefDocFmt=ODT\r\n"
                             "[" +
                             r + "Spellcheck]\r\nFlags2=128\r\n");
    TIniFile in(ini, false);
    in.Path = r;
    TOptions o = Fresh();
    holder.ReadOptions(o, in);
    // A stored 1 is read as 0.
    EXPECT_EQ(o.Internal.MainWnd.State, 0);
    EXPECT_EQ(o.NewDoc.NewDoc_Index, 1);
    EXPECT_EQ(o.Internal.SavePict_Index, 1);
    // The text is hexadecimal, four bytes to a number, lowest byte first: 8, 1, -1 and 24, then
    // three digits that make no whole number. The sizes 1 and -1 are dropped as well as the
    // incomplete rest.
    EXPECT_EQ(o.General.FontSizes, (std::vector<int32_t>{8, 24}));
    // Only two answers were stored; the list is still brought to its full length.
    EXPECT_EQ(o.Internal.OptMsgs.size(), 48u);
    EXPECT_EQ(o.Internal.OptMsgs[0], 0x81);
    EXPECT_EQ(o.Print.BookletSize, 24);
    EXPECT_EQ(o.Colors.ColPal, std::vector<TColor>{-16777216});
    // A single byte is too short for the custom colours, so they keep their default.
    EXPECT_EQ(o.Colors.ColDlg_CustCols[15], 0xFFFFFFFFu);
    EXPECT_EQ(o.General.DefDocTemplates.Template_RTF, "Plain.rtf");
    EXPECT_EQ(o.General.DefDocTemplates.DefDocFmt, "");
    // The stored 128 gains the bit 32. Bit 7, which is the 128, also switches on ViduzIrir in the
    // next check.
    EXPECT_EQ(o.Spellcheck.Flags2, 160);
    EXPECT_TRUE(o.Edit.ViduzIrir);

    // The switch wins over the store: the same file gave 0 above and now gives 2.
    host.Switches = {swMaximized};
    TOptions m = Fresh();
    holder.ReadOptions(m, in);
    EXPECT_EQ(m.Internal.MainWnd.State, 2);
}

// The families never embedded in e-books are one a line, stored with "||" for each line break.
TEST_F(OptionsTest, EbookFontExceptionsStoreLineBreaksAsBars) {
    TOptions o = Fresh();
    o.LoadSave.EbookFntEmbedEx = "Arial\r\nSymbol";
    const std::string ini = (dir / "ebook.ini").string();
    holder.SaveToIniFile(o, ini);
    // The raw bytes are checked as well as the value read back, because a round trip alone would
    // accept any reversible encoding.
    EXPECT_NE(test::ReadFileBytes(ini).find("EbookFntEmbedEx=Arial||Symbol"), std::string::npos);
    TIniFile in(ini, false);
    in.Path = OptionsRootKey;
    TOptions back = Fresh();
    holder.ReadOptions(back, in);
    EXPECT_EQ(back.LoadSave.EbookFntEmbedEx, "Arial\r\nSymbol");
}

TEST_F(OptionsTest, ChoosingTheStore) {
    std::string ini = ProgramFolder + "Mervolin.ini";
    {
        TOptionsHolder h;
        h.SetHost(&host);
        host.Switches = {swLoadSettingsFromIni};
        // The exact type is compared because the INI and registry classes derive from this one and
        // would pass a dynamic_cast. A missing file leads to a store that holds nothing, with one
        // error shown.
        EXPECT_EQ(typeid(h.GetStorage()), typeid(TSettingsStorage));
        ASSERT_EQ(host.Errors.size(), 1u);
        EXPECT_EQ(host.Errors[0], "Cannot open file \"" + ini + "\"");
        EXPECT_EQ(h.GetStorage().Path, OptionsRootKey);
    }
    {
        // A portable start without the file reads the registry and saves a new INI file.
        portable = true;
        // Cleared so that only the portable start decides, not the switch left by the block above.
        host.Switches.clear();
        TOptionsHolder h;
        h.SetHost(&host);
        h.RegistryFile = dir / "registry";
        EXPECT_NE(dynamic_cast<TRegistryEx*>(&h.GetStorage()), nullptr);
        // The options were read from the registry, yet the save goes to the INI file beside the
        // program. The next holder then finds that file and reads from it.
        h.SaveOptions();
        EXPECT_TRUE(fs::exists(ini));
        TOptionsHolder next;
        next.SetHost(&host);
        EXPECT_NE(dynamic_cast<TIniFile*>(&next.GetStorage()), nullptr);
    }
    {
        portable = false;
        host.Switches = {swDontLoadSettings, swDontSaveSettings};
        TOptionsHolder h;
        h.SetHost(&host);
        // The folder name is used nowhere else before this, so its existence would show that
        // something was saved despite the switch.
        h.RegistryFile = dir / "never";
        EXPECT_EQ(typeid(h.GetStorage()), typeid(TSettingsStorage));
        h.SaveOptions();
        EXPECT_FALSE(fs::exists(dir / "never"));
    }
    {
        // Without a host of its own the holder reads the program's command line.
        test::WriteFileBytes(dir / "other.ini",
                             "[" + std::string(OptionsRootKey) + "General]\r\nDocsToKeep=4\r\n");
        // Both prefixes, slash and hyphen, are used, and the file name is the parameter that
        // follows -sfn.
        SetCommandLineParams({"/LoadSettingsFromIni", "-sfn", (dir / "other.ini").string()});
        TOptionsHolder h;
        h.RegistryFile = dir / "never";
        TSettingsStorage& s = h.GetStorage();
        // The store has been chosen by now, so the parameters can be cleared. This comes before
        // the assertions, so that a failure cannot leave them behind for other tests.
        SetCommandLineParams({});
        ASSERT_NE(dynamic_cast<TIniFile*>(&s), nullptr);
        s.OpenKey("General");
        // The fallback is 10, so a 4 can only come from the file.
        EXPECT_EQ(s.ReadInteger("DocsToKeep", 0, 30, 10), 4);
    }
}

TEST_F(OptionsTest, PerDocumentRecordsArePruned) {
    TOptions o = Fresh();
    int32_t today = host.Environment().Today;
    // Builds a record whose bytes 8 to 11 carry the given day, lowest byte first, as in Changed.
    auto stat = [](int32_t day) {
        std::array<uint8_t, 12> s{};
        for (int i = 0; i < 4; ++i)
            s[8 + i] = uint8_t(day >> (8 * i));
        return s;
    };
    test::WriteFileBytes(dir / "Alpha.rtf", "x");
    test::WriteFileBytes(dir / "alpha2.rtf", "x");
    std::string a = (dir / "Alpha.rtf").string(), a2 = (dir / "alpha2.rtf").string();
    // A record 10 days old stays and one of 181 days goes. The missing document goes because it is
    // on the program's drive, while the one elsewhere stays although its file does not exist
    // either.
    o.WritingData = {{a, stat(today - 10)},
                     {a2, stat(today - 181)},                       // too old
                     {(dir / "missing.rtf").string(), stat(today)}, // on the program's drive
                     {"/elsewhere/x.rtf", stat(today)}};
    // Makes the temporary folder the program's drive, so that missing.rtf is looked for and found
    // absent. TearDown puts the real location back.
    SetProgramLocation(ProgramFileName, dir.path().string());
    holder.SaveToRegistry(o);
    TRegistryEx reg(dir / "registry");
    reg.Path = OptionsRootKey;
    TOptions back = Fresh();
    holder.ReadOptions(back, reg);
    std::vector<std::string> names;
    for (auto& e : back.WritingData)
        names.push_back(e.FileName);
    // The two survivors do not come back in the order they were put in.
    EXPECT_EQ(names, (std::vector<std::string>{"/elsewhere/x.rtf", a}));
}

} // namespace
} // namespace mv
