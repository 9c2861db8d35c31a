// Running a reader over bytes in memory or over a file without the whole load: a windowless
// document, opening options and a load state whose input window is the bytes (with the four
// zero bytes behind them that the scanners may read) or the blocks of the file.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "files/LoadState.h"
#include "platform/base/Encoding.h"

namespace mv::test {

class TReaderRun {
public:
    TDoc Doc{true};
    TDocOpeningOptions Options;
    TDocLoadState State;

    // A memory source.
    explicit TReaderRun(const std::string& Bytes) : Bytes(Bytes.begin(), Bytes.end()) {
        this->Bytes.resize(Bytes.size() + 4, 0);
        Options.Source = 1;
        Options.Buffer = this->Bytes.data();
        Options.Size = int32_t(Bytes.size());
        Init();
        State.Buffer = this->Bytes.data();
        State.End = int32_t(Bytes.size());
        State.FileSize = int64_t(Bytes.size());
    }
    // A file source read in blocks.
    explicit TReaderRun(const std::filesystem::path& File) : Bytes(InputBufferSize, 0) {
        Options.Source = 0;
        Options.FileName = File.string();
        Init();
        State.ReadFileName = File.string();
        State.FileHandle = ::open(File.c_str(), O_RDONLY);
        State.FileSize = int64_t(std::filesystem::file_size(File));
        State.Buffer = Bytes.data();
    }
    ~TReaderRun() {
        if (State.FileHandle >= 0) ::close(State.FileHandle);
    }
    TReaderRun(const TReaderRun&) = delete;
    TReaderRun& operator=(const TReaderRun&) = delete;

    // The text of the paragraphs: plain bytes read in code page 1252, a paragraph mark as
    // "|", other special characters as "<kind>", pictures as "<pic>", Unicode records as
    // their characters; format records leave nothing.
    std::string Describe() const {
        WideString W;
        for (const auto& P : Doc.Paragraphs) {
            for (int32_t Pos = 0; Pos < P->Text.Size;) {
                const TTextItem Item = TextItemAt(P->Text, Pos);
                if (Item.Code == TTextItem::Plain) {
                    W += platform::MultiByteToWide(
                        1252, std::string_view(reinterpret_cast<const char*>(P->Text.Data + Pos),
                                               size_t(Item.Len)));
                } else if (Item.Code == rcSpecialChar) {
                    W += Item.Value == scParMark
                             ? u"|"
                             : platform::Utf8ToWide("<" + std::to_string(Item.Value) + ">");
                } else if (Item.Code == rcUnicodeChar) {
                    W += char16_t(Item.Value & 0xFFFF);
                } else if (Item.Code == rcPicture) {
                    W += u"<pic>";
                }
                Pos += Item.Len;
            }
        }
        return platform::WideToUtf8(W);
    }

    // The character buffers agree with the texts.
    bool CharsInStep() const {
        for (const auto& P : Doc.Paragraphs) {
            int32_t Chars = 0;
            for (int32_t Pos = 0; Pos < P->Text.Size;) {
                const TTextItem Item = TextItemAt(P->Text, Pos);
                Chars += Item.Chars();
                Pos += Item.Len;
            }
            if (Chars != P->Chars.Size) return false;
        }
        return true;
    }

private:
    std::vector<uint8_t> Bytes;

    void Init() {
        State.Doc = &Doc;
        State.Options = &Options;
        State.CurPar = &Doc.Par(0);
        State.DefaultCharFormat = DefaultCharFormat;
        State.DefaultParFormat = DefaultParFormat;
    }
};

// The character format in force at character Char of a paragraph (its records applied to the
// default format).
inline TCharFormat FormatAt(const TPar& P, int32_t Char) {
    TCharFormat F = DefaultCharFormat;
    int32_t Count = 0, Pos = 0;
    for (; Pos < P.Text.Size && Count <= Char;) {
        const TTextItem Item = TextItemAt(P.Text, Pos);
        if (Count + Item.Chars() > Char) break;
        Count += Item.Chars();
        Pos += Item.Len;
    }
    ApplyCharFormatRecords(F, P.Text.Bytes(), Pos);
    return F;
}

} // namespace mv::test
