#include "app/core/WindowlessRoot.h"

#include <functional>
#include <vector>

#include "document/Hooks.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "files/DocFileServices.h"
#include "files/Encryption.h"
#include "files/Hooks.h"
#include "files/PictureConversion.h"
#include "formats/docx/DocxReader.h"
#include "formats/docx/DocxWriter.h"
#include "formats/html/HtmlWriter.h"
#include "formats/images/ColorQuantizer.h"
#include "formats/images/Jpeg.h"
#include "formats/images/PictureFormats.h"
#include "formats/images/ResampleImage.h"
#include "formats/odt/OdtReader.h"
#include "formats/word/WordReader.h"
#include "formats/word/WordWriter.h"
#include "foundation/CodePages.h"
#include "foundation/Colors.h"
#include "foundation/Fonts.h"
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
#include "foundation/TabTables.h"
#include "foundation/Units.h"
#include "layout/Hooks.h"
#include "layout/LayoutServices.h"
#include "platform/base/Encoding.h"
#include "platform/base/Folders.h"
#include "platform/base/Streams.h"
#include "platform/system/Keyboard.h"
#include "proofing/Autocorrect.h"
#include "proofing/AutocorrectEngine.h"
#include "proofing/Hyphenation.h"
#include "proofing/Hyphenator.h"
#include "proofing/OverusedWords.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/SpellcheckServices.h"

