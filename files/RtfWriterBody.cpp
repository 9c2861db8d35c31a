// The body of a written RTF file: the range's paragraphs with their sections, list labels,
// formats, special characters, fields, bookmarks, notes, headers and footers.
#include <algorithm>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Lists.h"
#include "files/RtfWriter.h"
#include "files/WrittenRange.h"
#include "foundation/TabTables.h"

namespace mv {

namespace {

// Digit table for the two-digit escapes in WriteParagraphText: the high four bits pick the first
// digit, the low four the second. Byte 31, for instance, is 1 and 15, so it goes out as \'1f.
constexpr char BodyHexDigits[] = "0123456789abcdef";

// Date and time fields: CREATEDATE, SAVEDATE, PRINTDATE, DATE, TIME.
bool IsDateTimeField(uint8_t Type) {
    // The answer decides whether WriteFieldMark puts a language word into the field instruction.
    // The result of such a field depends on the language when a reader computes it again.
    return Type == 21 || Type == 22 || Type == 23 || Type == 31 || Type == 32;
}

} // namespace

// Whether the range reaches the end of the section (its last paragraph lies before To.Par,
// or is To.Par and To.Char is that paragraph's character count). The section bounds are
// current: WriteBody brings them up to date first.
bool TRtfWriter::RangeReachesSectionEnd(const TSection& Section) const {
    return Section.RangeReachesEnd(State.Options.Range);
}

// A backslash followed by a carriage return means the same to an RTF reader as the paragraph word,
// and is shorter.
void TRtfWriter::WriteParEnd() {
    if (CompactText) {
        WriteRaw("\\\r");
    } else {
        WriteWord(rwPar);
    }
}

// Writes the plain character and paragraph state and sets CurrentChar and CurrentPar to match.
// Later code writes differences against these two, so a word written without updating them, or the
// reverse, would leave the following text in the wrong format.
void TRtfWriter::ResetForText() {
    WriteWord(rwPlain);
    WriteWordNum(rwF, FileFontNumber(DefaultCharFormat.Font));
    WriteWordNum(rwFs, DefaultCharFormat.Size);
    WriteWord(rwPard);
    CurrentChar = DefaultCharFormat;
    // The plain word puts a reader back to the document's default language, not to that of
    // DefaultCharFormat, so the language is tracked separately here.
    CurrentChar.Language = DocLanguage;
    CurrentPar = DefaultParFormat;
}

// ---- Body ------------------------------------------------------------------------------------

void TRtfWriter::WriteBody() {
    const TDocRange& R = State.Options.Range;
    // A range outside the document, or one that runs backwards over paragraphs, writes nothing.
    // Character positions are not checked here; WriteParagraphOf clamps them.
    if (R.From.Par < 0 || R.To.Par >= Doc.ParCount() || R.From.Par > R.To.Par) return;
    Doc.UpdateSectionBounds();
    // Page setup, headers and footers go ahead of the text, and just when the body range takes in
    // the section's end. A range that stops inside its first section is written without them.
    if (Doc.StoryOfPar(R.From.Par) == stBody) {
        if (TSection* S = Doc.SectionOfPar(R.From.Par))
            if (RangeReachesSectionEnd(*S)) WriteSectionProps(*S);
    }
    WriteWordNum(rwFet, Tables.RangeHasEndnotes ? 1 : 0);
    if (Tables.RangeHasFootnotes || Tables.RangeHasEndnotes) {
        // Pairs of a destination and the separator character it holds. Footnotes and endnotes have
        // destinations of their own but share the two characters. The star in front lets a reader
        // that does not know the destination skip the group.
        static constexpr std::pair<int32_t, int32_t> Separators[] = {{rwFtnsep, rwChftnsep},
                                                                     {rwFtnsepc, rwChftnsepc},
                                                                     {rwAftnsep, rwChftnsep},
                                                                     {rwAftnsepc, rwChftnsepc}};
        for (const auto& Sep : Separators) {
            WriteRaw("{\\*");
            WriteWord(Sep.first);
            WriteWord(rwPard);
            WriteWord(rwPlain);
            WriteWord(Sep.second);
            WriteParEnd();
            CloseGroup();
        }
    }
    ResetForText();
    // With a range from paragraph 2 to 5, paragraph 2 is written from From.Char on, 3 and 4 whole,
    // and 5 up to To.Char. Progress is reported as 1, 2 and 3; the last paragraph is not reported.
    if (R.From.Par == R.To.Par) {
        WriteParagraphRange(R.From.Par, R.From.Char, R.To.Char);
    } else {
        WriteParagraphRange(R.From.Par, R.From.Char, Doc.Par(R.From.Par).CharCount());
        State.ProgressCount = 1;
        State.ReportSaveProgress();
        for (int32_t P = R.From.Par + 1; P < R.To.Par; ++P) {
            WriteParagraphRange(P, 0, Doc.Par(P).CharCount());
            ++State.ProgressCount;
            State.ReportSaveProgress();
        }
        WriteParagraphRange(R.To.Par, 0, R.To.Char);
    }
    // Fields whose end lies behind the range are ended here, the latest opened first, by passing
    // WriteFieldMark an end record built for the purpose. Without this the braces of a cut-off
    // field would stay open.
    while (!OpenFields.empty()) {
        TField* F = OpenFields.back();
        uint8_t Record[ControlRecordSize];
        EncodeControlRecord(Record, rcFieldEnd, int32_t(F->Handle()));
        const size_t Before = OpenFields.size();
        WriteFieldMark(Record, R.To.Par, R.To.Char);
        // WriteFieldMark normally takes the field off the list. When it returns early, for example
        // because the handle finds no field, the entry is dropped here so that the loop ends.
        if (OpenFields.size() == Before) OpenFields.pop_back();
    }
    // A file whose range stops before the last paragraph's end still gets a closed paragraph. Text
    // written to memory is left open, so it can be told from a whole paragraph.
    if (!State.Options.ToMemory && R.To.Char < Doc.Par(R.To.Par).CharCount()) WriteWord(rwPar);
}

// ---- Paragraphs ------------------------------------------------------------------------------

void TRtfWriter::WriteParagraphRange(int32_t Par, int32_t StartChar, int32_t EndChar) {
    // The label paragraph has no index, so WriteListLabel calls WriteParagraphOf directly; a
    // negative index stops here.
    if (Par < 0 || Par >= Doc.ParCount()) return;
    WriteParagraphOf(Doc.Par(Par), Par, StartChar, EndChar);
}

// Writes the label as a text group ahead of its paragraph, for readers that do not build list
// labels themselves. The caller has made sure that P has a label paragraph. The label goes through
// WriteParagraphOf with index -1, which leaves out paragraph words and keeps a label from getting
// a label of its own.
void TRtfWriter::WriteListLabel(TPar& P) {
    TPar& Label = *P.LabelPar();
    const TCharFormat SavedChar = CurrentChar;
    const TParFormat SavedPar = CurrentPar;
    TPar* SavedParagraph = CurrentParagraph;
    WriteRaw("{");
    WriteWord(rwListtext);
    ResetForText();
    CurrentPar = P.ParFormat;
    // A picture bullet stands in the label as the first character of the level text.
    TMemory KeptText;
    bool Replaced = false;
    if (Label.CharCount() > 0 && Label.Chars.Data[0] == PictureCharByte) {
        const int32_t Off = Label.CharIndexToOffset(0);
        const TAutoList* List = P.ParFormat.GetList();
        const WideString& LevelText =
            List ? List->LevelOf(P.ParFormat.ListLevel).LevelText : WideString();
        if (IsControlRecordAt(Label.Text.Bytes(), Off)) {
            // The label's text is changed in place for the write, so the original is kept and put
            // back below; otherwise the picture bullet would be lost from the open document.
            KeptText = Label.Text;
            // A level text that starts with a level's number (bytes 0 to 8) or another
            // control byte, or with a character beyond 8 bits, has no bullet to show: the
            // usual bullet, byte 183, stands in.
            const uint8_t Byte = LevelText.empty() || LevelText[0] > 255 || LevelText[0] < 32
                                     ? uint8_t(183)
                                     : uint8_t(LevelText[0]);
            // One record is replaced by one byte, so the label has the same number of characters
            // before and after.
            Label.Text.Delete(Off, ControlRecordSize);
            Label.Text.Insert(&Byte, Off, 1);
            Replaced = true;
        }
    }
    if (Label.CharCount() > 0) WriteParagraphOf(Label, -1, 0, Label.CharCount());
    if (Replaced) {
        Label.Text = KeptText;
        Label.TextChanged();
    }
    // When the group closes, the reader goes back to the formats from before it, so the tracked
    // formats go back as well.
    CurrentChar = SavedChar;
    CurrentPar = SavedPar;
    CurrentParagraph = SavedParagraph;
    CloseGroup();
}

// Writes one paragraph in order: list label, paragraph format, the character format at the start,
// the text, then any group still open. Par is the document index, or -1 for a list label.
void TRtfWriter::WriteParagraphOf(TPar& P, int32_t Par, int32_t StartChar, int32_t EndChar) {
    CurrentParagraph = &P;
    P.Normalize();
    const int32_t Count = P.CharCount();
    // Positions beyond the text are cut to it, and an end before the start becomes the start. With
    // 10 characters, 4 to 2 turns into 4 to 4, an empty piece.
    StartChar = std::clamp(StartChar, 0, Count);
    EndChar = std::clamp(EndChar, StartChar, Count);

    // A piece that starts in the middle of a paragraph gets no label, since the label belongs in
    // front of the first character.
    if (StartChar == 0 && Par >= 0 && P.ParFormat.HasList() && !(P.Flags & pfListLabel) &&
        P.LabelPar())
        WriteListLabel(P);

    // Paragraph format; a list paragraph with a hanging indent gets a list tab at its left
    // indent in the file, so that other readers put the text after the label there.
    TParFormat Format = P.ParFormat;
    // The tab is added to the copy, so the paragraph in the document keeps its own tabs.
    if (Par >= 0) AddListTabStop(Format);
    // A list label writes no paragraph words: it stands in its paragraph's format.
    if (Par >= 0 && WriteParFormat(Format, CurrentPar)) CurrentPar = Format;

    const std::span<const uint8_t> Text = P.Text.Bytes();
    const int32_t Size = int32_t(Text.size());
    // Collects the format in force at the first written character. It starts from the defaults
    // because a paragraph's records state what differs from them.
    TCharFormat Local = DefaultCharFormat;
    int32_t Pos = 0;
    if (StartChar == 0) {
        // Takes the records at the head of the paragraph: formats are gathered and field starts
        // written at once, at character 0. The first text byte or other record ends the loop and
        // is left to WriteParagraphText.
        while (Pos < Size) {
            const TTextItem Item = TextItemAt(Text, Pos);
            if (!Item.IsRecord()) break;
            if (IsCharFormatCode(Item.Code)) {
                Local[Item.Code] = Item.Value;
            } else if (Item.Code == rcFieldStart) {
                WriteFieldMark(Text.data() + Pos, Par, 0);
            } else {
                break;
            }
            Pos += Item.Len;
        }
    } else {
        Pos = WrittenTextStart(P, StartChar, Local);
    }
    // The format in force at the start; the language stays as the reader holds it when the
    // paragraph gives none.
    for (int F = 0; F < CharFormatFieldCount; ++F) {
        // Fields that already match are left out, so a paragraph in the same format as the one
        // before adds no character words.
        if (Local[F] == CurrentChar[F]) continue;
        WriteCharField(F, Local[F]);
        CurrentChar[F] = Local[F];
    }

    // The end offset: past character EndChar - 1 and the field ends right behind it.
    const int32_t End = std::max(WrittenTextEnd(P, EndChar), Pos);

    WriteParagraphText(P, Par, Pos, End, StartChar);

    // A group opened for a short format change must not reach into the next paragraph, so it is
    // closed here and the format from before it is in force again.
    if (TempGroupOpen) {
        CloseGroup();
        CurrentChar = TempGroupSaved;
        TempGroupOpen = false;
    }
    // RTF readers ignore bare line breaks, so this one just splits the file into lines.
    if (!CompactText) WriteRaw("\r\n");
}

// Tells whether the format records at Offset start a run of characters whose end puts back exactly
// the formats they change. Such a run can be written as a group. If bold is off and the text holds
// bold on, a word, bold off, the answer is true. If italic on follows bold off as well, it is
// false, because the closing brace would not turn italic on.
bool TRtfWriter::RunIsUndone(std::span<const uint8_t> Text, int32_t Offset) const {
    const int32_t Size = int32_t(Text.size());
    std::array<int32_t, CharFormatFieldCount> Set;
    Set.fill(NotSet);
    int32_t Pos = Offset;
    while (Pos < Size) {
        const TTextItem Item = TextItemAt(Text, Pos);
        if (!Item.IsRecord() || !IsCharFormatCode(Item.Code)) break;
        Set[size_t(Item.Code)] = Item.Value;
        Pos += Item.Len;
    }
    // Plain text and records that count as characters belong to the run. Another record, such as a
    // field mark, stops it; no format record is then found behind it and the answer is false.
    while (Pos < Size) {
        const TTextItem Item = TextItemAt(Text, Pos);
        if (Item.Code == TTextItem::Plain || (Item.IsRecord() && IsCharCode(Item.Code))) {
            Pos += Item.Len;
            continue;
        }
        break;
    }
    // A run that reaches the end of the text has no records that undo it.
    if (Pos >= Size) return false;
    std::array<int32_t, CharFormatFieldCount> Back;
    Back.fill(NotSet);
    bool Any = false;
    while (Pos < Size) {
        const TTextItem Item = TextItemAt(Text, Pos);
        if (!Item.IsRecord() || !IsCharFormatCode(Item.Code)) break;
        Back[size_t(Item.Code)] = Item.Value;
        Any = true;
        Pos += Item.Len;
    }
    if (!Any) return false;
    for (int F = 0; F < CharFormatFieldCount; ++F) {
        // CurrentChar still holds the formats from before the run, because the caller asks before
        // it applies the records. A field the run did not set must not change behind it, and a
        // field it set must return to its earlier value.
        if (Set[size_t(F)] == NotSet) {
            if (Back[size_t(F)] != NotSet) return false;
        } else if (Back[size_t(F)] != CurrentChar[F]) {
            return false;
        }
    }
    return true;
}

bool TRtfWriter::CharFollows(std::span<const uint8_t> Text, int32_t Pos, int32_t End) const {
    while (Pos < End) {
        const TTextItem Item = TextItemAt(Text, Pos);
        if (Item.Chars() > 0) return true;
        // Moves on by at least one byte, so an item of length zero cannot hold the loop.
        Pos += std::max<int32_t>(Item.Len, 1);
    }
    return false;
}

// Values without a case here write nothing.
void TRtfWriter::WriteSpecialChar(uint8_t Value) {
    switch (Value) {
    case scParMark:
        return WriteParEnd();
    case scColumnBreak:
        return WriteWord(rwColumn);
    case scLineBreak:
        return WriteWord(rwLine);
    case scPageBreak:
        return WriteWord(rwPage);
    case scTab:
        return WriteWord(rwTab);
    case scNonBreakingSpace:
        return WriteRaw("\\~");
    case scNonBreakingHyphen:
        return WriteRaw("\\_");
    case scEmDash:
        return WriteWord(rwEmdash);
    case scEnDash:
        return WriteWord(rwEndash);
    case scOptionalHyphen:
        return WriteRaw("\\-");
    case scNoteRefMark:
        return WriteWord(rwChftn);
    case scEnSpace:
        // The first space ends the control word. The second is the substitute that a reader
        // without Unicode shows and other readers skip.
        return WriteRaw("\\u8194  ");
    case scEmSpace:
        return WriteRaw("\\u8195  ");
    case scQuarterEmSpace:
        return WriteRaw("\\u8197  ");
    default:
        return;
    }
}

// Walks the stored bytes from Pos to End. A byte other than 0 is text and is written by its class;
// a 0 byte may start a control record. Counter is the character index within the paragraph, which
// WriteFieldMark needs to look up formats, so it must advance with every character passed, written
// or skipped.
void TRtfWriter::WriteParagraphText(TPar& P, int32_t Par, int32_t Pos, int32_t End,
                                    int32_t Counter) {
    const std::span<const uint8_t> Text = P.Text.Bytes();
    const uint8_t* Data = Text.data();
    while (Pos < End) {
        const uint8_t B = Data[Pos];
        if (B != 0) {
            const uint8_t Class = RtfWriterClass(B);
            if (Class == 1) {
                // While a note is pending, one byte is written at a time, so that the note's group
                // can follow directly behind its reference character.
                const int32_t Run = NotePending ? 1 : WriterPlainRunLength(Data + Pos, End - Pos);
                if (!SkipText) WriteText(Data + Pos, Run);
                Pos += Run;
                Counter += Run;
            } else if (Class == 2) {
                if (!SkipText) {
                    const char Esc[2] = {'\\', char(B)};
                    WriteRaw(std::string_view(Esc, 2));
                }
                ++Pos;
                ++Counter;
            } else {
                // High bytes, and control bytes that stray into plain text, as escapes.
                int32_t Run = 1;
                if (Class == 3 && !NotePending) Run = HighRunLength(Data + Pos, End - Pos);
                if (!SkipText) {
                    if (Class == 3) {
                        WriteHighBytes(Data + Pos, Run);
                    } else {
                        const char Esc[4] = {'\\', '\'', BodyHexDigits[B >> 4],
                                             BodyHexDigits[B & 15]};
                        WriteRaw(std::string_view(Esc, 4));
                    }
                }
                Pos += Run;
                Counter += Run;
            }
            // The character just written is the note's reference. A reference stored as a control
            // record does not pass here; its note is written when the field's end mark is reached.
            if (NotePending && !SkipText) WriteNoteGroup();
            continue;
        }
        const TTextItem Item = TextItemAt(Text, Pos);
        if (!Item.IsRecord()) {
            Pos += std::max<int32_t>(Item.Len, 1);
            continue;
        }
        if (IsCharFormatCode(Item.Code)) {
            // The group was opened because these records put the earlier formats back. The closing
            // brace does that for the reader, so the records are passed over without a word.
            if (TempGroupOpen) {
                while (Pos < End) {
                    const TTextItem Next = TextItemAt(Text, Pos);
                    if (!Next.IsRecord() || !IsCharFormatCode(Next.Code)) break;
                    Pos += Next.Len;
                }
                CloseGroup();
                CurrentChar = TempGroupSaved;
                // The text is cut at End, so a run whose undoing records lie outside the written
                // piece is not made a group.
                TempGroupOpen = false;
            } else if (RunIsUndone(Text.first(size_t(End)), Pos)) {
                // Saved before the run's records change CurrentChar; this is the format the
                // closing brace returns to.
                TempGroupSaved = CurrentChar;
                WriteRaw('{');
                TempGroupOpen = true;
                while (Pos < End) {
                    const TTextItem Next = TextItemAt(Text, Pos);
                    if (!Next.IsRecord() || !IsCharFormatCode(Next.Code)) break;
                    WriteCharField(Next.Code, Next.Value);
                    CurrentChar[Next.Code] = Next.Value;
                    Pos += Next.Len;
                }
            } else {
                WriteCharField(Item.Code, Item.Value);
                CurrentChar[Item.Code] = Item.Value;
                Pos += Item.Len;
            }
            continue;
        }
        switch (Item.Code) {
        case rcSpecialChar:
            WriteSpecialChar(uint8_t(Item.Value));
            break;
        case rcUnicodeChar:
            if (!SkipText) {
                // The word takes a signed 16-bit number, so values from 32768 up become negative:
                // 61623 is written as -3913. The question mark is the substitute for readers
                // without Unicode.
                WriteWordNum(rwU, int16_t(uint16_t(Item.Value & 0xFFFF)));
                WriteRaw('?');
            }
            break;
        // RTF states a section's properties at its start, so those of the section behind the break
        // follow at once.
        case rcSectionBreak: {
            WriteWord(rwSect);
            WriteWord(rwSectd);
            if (Par >= 0 && Par + 1 < Doc.ParCount())
                if (TSection* Next = Doc.SectionOfPar(Par + 1)) WriteSectionProps(*Next);
            if (TSection* Ended = TControlRecord{Item.Code, Item.Value}.Object<TSection>()) {
                // The kind of break is taken from the section that ends here but written among the
                // words of the one that follows. A kind without a word here leaves the RTF
                // default, a new page.
                const int32_t Kind = Ended->Format.Kind();
                if (Kind == sbContinuous) WriteWord(rwSbknone);
                if (Kind == sbEvenPage) WriteWord(rwSbkeven);
                if (Kind == sbOddPage) WriteWord(rwSbkodd);
            }
            break;
        }
        case rcCellEnd:
            WriteWord(rwCell);
            // A range that ends with this cell closes its row and paragraph; a row end that
            // follows in the range closes them itself.
            if (Par == State.Options.Range.To.Par && !CharFollows(Text, Pos + Item.Len, End)) {
                WriteWord(rwRow);
                WriteWord(rwPard);
                WriteParEnd();
            }
            break;
        case rcRowEnd:
            WriteWord(rwRow);
            break;
        case rcPicture:
        case rcOLEObject:
            if (TDocObject* Object =
                    ObjectOfHandle(TControlRecord{Item.Code, Item.Value}.Handle())) {
                if (Item.Code == rcPicture)
                    WritePicture(*this, *Object);
                else
                    WriteOleObject(*this, *Object);
            }
            break;
        case rcFieldStart:
        case rcFieldEnd:
            WriteFieldMark(Data + Pos, Par, Counter);
            break;
        default:
            break;
        }
        // Field marks and other records that are not characters leave the index as it is.
        if (IsCharCode(Item.Code)) ++Counter;
        Pos += Item.Len;
    }
}

// ---- Fields, bookmarks and notes -------------------------------------------------------------

void TRtfWriter::WriteFieldMark(const uint8_t* Record, int32_t Par, int32_t CharPos) {
    TControlRecord Rec;
    if (!DecodeControlRecord(std::span<const uint8_t>(Record, ControlRecordSize), 0, Rec)) return;
    TField* Field = FieldOfHandle(Rec.Handle());
    if (!Field) return;
    const bool Start = Rec.Code == rcFieldStart;
    if (Start) {
        OpenFields.push_back(Field);
    } else {
        const auto It = std::find(OpenFields.begin(), OpenFields.end(), Field);
        // An end whose start was not written, because the range begins inside the field, is
        // ignored; its closing braces would have no partners.
        if (It == OpenFields.end()) return;
        OpenFields.erase(It);
    }
    switch (Field->Kind) {
    case fkField:
        if (Start) {
            // A is the format at the field's start and B the one a character further on, where the
            // result begins. A label has no index to look up, so both are then the current format.
            TCharFormat A;
            if (Par >= 0)
                Doc.GetParCharFormat(Par, CharPos, A);
            else
                A = CurrentChar;
            WriteCharDiff(A);
            CurrentChar = A;
            PushFormats();
            // Four braces are open when the result text begins: this one, the field's, the
            // result's and the inner one for its font. The two of the instruction are closed
            // before the result starts. The end mark closes the four together.
            WriteRaw('{');
            TCharFormat B = A;
            if (Par >= 0) {
                TFlagScope Plain(Doc, dfPlainFormatLookup);
                Doc.GetParCharFormat(Par, CharPos + 1, B);
            }
            WriteCharDiff(B, 1, 22);
            WriteRaw("{");
            WriteWord(rwField);
            WriteRaw("{\\*");
            WriteWord(rwFldinst);
            WriteRaw('{');
            WriteWordNum(rwF, FileFontNumber(A.Font));
            CurrentChar.Font = A.Font;
            if (IsDateTimeField(Field->FieldType) && B.Language != A.Language &&
                B.Language != NotSet)
                WriteWordNum(rwLang, B.Language);
            WriteRaw("  ");
            {
                // An enclosing symbol field may have turned text off, but the instruction must
                // still be written.
                const bool SavedSkip = SkipText;
                SkipText = false;
                WriteEscapedText(Field->Code);
                SkipText = SavedSkip;
            }
            WriteRaw(" }}{");
            WriteWord(rwFldrslt);
            WriteRaw('{');
            WriteWordNum(rwF, FileFontNumber(B.Font));
            CurrentChar.Font = B.Font;
            // The instruction already describes the symbol, so the result's text is held back
            // until the field ends.
            if (Field->FieldType == ftSymbol) SkipText = true;
        } else {
            SkipText = false;
            WriteRaw("}}}}");
            PopFormats();
        }
        return;
    // Start and end are separate small groups carrying the same name, so a bookmark may overlap
    // other fields without upsetting the braces.
    case fkBookmark:
        WriteRaw("{\\*");
        WriteWord(Start ? rwBkmkstart : rwBkmkend);
        WriteRaw(' ');
        WriteEscapedText(Field->Code);
        CloseGroup();
        return;
    case fkNoteRef: {
        const bool Endnote = Field->NoteText && Field->NoteText->NoteKind == 1;
        if (Start) {
            // A reference that starts before the previous one has ended (two references side
            // by side, the second's start before the first's end) gets the previous note
            // written first: one reference is pending at a time.
            if (NotePending) WriteNoteGroup();
            CurrentNoteRef = Field;
            // The endnote reference style has the number after the footnote one. A reference
            // without a note text counts as a footnote.
            WriteWordNum(rwCs, Endnote ? NoteRefStyle + 1 : NoteRefStyle);
            NotePending = true;
        } else if (Field == CurrentNoteRef) {
            if (NotePending) WriteNoteGroup();
            WriteWordNum(rwCs, DefaultFontStyle);
        }
        return;
    }
    case fkNoteNumber: {
        // Outside the two note stories a note number writes nothing; a list label counts as body
        // text.
        const uint8_t Story = Par >= 0 ? Doc.StoryOfPar(Par) : uint8_t(stBody);
        if (Story != stFootnotes && Story != stEndnotes) return;
        if (Start)
            WriteWordNum(rwCs, Story == stEndnotes ? NoteRefStyle + 1 : NoteRefStyle);
        else
            WriteWordNum(rwCs, DefaultFontStyle);
        return;
    }
    default:
        return;
    }
}

// Writes the note's paragraphs as a group at the place of its reference, in the middle of the
// outer paragraph. The outer formats and paragraph are saved and put back around it.
void TRtfWriter::WriteNoteGroup() {
    // Cleared first, because the note's own text runs through WriteParagraphText, which would
    // otherwise start the same note again at its first character.
    NotePending = false;
    TField* Ref = CurrentNoteRef;
    const TCharFormat SavedChar = CurrentChar;
    const TParFormat SavedPar = CurrentPar;
    TPar* SavedParagraph = CurrentParagraph;
    const bool SavedTempOpen = TempGroupOpen;
    const TCharFormat SavedTemp = TempGroupSaved;
    // A format group open around the reference belongs to the outer paragraph. Left marked as
    // open, it would be closed by the note's first paragraph.
    TempGroupOpen = false;
    WriteRaw("{");
    WriteWord(rwFootnote);
    const bool Endnote = Ref && Ref->NoteText && Ref->NoteText->NoteKind == 1;
    if (Endnote) WriteWord(rwFtnalt);
    ResetForText();
    if (Ref && Ref->NoteText) {
        const TDocRange R = Doc.GetFieldRange(Ref->NoteText);
        int32_t Last = R.To.Par;
        // A range that ends at character 0 takes nothing from that paragraph. From paragraph 12 to
        // paragraph 14, character 0, the last one written is 13.
        if (Last > R.From.Par && R.To.Char == 0) --Last;
        if (R.From.Par >= 0 && Last < Doc.ParCount()) {
            for (int32_t P = R.From.Par; P <= Last; ++P) {
                const int32_t Count = Doc.Par(P).CharCount();
                if (P < Last) {
                    WriteParagraphRange(P, 0, Count);
                } else {
                    // The last paragraph mark is left out, because the group's end closes the note
                    // and the mark would add an empty paragraph.
                    const bool EndsWithMark =
                        Count > 0 && Doc.Par(P).Chars.Data[Count - 1] == scParMark;
                    WriteParagraphRange(P, 0, EndsWithMark ? Count - 1 : Count);
                }
            }
            TCharFormat EndFormat;
            Doc.GetCharFormatAt(R.To, EndFormat);
            WriteCharDiff(EndFormat);
        }
        // The note text's own start and end stay out of the fields still to close.
        OpenFields.erase(std::remove(OpenFields.begin(), OpenFields.end(), Ref->NoteText),
                         OpenFields.end());
    }
    CloseGroup();
    CurrentChar = SavedChar;
    CurrentPar = SavedPar;
    CurrentParagraph = SavedParagraph;
    TempGroupOpen = SavedTempOpen;
    TempGroupSaved = SavedTemp;
}

// ---- Sections, headers and footers -----------------------------------------------------------

void TRtfWriter::WriteSectionProps(TSection& Section) {
    const TDocRange& R = State.Options.Range;
    // The first section written is the one the range starts in.
    const bool First = Doc.SectionOfPar(R.From.Par) == &Section;
    const TPageSetup& P = Section.PageSetup;
    TPageSetup Ref{};
    // Later sections are compared with the first, whose values the reader holds as the document's.
    // If the first is 12240 wide, a later section of 12240 writes no width and one of 15840 writes
    // its own.
    const bool HaveRef = !First;
    if (HaveRef) {
        if (TSection* S = Doc.SectionOfPar(R.From.Par)) Ref = S->PageSetup;
    }
    const auto Page = [&](int32_t Value, int32_t RefValue, int32_t FirstWord, int32_t LaterWord) {
        if (HaveRef && Value == RefValue) return;
        WriteWordNum(First ? FirstWord : LaterWord, Value);
    };
    Page(P.PageWidth, Ref.PageWidth, rwPaperw, rwPgwsxn);
    Page(P.PageHeight, Ref.PageHeight, rwPaperh, rwPghsxn);
    Page(P.LeftMargin, Ref.LeftMargin, rwMargl, rwMarglsxn);
    Page(P.RightMargin, Ref.RightMargin, rwMargr, rwMargrsxn);
    Page(P.TopMargin, Ref.TopMargin, rwMargt, rwMargtsxn);
    Page(P.BottomMargin, Ref.BottomMargin, rwMargb, rwMargbsxn);
    if (P.Landscape()) WriteWord(rwLndscpsxn);
    // Mirrored margins, like the odd and even pages below, hold for the whole document in RTF, so
    // later sections do not repeat them.
    if (First && P.MirrorMargins) WriteWord(rwMargmirror);
    // 720 is the RTF default for both distances and needs no word.
    if (P.HeaderDistance != 720) WriteWordNum(rwHeadery, P.HeaderDistance);
    if (P.FooterDistance != 720) WriteWordNum(rwFootery, P.FooterDistance);
    if (First && P.DifferentOddEven) WriteWord(rwFacingp);
    if (P.DifferentFirstPage) WriteWord(rwTitlepg);
    if (!P.SuppressEndnotes) WriteWord(rwEndnhere);

    // Page numbers in the styles the page fields show: 1 lower letters, 2 upper letters,
    // 3 lower Roman, 4 upper Roman.
    switch (Section.PageNumberFormat & 0xFF) {
    case 0:
        WriteWord(rwPgndec);
        break;
    case 2:
        WriteWord(rwPgnucltr);
        break;
    case 3:
        WriteWord(rwPgnlcrm);
        break;
    case 4:
        WriteWord(rwPgnucrm);
        break;
    default:
        WriteWord(rwPgnlcltr);
        break;
    }
    if (Section.PageNumberStart == -1) {
        WriteWord(rwPgncont);
    } else {
        WriteWord(rwPgnrestart);
        WriteWordNum(rwPgnstarts, Section.PageNumberStart);
    }

    const TSectionFormat& F = Section.Format;
    // The spacing is kept for one column too: it applies when columns are added later.
    if (F.ColumnSpacing != 720) WriteWordNum(rwColsx, F.ColumnSpacing);
    if (F.ColumnCount > 1) {
        WriteWordNum(rwCols, F.ColumnCount);
        if (!F.EqualColumns) {
            // Columns are numbered from 1 in the file and the last has no spacing behind it. Three
            // columns give three widths and two spacings.
            const int32_t N = std::min<int32_t>(F.ColumnCount, MaxSectionColumns);
            for (int32_t C = 0; C < N; ++C) {
                WriteWordNum(rwColno, C + 1);
                WriteWordNum(rwColw, F.Columns[size_t(C)].Width);
                if (C + 1 < N) WriteWordNum(rwColsr, F.Columns[size_t(C)].SpacingAfter);
            }
        }
        if (F.LineBetween) WriteWord(rwLinebetcol);
    }

    // The areas are stored as left and right header, left and right footer, then first-page header
    // and first-page footer.
    const auto& A = Section.HeaderFooterAreas;
    const auto NotEmpty = [&](TField* Area) { return Area && !IsFieldTextEmpty(Area); };
    for (int Footer = 0; Footer <= 1; ++Footer) {
        TField* Left = A[size_t(Footer * 2)];
        TField* Right = A[size_t(Footer * 2 + 1)];
        // Without a left area the right one serves all pages under the plain word. In a later
        // section an empty left area counts too, because an area left out would be taken over from
        // the section before.
        if (NotEmpty(Left) || (Left && !First)) {
            WriteStoryGroup(Section, First, Right, Footer ? rwFooterr : rwHeaderr);
            WriteStoryGroup(Section, First, Left, Footer ? rwFooterl : rwHeaderl);
        } else {
            WriteStoryGroup(Section, First, Right, Footer ? rwFooter : rwHeader);
        }
        WriteStoryGroup(Section, First, A[size_t(4 + Footer)], Footer ? rwFooterf : rwHeaderf);
    }

    // Number format codes and their words. A code that is not listed writes no word, and the
    // reader keeps its default.
    static constexpr std::pair<int32_t, int32_t> FootNumbering[] = {
        {0, rwSftnnar},  {1, rwSftnnruc}, {2, rwSftnnrlc},
        {3, rwSftnnauc}, {4, rwSftnnalc}, {9, rwSftnnchi}};
    static constexpr std::pair<int32_t, int32_t> EndNumbering[] = {
        {0, rwSaftnnar},  {1, rwSaftnnruc}, {2, rwSaftnnrlc},
        {3, rwSaftnnauc}, {4, rwSaftnnalc}, {9, rwSaftnnchi}};
    const TNoteSettings& Fn = Section.FootnoteSettings;
    if (Fn.Position == 1) WriteWord(rwSftnbj);
    if (Fn.Position == 2) WriteWord(rwSftntj);
    WriteWordNum(rwSftnstart, Fn.StartNumber);
    WriteWord(Fn.Restart == 0 ? rwSftnrstcont : Fn.Restart == 1 ? rwSftnrestart : rwSftnrstpg);
    for (const auto& N : FootNumbering)
        if (N.first == Fn.NumberFormat) WriteWord(N.second);
    // Endnotes have words for going on and for restarting by section, but none for restarting on
    // each page as footnotes do.
    const TNoteSettings& En = Section.EndnoteSettings;
    WriteWordNum(rwSaftnstart, En.StartNumber);
    if (En.Restart == 0) WriteWord(rwSaftnrstcont);
    if (En.Restart == 1) WriteWord(rwSaftnrestart);
    for (const auto& N : EndNumbering)
        if (N.first == En.NumberFormat) WriteWord(N.second);

    if (RangeReachesSectionEnd(Section)) WriteWord(rwSectfullsaved);
}

bool TRtfWriter::IsFieldTextEmpty(TField* Area) {
    // The qualifier is needed: without it the name would find this method itself, which takes one
    // argument, and not the function that takes the document.
    return mv::IsFieldTextEmpty(Doc, Area);
}

void TRtfWriter::WriteStoryGroup(TSection& Section, bool FirstSection, TField* Field,
                                 int32_t Word) {
    // An area the section does not have is left out entirely.
    if (!Field) return;
    // When the range itself lies in a header or footer that is being edited, that text is the body
    // of the output, and the areas are not written around it.
    if (Doc.EditedHeaderFooter && Doc.StoryOfPar(State.Options.Range.From.Par) == stHeadersFooters)
        return;
    if (!RangeReachesSectionEnd(Section)) return;
    // An empty area of the first section has nothing to override. In later sections it is written
    // as an empty group, which keeps the earlier section's header or footer from carrying on.
    if (FirstSection && IsFieldTextEmpty(Field)) return;
    const TDocRange R = Doc.GetFieldRange(Field);
    int32_t Last = R.To.Par;
    if (Last > R.From.Par && R.To.Char == 0) --Last;
    if (R.From.Par < 0 || Last >= Doc.ParCount()) return;
    const TCharFormat SavedChar = CurrentChar;
    const TParFormat SavedPar = CurrentPar;
    TPar* SavedParagraph = CurrentParagraph;
    WriteRaw("{");
    WriteWord(Word);
    ResetForText();
    // Paragraphs are written whole, including the last paragraph mark, unlike in WriteNoteGroup.
    for (int32_t P = R.From.Par; P <= Last; ++P)
        WriteParagraphRange(P, 0, Doc.Par(P).CharCount());
    // The area's own start mark may have put it among the open fields; left there, WriteBody would
    // try to end it after the text.
    OpenFields.erase(std::remove(OpenFields.begin(), OpenFields.end(), Field), OpenFields.end());
    CloseGroup();
    CurrentChar = SavedChar;
    CurrentPar = SavedPar;
    CurrentParagraph = SavedParagraph;
}

} // namespace mv
