// What the plain-text and Write readers share: putting characters into the paragraph being
// filled (plain bytes in the code page of the font in force, the special characters of the
// text-import byte table, characters outside the code page as Unicode records), ending and
// starting paragraphs, and the readers' error message.
#pragma once

#include <cstdint>
#include <exception>
#include <utility>

#include "foundation/Exceptions.h"
#include "foundation/Formats.h"
#include "foundation/Memory.h"

namespace mv {

class TPar;
struct TDocLoadState;

// The special character of a byte in the text-import table (tab, line, page and column
// breaks, hyphens, dashes and the non-breaking space); 0 for other bytes.
uint8_t ImportSpecialChar(uint8_t Byte);

class TReaderText {
public:
    explicit TReaderText(TDocLoadState& State) : State(State) {}

    // Characters outside ASCII are written as bytes when this font's code page holds them.
    void SetCodePageFont(int32_t Font);
    // Gives P the paragraph format and the records of Prefix.
    void StartParagraph(TPar& P, const TMemory& Prefix, const TParFormat& Format);
    // Ends the paragraph being filled with a paragraph mark and appends a new paragraph to
    // the document that becomes the one being filled, started with StartParagraph.
    void EndParagraph(const TMemory& Prefix, const TParFormat& Format);

    // One byte of 8-bit text: a special character of the table, dropped when it is another
    // control byte, else a plain byte.
    void PutByte(uint8_t B);
    // Count >= 1 plain bytes (none a control byte or a byte of the table).
    void PutPlain(const uint8_t* Bytes, int32_t Count);
    // A character: as a byte of the code page when it has one, else as Unicode records.
    void PutChar(char32_t C);
    void PutUnit(char16_t U);
    // A record of a character (special characters, pictures): the record and its byte.
    void PutCharRecord(int Code, int32_t Value);
    // A record that is no character (formats).
    void PutRecord(int Code, int32_t Value);

private:
    TDocLoadState& State;
    uint32_t CodePage = 0;
    const uint8_t* Table = nullptr; // UTF-16 unit -> byte of CodePage, 0 when none
};

// The input ends at End of the window: a memory source, or the last block of a file.
bool AtInputEnd(const TDocLoadState& State, int32_t End);

// "Error opening document "%s"" as an error box for a file source.
void ShowReaderError(const TDocLoadState& State);

// Runs a reader object (constructed from the state and Args, then Read()) as a reader entry:
// True when it read to the end; a read error the user cancelled (told already) or the reader's
// error (told here) gives False.
template <class TReader, class... TArgs> bool RunTextReader(TDocLoadState& State, TArgs&&... Args) {
    try {
        TReader Reader(State, std::forward<TArgs>(Args)...);
        Reader.Read();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception&) {
        ShowReaderError(State);
        return false;
    }
}

} // namespace mv
