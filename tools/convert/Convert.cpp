// mv_convert FILE [--format=N] [--text] [--stats] [--render=DIR [--pages=N] [--zoom=PERCENT]]
//            [--pdf=FILE] [--write=FILE [--write-format=N|NAME] [--utf16]] [--password=TEXT]
//            [--pause-in-overwrite]
// Loads a document of any format the program reads (the format found from its content) into
// a windowless document, without starting the program (--format asks for one format code
// instead: 0 RTF, 5 Windows Write, 6 plain text, ...), and writes what was read: its text
// (UTF-8, one line per paragraph, every story in its order), statistics of what the document
// holds, images of its pages, or a PDF of them. Tests and benchmarks drive it; so can anyone who
// wants to see what the readers make of a file. --write saves the document read into FILE
// in format code N (6, plain text, unless told; --utf16 writes UTF-16 text), or in the format
// a name gives ("rtf", "doc", "docx", "cod", "txt", and "html" or "epub", the web page and the
// e-book the Save As Web Page and Save As eBook commands write), and prints the size written. --password opens an encrypted file and encrypts what --write writes in the
// encrypted format (code 4); it is never printed. --pause-in-overwrite is for kill tests: a
// --write over a file that is overwritten in place stops with half of the new bytes written,
// after printing "overwriting" on the error output, until the process is killed.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/Lists.h"
#include "files/DocFiles.h"
#include "files/Encryption.h"
#include "files/Hooks.h"
#include "files/LoadDocument.h"
#include "files/SaveToFile.h"
#include "files/WriterOutput.h"
#include "formats/epub/Ebook.h"
#include "foundation/CodePages.h"
#include "foundation/Formats.h"
#include "foundation/Styles.h"
#include "layout/HeadlessRender.h"
#include "platform/base/Encoding.h"
#include "platform/base/Heap.h"
#include "platform/base/Locale.h"
#include "platform/base/SafeSave.h"

