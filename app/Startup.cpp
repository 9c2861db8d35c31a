#include "app/Startup.h"

#include <vector>

#include "document/Hooks.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "files/DocFileServices.h"
#include "files/Encryption.h"
#include "docwindow/Hooks.h"
#include "docwindow/PrintSelection.h"
#include "files/Hooks.h"
#include "files/PictureConversion.h"
#include "files/ui/EncPswdForOpening.h"
#include "files/ui/EncPswdForSaving.h"
#include "formats/ColorQuantizer.h"
#include "formats/Jpeg.h"
#include "formats/PictureFormats.h"
#include "formats/ResampleImage.h"
#include "foundation/CodePages.h"
#include "foundation/Colors.h"
#include "foundation/Fonts.h"
#include "foundation/FormatDescr.h"
#include "foundation/Formats.h"
#include "foundation/Hooks.h"
#include "foundation/Kerning.h"
#include "foundation/Languages.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/Styles.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TabTables.h"
#include "foundation/Units.h"
#include "foundation/ui/Hooks.h"
#include "foundation/ui/MessageDlgForm.h"
#include "layout/Hooks.h"
#include "layout/LayoutServices.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "proofing/Hyphenation.h"
#include "proofing/Hyphenator.h"

namespace mv {

namespace {

// The layout's answers to the document: the page view state of its companion. It holds no
// state of its own, so one object serves every document for the whole run.
TDocLayoutServices StartupLayoutServices;

// Following a hyperlink with what exists today: portable paths of the settings store and the
// option to open linked documents in the program. Bringing an open document to the front,
// opening a file in the program and the clipboard come with the shell.
class TStartupLinkHost : public TLinkHost {
public:
    bool OpenHLinksInPlace() override { return Options.LoadSave.OpenHLinksInPlace; }
    std::string ExpandPortablePath(const std::string& Path) override {
        return mv::ExpandPortablePath(Path);
    }
};

// The remembered answers of the optional questions, kept in the options.
class TOptionsAnswers : public TOptionalAnswers {
public:
    uint8_t GetAnswer(uint8_t Index) const override {
        return Index < Options.Internal.OptMsgs.size() ? Options.Internal.OptMsgs[Index] : 0;
    }
    void SetAnswer(uint8_t Index, uint8_t Value) override {
        if (Index >= Options.Internal.OptMsgs.size())
            Options.Internal.OptMsgs.resize(size_t(Index) + 1, 0);
        Options.Internal.OptMsgs[Index] = Value;
    }
};

int32_t FontManagerFaceId(int32_t FontNumber) {
    const TRegFont* F = FontManager ? FontManager->RegFont(FontNumber) : nullptr;
    return F ? F->FontId : FontNumber;
}

} // namespace

void InitUnits() {
    InitDefaultCodePages();
    InitDefaultFormats(-1, -1, int32_t(platform::UserDefaultLcid()));
    RegisterPictureFormats();
}

void CreateGlobalManagers() {
    FontManager = new TFontManager();
    SetDefaultFormatFonts(FontManager->TimesFont, FontManager->ArialFont);
    ColorManager = new TColorManager();
    KerningManager = new TKerningManager();
    StyleManager = new TStyleManager();
    TabManager = new TTabManager();
    LayoutManager = new TLayoutManager();
    CreateOffscreenBitmaps();
    if (platform::Screen) SetScreenPixelsPerInch(platform::Screen->PixelsPerInch());
}

void FreeGlobalManagers() {
    // The hyphenation manager is created on first use and lives as long as the others.
    FreeHyphManager();
    FreeOffscreenBitmaps();
    delete LayoutManager;
    LayoutManager = nullptr;
    delete TabManager;
    TabManager = nullptr;
    delete StyleManager;
    StyleManager = nullptr;
    delete KerningManager;
    KerningManager = nullptr;
    delete ColorManager;
    ColorManager = nullptr;
    delete FontManager;
    FontManager = nullptr;
}

void InstallStartupHooks(TLinkHost& LinkHost, TOptionalAnswers& OptionalAnswers) {
    // The document: the layout's roles (line building, pagination, page view, painting, caret
    // geometry, word index), what it reads of the font manager, and the list handles the
    // format descriptions and styles name. The shell, proofing and the field code install the
    // rest when they come.
    TDocumentHooks doc;
    doc.SetLayout(&StartupLayoutServices);
    // Document commands load and write documents through the file subsystem.
    doc.Files = &FileDocServices();
    doc.FontCharset = &FontManagerCharset;
    doc.ResamplePicture = [](const platform::TBitmap& Source, platform::TBitmap& Dest) {
        ResampleBitmap(Source, Dest);
    };
    doc.ReducePictureColors = [](const platform::TBitmap& Source, int Level, platform::TBitmap& Out,
                                 const std::function<void(int32_t)>& Progress) {
        std::unique_ptr<platform::TBitmap> Reduced = ReduceBitmapColors(Source, Level, Progress);
        if (!Reduced) return false;
        Out.Assign(*Reduced);
        ReduceBitmapColorDepth(Out);
        return true;
    };
    doc.EncodeJpeg = [](const platform::TBitmap& Source, int Quality, std::vector<uint8_t>& Jpeg,
                        platform::TBitmap& Decoded) {
        TJPEGImage J;
        J.SetCompressionQuality(Quality);
        J.Assign(Source);
        J.Compress();
        Jpeg = J.Data();
        TJPEGImage Back;
        platform::TMemoryStream S(Jpeg);
        Back.LoadFromStream(S);
        Decoded.Assign(Back.Bitmap());
        return !Jpeg.empty();
    };
    doc.FontCovers = [](int32_t FontNumber, char16_t Ch) {
        return FontManager != nullptr && FontManager->FontCovers(FontNumber, Ch);
    };
    SetDocumentHooks(doc);

    TFoundationHooks f;
    // Message boxes: the window, the remembered answers in the options.
    f.MsgDlgPresenter = &MessageDlgWindowPresenter();
    f.OptionalAnswers = &OptionalAnswers;
    f.LinkHost = &LinkHost;
    // Fonts and formats through the font manager; lists through the document.
    f.FontFaceId = &FontManagerFaceId;
    f.FontDisplayName = [](int32_t Font) {
        return FontManager ? FontManager->GetRegFontName(Font) : std::string();
    };
    f.FormatTwips = [](int32_t Twips) { return FormatTwips(Twips); };
    f.ListKind = &ListKindOfHandle;
    f.ListIndents = &ListIndentsOfHandle;
    f.AskReplaceStyle = &AskReplaceStyleByMessage;
    // The window layer: pointer, cursors, desktop.
    f.MousePosition = [] { return platform::GetCursorPos(); };
    f.RegisterAppCursor = [](int32_t Number, const TPicturePixels& Picture) {
        if (!platform::Screen) return;
        platform::TBitmapPixels image;
        image.Width = Picture.Width;
        image.Height = Picture.Height;
        image.Pixels = Picture.Pixels;
        platform::Screen->RegisterCursor(Number, image, Picture.HotX, Picture.HotY);
    };
    f.SetCurrentCursor = [](int32_t Number) {
        if (platform::Screen) platform::Screen->SetCursor(Number);
    };
    f.WorkArea = [] {
        return platform::Screen ? platform::Screen->WorkAreaRect() : TRect{0, 0, 1024, 768};
    };
    // New fonts and forms feed the entropy pool that new encrypted files take their keys from.
    f.AddFontEntropy = [](uint8_t B) { GetEncryptionManager().AddEntropy(B); };
    SetFoundationHooks(f);

    // The foundation forms wait for the shell (commands, help, progress, toolbars).
    TFoundationUiHooks ui;
    ui.AddEntropy = [](uint8_t B) { GetEncryptionManager().AddEntropy(B); };
    SetFoundationUiHooks(ui);

    // Encrypted documents ask for their passwords through the password dialogs (the load and
    // save hosts come with the shell).
    TFilesHooks files;
    files.OpeningPasswordDialog = [](std::string& Password) {
        return QueryPasswordForOpening(Password);
    };
    files.SavingPasswordDialog = [](std::string& Password) {
        return QueryPasswordForSaving(Password);
    };
    // Save Picture As converts through the picture formats registered above.
    files.PictureConverter = &ConvertPictureFile;
    // Inserted picture files are stored with the smallest palette that holds their colours.
    files.ReduceColorDepth = [](platform::TBitmap& Bitmap) { ReduceBitmapColorDepth(Bitmap); };
    SetFilesHooks(files);

    // Line breaking: hyphenation points from proofing's hyphenation data.
    TLayoutHooks layout;
    layout.Hyphenator = &ProofingHyphenator();
    // Printing a selection prints a temporary Didido Vori holding it.
    layout.SelectionPrintCopy = &MakeSelectionPrintCopy;
    SetLayoutHooks(layout);

    // Document windows: their host (hot keys, commands, sounds, the main window) comes with
    // the shell.
    SetDocWindowHooks(TDocWindowHooks{});
}

void ResetStartupHooks() {
    SetDocWindowHooks(TDocWindowHooks{});
    SetLayoutHooks(TLayoutHooks{});
    SetFilesHooks(TFilesHooks{});
    SetFoundationUiHooks(TFoundationUiHooks{});
    SetFoundationHooks(TFoundationHooks{});
    SetDocumentHooks(TDocumentHooks{});
}

TStartupRoot::TStartupRoot()
    : FLinkHost(std::make_unique<TStartupLinkHost>()),
      FOptionalAnswers(std::make_unique<TOptionsAnswers>()) {
    // Every unit's initialisation, then the global managers, then what the windows need.
    InitUnits();
    CreateGlobalManagers();
    InstallStartupHooks(*FLinkHost, *FOptionalAnswers);
    FShell = MakeShellRoot();
    // Until the main window brings its idle handler, the application's idle step shows the
    // message boxes queued from other threads and deferred code.
    if (platform::Application)
        platform::Application->OnIdle = [](platform::TObject*, bool&) { ServePendingMsgDlg(); };
}

TStartupRoot::~TStartupRoot() {
    if (platform::Application) platform::Application->OnIdle = nullptr;
    ClearPendingMsgDlgs();
    ResetStartupHooks();
    FShell.reset();
    FreeGlobalManagers();
    DoneDefaultFormats();
    UnregisterPictureFormats();
}

} // namespace mv