namespace mv {

// The managers every library reaches through its global pointer (FontManager, ...): made in
// this order, freed in reverse. While they live the pointers refer to them; afterwards each
// pointer is what it was before (null in the program).
struct TGlobalManagers {
    template <class T> struct TSlot {
        T*& Global;
        T* Previous;
        std::unique_ptr<T> Owned;
        explicit TSlot(T*& G) : Global(G), Previous(G), Owned(std::make_unique<T>()) {
            Global = Owned.get();
        }
        ~TSlot() {
            Owned.reset();
            Global = Previous;
        }
        TSlot(const TSlot&) = delete;
        TSlot& operator=(const TSlot&) = delete;
    };
    TSlot<TFontManager> Fonts{FontManager};
    TSlot<TColorManager> Colors{ColorManager};
    TSlot<TKerningManager> Kerning{KerningManager};
    TSlot<TStyleManager> Styles{StyleManager};
    TSlot<TTabManager> Tabs{TabManager};
    TSlot<TLayoutManager> KeyboardLayouts{LayoutManager};
};

namespace {

// Following a hyperlink with what exists without the shell: portable paths of the settings
// store and the option to open linked documents in the program. Bringing an open document to
// the front, opening a file in the program and the clipboard come with the shell.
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

// Unit initialisation: default code pages, the default format records and the picture formats.
void InitUnits() {
    InitDefaultCodePages();
    InitDefaultFormats(-1, -1, int32_t(platform::UserDefaultLcid()));
    RegisterPictureFormats();
}

void InstallWindowlessHooks(TDocLayoutServices& Layout, TLinkHost& LinkHost,
                            TOptionalAnswers& OptionalAnswers) {
    // The document: the layout's roles (line building, pagination, page view, painting, caret
    // geometry, word index), what it reads of the font manager, and the list handles the
    // format descriptions and styles name. The shell, proofing and the field code install the
    // rest when they come.
    TDocumentHooks doc;
    doc.SetLayout(&Layout);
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
    // The dictionary capitalisation of words from the spellcheck manager.
    doc.Proofing = &SpellcheckDocServices();
    SetDocumentHooks(doc);

    TFoundationHooks f;
    // Message boxes: the remembered answers in the options (the window comes with the
    // program's root).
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
    // New fonts and forms feed the entropy pool that new encrypted files take their keys from.
    f.AddFontEntropy = [](uint8_t B) { GetEncryptionManager().AddEntropy(B); };
    // Language boxes mark and list the languages with a spellchecker.
    f.SpellcheckerLanguages = &RegisteredSpellcheckLanguages;
    f.HasSpellchecker = &LanguageHasSpellchecker;
    // Upper-casing and comparing French text drops the capitals' accents when the French
    // autocorrect options accept unaccented capitals.
    f.UnaccentedCapitals = [](uint32_t Lcid) {
        return (GetAutocorrectManager().GetLangOptions(Lcid).Flags & acfFrenchUnaccentedCaps) != 0;
    };
    SetFoundationHooks(f);

    // The spellcheck manager is made on first use (descriptions then, lexicons only when a
    // word of their language is checked), so nothing of it is loaded before the first window.
    // Words of a user dictionary that cannot be written go to the user's data folder.
    TSpellcheckHooks spell;
    spell.UserDataFolder = platform::UserDataFolder().string();
    // Ligatures, exceptions and replace pairs come from the autocorrect manager (its languages
    // load on first request).
    spell.Autocorrect = &AutocorrectSpellData();
    SetSpellcheckHooks(spell);

    // The load and save hosts, with the password dialogs of encrypted documents, come with
    // the shell.
    TFilesHooks files;
    // Save Picture As converts through the picture formats registered above.
    files.PictureConverter = &ConvertPictureFile;
    // Inserted picture files are stored with the smallest palette that holds their colours.
    files.ReduceColorDepth = [](platform::TBitmap& Bitmap) { ReduceBitmapColorDepth(Bitmap); };
    // The readers and writers of the formats beyond RTF, Write and plain text.
    files.OdtReader = &ReadOpenDocument;
    files.DocxWriter = &WriteDocx;
    files.Word97Writer = &word::WriteWordDocument;
    files.DocxReader = &ReadDocx;
    files.Word97Reader = &ReadWordDocument;
    files.HtmlWriter = &WriteHtml;
    SetFilesHooks(files);

    // Autocorrect runs as document opcodes 27 and 28; Caps Lock is the desktop's (X11 only).
    RegisterAutocorrectMethods();
    TAutocorrectHooks autocorrect;
    autocorrect.CapsLockOn = [] { return platform::IsCapsLockOn(); };
    autocorrect.SwitchCapsLockOff = [] { platform::SwitchCapsLockOff(); };
    SetAutocorrectHooks(std::move(autocorrect));

    // Line breaking: hyphenation points from proofing's hyphenation data.
    TLayoutHooks layout;
    layout.Hyphenator = &ProofingHyphenator();
    SetLayoutHooks(layout);
}

} // namespace

TWindowlessRoot::TWindowlessRoot()
    : FLinkHost(std::make_unique<TStartupLinkHost>()),
      FOptionalAnswers(std::make_unique<TOptionsAnswers>()),
      FLayoutServices(std::make_unique<TDocLayoutServices>()) {
    // Every unit's initialisation, then the global managers, then the hooks.
    InitUnits();
    FManagers = std::make_unique<TGlobalManagers>();
    SetDefaultFormatFonts(FontManager->TimesFont, FontManager->ArialFont);
    CreateOffscreenBitmaps();
    InstallWindowlessHooks(*FLayoutServices, *FLinkHost, *FOptionalAnswers);
}

TWindowlessRoot::~TWindowlessRoot() {
    // Spellcheckers write their changed dictionaries, descriptions and caches as they go.
    FreeOverusedWordsData();
    FreeSpellcheckGlobals();
    SetSpellcheckHooks(TSpellcheckHooks{});
    SetAutocorrectHooks(TAutocorrectHooks{});
    UnregisterAutocorrectMethods();
    SetLayoutHooks(TLayoutHooks{});
    SetFilesHooks(TFilesHooks{});
    SetFoundationHooks(TFoundationHooks{});
    SetDocumentHooks(TDocumentHooks{});
    // The hyphenation manager is created on first use and lives as long as the others.
    FreeHyphManager();
    FreeAutocorrectManager();
    FreeOffscreenBitmaps();
    FManagers.reset();
    DoneDefaultFormats();
    UnregisterPictureFormats();
}

} // namespace mv
