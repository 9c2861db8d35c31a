// Reading RTF from memory in tests: a windowless document, a load state over the bytes, and
// the text of the result in a readable form.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "document/Doc.h"
#include "files/LoadState.h"
#include "files/RtfReader.h"
#include "platform/base/Encoding.h"
#include "tests/document/Fakes.h"

namespace mv::test {

class TRtfLoad {
public:
    explicit TRtfLoad(std::string_view Rtf) : Data(Rtf) {
        Doc = std::make_unique<TDoc>(true);
        Options.Source = 1;
        Options.Format = dfmtRtf;
        State.Doc = Doc.get();
        State.Options = &Options;
        State.Buffer = reinterpret_cast<uint8_t*>(Data.data());
        State.Pos = 0;
        State.End = int32_t(Data.size());
        State.FileSize = int64_t(Data.size());
        State.DefaultCharFormat = DefaultCharFormat;
        State.DefaultParFormat = DefaultParFormat;
        Ok = ReadRtf(State);
    }

    // The characters of every paragraph, paragraphs joined by "|" (the paragraph end itself
    // not shown); special characters and other character records as "<n>".
    std::string Text() const {
        std::string Out;
        for (size_t I = 0; I < Doc->Paragraphs.size(); ++I) {
            if (I) Out += '|';
            const TMemory& Chars = Doc->Paragraphs[I]->Chars;
            for (int32_t K = 0; K < Chars.Size; ++K) {
                const uint8_t B = Chars.Data[K];
                if (B == scParMark) continue;
                if (B < 32)
                    Out += "<" + std::to_string(B) + ">";
                else
                    Out += char(B);
            }
        }
        return Out;
    }

    // The text of every paragraph as the screen decodes it, in UTF-8, paragraphs joined by
    // "|" (the paragraph end not shown); characters below 32 as "<n>".
    std::string ShownText() const {
        std::string Out;
        for (size_t I = 0; I < Doc->Paragraphs.size(); ++I) {
            if (I) Out += '|';
            TPar& P = *Doc->Paragraphs[I];
            P.BuildWideText();
            for (const char16_t C : P.WideText()) {
                if (C == scParMark) continue;
                if (C < 32)
                    Out += "<" + std::to_string(int(C)) + ">";
                else
                    Out += platform::WideToUtf8(std::u16string_view(&C, 1));
            }
        }
        return Out;
    }

    // The character format in force at the end of paragraph Par's text.
    TCharFormat FormatAtEnd(int32_t Par) const {
        TCharFormat F = DefaultCharFormat;
        const TMemory& T = Doc->Paragraphs[size_t(Par)]->Text;
        ApplyCharFormatRecords(F, T.Bytes(), T.Size);
        return F;
    }

    TFakeServices Services;
    std::string Data;
    std::unique_ptr<TDoc> Doc;
    TDocOpeningOptions Options;
    TDocLoadState State;
    bool Ok = false;
};

} // namespace mv::test
