// EPUB 2.0 export: a document as a ZIP package with an OPF package document, an NCX table of
// contents, one style sheet built from the document's most used formats, XHTML 1.1 chapter
// files cut at headings, new pages and a size limit, pictures, symbol glyphs and, when asked,
// the font files of the fonts in use.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"

namespace mv {

class TDoc;

// The book's metadata: ten texts in this order.
enum TEbookField : int {
    efTitle,
    efAuthor,
    efSubject,
    efDescription,
    efPublisher,
    efIdentifier,
    efCoverage,
    efRights,
    efPrice,
    efDate,
    EbookFieldCount
};
struct TSaveDocAsEbook_Options {
    std::array<WideString, EbookFieldCount> Fields;
    WideString& operator[](int F) { return Fields[size_t(F)]; }
    const WideString& operator[](int F) const { return Fields[size_t(F)]; }
    bool operator==(const TSaveDocAsEbook_Options&) const = default;
};

// A failure of the export (a file that could not be written or copied), with its message.
struct EEbookError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What an export may take from outside the document.
struct TEbookSettings {
    int32_t Margins = 2;          // page margins in percent (0 to 40)
    bool EmbedFonts = false;      // copy the installed files of the fonts in use
    std::string EmbedExceptions;  // families never embedded, one a line ("||" also separates)
    int32_t MaxRuns = 6;          // export runs at most, the size retries included
    // The installed font files (family, style 1 bold + 2 italic, file); empty: the system's.
    struct TFontFile {
        std::string Family;
        int32_t Style = 0;
        std::string File;
    };
    std::function<std::vector<TFontFile>()> FontFiles;
};
// The e-book settings of the options ("EbookMargins", "EbookFntEmbed", "EbookFntEmbedEx").
TEbookSettings EbookSettingsFromOptions();

// What the export did: the runs made, and the last run's figures.
struct TEbookExportInfo {
    int32_t Runs = 0;
    int32_t SoftBreaks = 0;
    int64_t TotalSize = 0;
    int64_t LargestChapter = 0;
    int32_t SizeLimit = 0; // the limit of the last run
};

// Writes Doc as an EPUB file; the document is left as it was. Throws EEbookError.
void ExportEbook(TDoc& Doc, const std::string& FileName, const TSaveDocAsEbook_Options& Meta,
                 const TEbookSettings& Settings, TEbookExportInfo* Info = nullptr);

// The chapter file name of a number: at least three digits, then ".html".
std::string EpubChapterFileName(int32_t Number);
// The sort form of an author's name ("la Fontaine, Jean de").
WideString EpubFileAs(const WideString& Author);
// The two-letter code of a language identifier's primary language; "en" when unknown.
std::string EpubLanguageCode(int32_t Lcid);
// YYYY, YYYY-MM or YYYY-MM-DD with year 1-9999, month 1-12, day 1-31.
bool IsValidPublicationDate(const WideString& Date);

// The font families of an exceptions text: one a line, "||" standing for a line break.
std::vector<std::string> SplitFontFamilies(std::string Text);
// The metadata of a document's properties: its title, else the name of FileName without folder
// and extension; its author, else the personal user name (the login name while that is empty);
// its subject; its comments as description; today's date (YYYY-MM-DD); the other fields empty.
TSaveDocAsEbook_Options EbookMetaOfDocument(const TDoc& Doc, const std::string& FileName);

// ---- Remembered metadata ("EbookMeta") -----------------------------------------------------

// The three-letter tags of the ten fields.
extern const std::array<std::string_view, EbookFieldCount> EbookMetaTags;
// The records of the non-empty fields: tag, 32-bit little-endian byte length, UTF-16LE text.
std::vector<uint8_t> EncodeEbookMeta(const TSaveDocAsEbook_Options& Meta);
// Fills the fields of the known tags, skipping other records by their length. False (with
// what was read before kept) on a record that runs past the end or has an odd length.
bool DecodeEbookMeta(const uint8_t* Data, size_t Size, TSaveDocAsEbook_Options& Meta);

// The key a document's metadata is remembered under: "Didido Vori" for that document, else
// its file name.
std::string EbookMetaKey(const TDoc& Doc, const std::string& DididoVoriFile);
// The remembered metadata of Key (from the options' "EbookMeta"); false when there is none.
bool FindEbookMeta(const std::string& Key, TSaveDocAsEbook_Options& Meta);
// Stores Meta under Key (the entry is created when absent).
void StoreEbookMeta(const std::string& Key, const TSaveDocAsEbook_Options& Meta);

} // namespace mv