namespace {

using namespace mv;

struct TConvertArgs {
    std::string File;
    bool Text = false;
    bool Stats = false;
    std::string RenderDir;
    int32_t Pages = 0; // 0: all
    int32_t Zoom = 100;
    std::string PdfFile;
    int32_t Format = dfmtDetect;
    std::string WriteFile;
    int32_t WriteFormat = dfmtText;
    bool Utf16 = false;
    std::string Password;
    bool HasPassword = false;
};

// The password given is the one answer to the question for it; a second question (a wrong
// password) gets none.
class TArgsLoadHost : public TLoadHost {
public:
    explicit TArgsLoadHost(const TConvertArgs& Args) : FArgs(Args) {}
    bool QueryOpenPassword(const std::string&, std::string& Password) override {
        if (!FArgs.HasPassword || FAsked) return false;
        FAsked = true;
        Password = FArgs.Password;
        return true;
    }

private:
    const TConvertArgs& FArgs;
    bool FAsked = false;
};

int Usage(const char* Program) {
    std::fprintf(stderr,
                 "usage: %s FILE [--format=N] [--text] [--stats] [--render=DIR [--pages=N] "
                 "[--zoom=PERCENT]] [--pdf=FILE] [--write=FILE [--write-format=N|NAME] [--utf16]] "
                 "[--password=TEXT] [--pause-in-overwrite]\n",
                 Program);
    return 2;
}

bool ParseNumber(const std::string& Text, long Min, long Max, int32_t& Value) {
    char* End = nullptr;
    const long N = std::strtol(Text.c_str(), &End, 10);
    if (Text.empty() || !End || *End || N < Min || N > Max) return false;
    Value = int32_t(N);
    return true;
}

const char* StoryName(int Story) {
    static const char* const Names[StoryCount] = {"body", "footnotes", "endnotes",
                                                  "headers and footers"};
    return Names[Story];
}

// The text of every paragraph, one line each, after its list label when it has one; a line
// break inside a paragraph stays a line break, a page break a form feed.
void WriteText(TDoc& Doc) {
    // A windowless load leaves list labels to its caller.
    Doc.UpdateListNumbers();
    std::string Out;
    for (int32_t p = 0; p < Doc.ParCount(); ++p) {
        TPar& P = Doc.Par(p);
        TDocRange R;
        MakeRange(p, 0, p, P.CharCount(), R);
        WideString W;
        if (P.HasListLabel()) P.GetListLabelText(W);
        WideString Text;
        Doc.GetRangeTextW(R, false, Text);
        W += Text;
        std::string Line = platform::WideToUtf8(W);
        // Line ends as "\n".
        std::string Clean;
        for (size_t i = 0; i < Line.size(); ++i)
            if (!(Line[i] == '\r' && i + 1 < Line.size() && Line[i + 1] == '\n')) Clean += Line[i];
        if (Clean.empty() || Clean.back() != '\n') Clean += '\n';
        Out += Clean;
    }
    std::fwrite(Out.data(), 1, Out.size(), stdout);
}

void WriteStats(TDoc& Doc, const TDocOpeningOptions& Options) {
    int64_t Chars = 0, Unicode = 0, Records = 0;
    for (int32_t I = 0; I < Doc.ParCount(); ++I) {
        const TPar* P = &Doc.Par(I);
        Chars += P->CharCount();
        for (int32_t Pos = 0; Pos < P->Text.Size;) {
            const TTextItem Item = TextItemAt(P->Text, Pos);
            Records += Item.IsRecord();
            Unicode += Item.Code == rcUnicodeChar;
            Pos += Item.Len;
        }
    }
    int32_t Bookmarks = 0, Notes = 0, Fields = 0;
    for (const auto& F : Doc.Fields) {
        if (F->Kind == fkBookmark)
            ++Bookmarks;
        else if (F->Kind == fkNoteText)
            ++Notes;
        else if (F->Kind == fkField)
            ++Fields;
    }
    std::printf("format: %d\n", Options.Format);
    std::printf("paragraphs: %d\n", Doc.ParCount());
    for (int Story = 0; Story < StoryCount; ++Story)
        std::printf("  %s: %d\n", StoryName(Story), Doc.StoryCounts[size_t(Story)]);
    std::printf("characters: %lld\n", static_cast<long long>(Chars));
    std::printf("unicode characters: %lld\n", static_cast<long long>(Unicode));
    std::printf("records: %lld\n", static_cast<long long>(Records));
    std::printf("sections: %zu\n", Doc.Sections.size());
    std::printf("styles: %d\n", Doc.Styles ? Doc.Styles->Count() : 0);
    std::printf("lists: %zu\n", Doc.Lists.size());
    std::printf("fields: %d\n", Fields);
    std::printf("bookmarks: %d\n", Bookmarks);
    std::printf("notes: %d\n", Notes);
    std::printf("objects: %zu\n", Doc.Objects.size());
}

// The document paginated in Print Layout view; its pages (the first Pages of them, or all)
// written into DIR as "page-N.png", and all of them into PdfFile as one PDF document.
bool Render(TDoc& Doc, const TConvertArgs& Args) {
    // A windowless load leaves list labels to its caller; pages show them.
    Doc.UpdateListNumbers();
    const int32_t Count = PaginateForRender(Doc, Args.Zoom);
    bool Ok = true;
    if (!Args.RenderDir.empty()) {
        std::error_code Ec;
        std::filesystem::create_directories(Args.RenderDir, Ec);
        THeadlessPageParams Params;
        Params.Zoom = Args.Zoom;
        const int32_t Last = Args.Pages > 0 ? std::min(Args.Pages, Count) : Count;
        for (int32_t I = 0; I < Last; ++I) {
            const std::filesystem::path Png =
                std::filesystem::path(Args.RenderDir) / ("page-" + std::to_string(I + 1) + ".png");
            auto Image = RenderPage(Doc, I, Params);
            if (!Image || !Image->SaveToPng(Png)) {
                std::fprintf(stderr, "cannot write %s\n", Png.c_str());
                Ok = false;
                break;
            }
            std::printf("%s\n", Png.c_str());
        }
    }
    if (!Args.PdfFile.empty()) {
        if (!RenderPagesToPdf(Doc, -1, Args.PdfFile)) {
            std::fprintf(stderr, "cannot write %s\n", Args.PdfFile.c_str());
            Ok = false;
        } else {
            std::printf("%s\n", Args.PdfFile.c_str());
        }
    }
    return Ok;
}

// The write formats that are no document format codes: a web page and an e-book.
constexpr int32_t WriteHtmlPage = 100;
constexpr int32_t WriteEpub = 101;

// A --write-format value: a format code, or its name.
bool ParseWriteFormat(const std::string& Text, int32_t& Format) {
    static const std::pair<const char*, int32_t> Names[] = {
        {"rtf", dfmtRtf},       {"doc", dfmtWord97},        {"docx", dfmtDocx},
        {"cod", dfmtEncrypted}, {"txt", dfmtText},          {"html", WriteHtmlPage},
        {"epub", WriteEpub}};
    for (const auto& [Name, Code] : Names)
        if (Text == Name) {
            Format = Code;
            return true;
        }
    return ParseNumber(Text, 0, dfmtText, Format);
}

// Writes the e-book of the document with the metadata its properties give.
bool SaveEpub(TDoc& Doc, const TConvertArgs& Args) {
    try {
        ExportEbook(Doc, Args.WriteFile, EbookMetaOfDocument(Doc, Args.WriteFile),
                    EbookSettingsFromOptions());
    } catch (const EEbookError& E) {
        std::fprintf(stderr, "cannot write %s: %s\n", Args.WriteFile.c_str(), E.what());
        return false;
    }
    return true;
}

// Saves the document as Args.WriteFile; the size written, or an error.
bool Save(TDoc& Doc, const TConvertArgs& Args) {
    if (Args.WriteFormat == dfmtEncrypted) {
        if (!Args.HasPassword) {
            std::fprintf(stderr, "cannot write %s: the encrypted format needs --password\n",
                         Args.WriteFile.c_str());
            return false;
        }
        DocFiles(Doc).EncPassword = GetEncryptionManager().ScrambleString(Args.Password);
    }
    TDocSavingOptions Options;
    Options.Format = Args.WriteFormat;
    Options.Flags = Args.Utf16 ? dsfUtf16 : 0;
    if (Args.WriteFormat == WriteHtmlPage) {
        // As the Save As Web Page command writes it.
        Options.Format = dfmtText;
        Options.Flags = dsfHtml | dsfCopy;
    }
    Doc.GetMainTextRange(Options.Range);
    Doc.FileName = Args.WriteFile;
    if (Args.WriteFormat == WriteEpub ? !SaveEpub(Doc, Args)
                                      : DocFiles(Doc).SaveToFile(Options) != 0) {
        std::fprintf(stderr, "cannot write %s\n", Args.WriteFile.c_str());
        return false;
    }
    std::error_code Ec;
    std::printf("%s: %lld bytes\n", Args.WriteFile.c_str(),
                static_cast<long long>(std::filesystem::file_size(Args.WriteFile, Ec)));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    mv::platform::TuneHeap();
    TConvertArgs Args;
    for (int i = 1; i < argc; ++i) {
        const std::string Arg = argv[i];
        if (Arg == "--text")
            Args.Text = true;
        else if (Arg == "--stats")
            Args.Stats = true;
        else if (Arg.rfind("--render=", 0) == 0)
            Args.RenderDir = Arg.substr(9);
        else if (Arg.rfind("--pages=", 0) == 0) {
            if (!ParseNumber(Arg.substr(8), 1, 100000, Args.Pages)) return Usage(argv[0]);
        } else if (Arg.rfind("--format=", 0) == 0) {
            if (!ParseNumber(Arg.substr(9), 0, dfmtDetect, Args.Format)) return Usage(argv[0]);
        } else if (Arg.rfind("--zoom=", 0) == 0) {
            if (!ParseNumber(Arg.substr(7), 10, 500, Args.Zoom)) return Usage(argv[0]);
        } else if (Arg.rfind("--write=", 0) == 0) {
            Args.WriteFile = Arg.substr(8);
            if (Args.WriteFile.empty()) {
                std::fprintf(stderr, "--write= needs a file name\n");
                return Usage(argv[0]);
            }
        } else if (Arg.rfind("--write-format=", 0) == 0) {
            // The format codes a document is written in (0 to 5, and 6 plain text) or a name.
            if (!ParseWriteFormat(Arg.substr(15), Args.WriteFormat)) {
                std::fprintf(stderr, "unknown --write-format: %s\n", Arg.substr(15).c_str());
                return Usage(argv[0]);
            }
        } else if (Arg.rfind("--password=", 0) == 0) {
            Args.Password = Arg.substr(11);
            Args.HasPassword = true;
        } else if (Arg == "--pause-in-overwrite") {
            mv::platform::SetSafeSaveOverwritePause([] {
                std::fputs("overwriting\n", stderr);
                std::fflush(stderr);
                for (;;)
                    ::pause();
            });
        } else if (Arg == "--utf16") {
            Args.Utf16 = true;
        } else if (Arg.rfind("--pdf=", 0) == 0) {
            Args.PdfFile = Arg.substr(6);
        } else if (Arg.rfind("--", 0) == 0 || !Args.File.empty())
            return Usage(argv[0]);
        else
            Args.File = Arg;
    }
    if (Args.File.empty()) return Usage(argv[0]);
    if (!Args.Text && !Args.Stats && Args.RenderDir.empty() && Args.PdfFile.empty() &&
        Args.WriteFile.empty())
        Args.Text = true;

    int Result = 0;
    {
        // The program's start without its windows: code pages, formats, picture formats, the
        // managers and the hooks that reading, laying out and writing use.
        TWindowlessRoot Root;
        TDoc Doc(true);
        // A conversion asks nothing: a file another process holds is read from a copy, and
        // a file of no known format is read as plain text.
        DocFiles(Doc).NoQuestions = true;
        TArgsLoadHost Host(Args);
        TFilesHooks Hooks = FilesHooks();
        Hooks.Load = &Host;
        const TFilesHooksScope Scope(Hooks);
        TDocOpeningOptions Options;
        Options.Source = 0;
        Options.Format = Args.Format;
        Options.FileName = Args.File;
        const bool Loaded = LoadDocument(Doc, Options);
        if (!Loaded) {
            if (Doc.FormatCode == dfmtEncrypted)
                std::fprintf(stderr, "cannot load %s: %s\n", Args.File.c_str(),
                             Args.HasPassword ? "the password does not open this encrypted file"
                                              : "the file is encrypted; give its --password");
            else
                std::fprintf(stderr, "cannot load %s\n", Args.File.c_str());
            return 1;
        }
        if (Args.Text) WriteText(Doc);
        if (Args.Stats) WriteStats(Doc, Options);
        if ((!Args.RenderDir.empty() || !Args.PdfFile.empty()) && !Render(Doc, Args)) Result = 1;
        if (!Args.WriteFile.empty() && !Save(Doc, Args)) Result = 1;
    }
    return Result;
}
