// Text of spans, ranges and whole paragraphs, and the document statistics.
#include "document/DocText.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Services.h"
#include "foundation/MsgBox.h"
#include "foundation/TextUtils.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {

// Turns the stored form of paragraphs, plain bytes mixed with control records, into readable text
// and counts over it. Span readers clamp a span to one paragraph; range readers first cut the
// range down to its first paragraph and pass it on to them. The display text is built by a
// separate walk over the whole paragraph. The statistics walk the selection or the whole text
// paragraph by paragraph, use the narrow range text to tell real sentences from empty ones, and
// feed the statistics message.
constexpr int32_t SymbolCharset = 2;

// Plain bytes are read in the code page of their font; pages below 1250 (OEM, Thai and the
// double-byte pages) read as 1252.
uint32_t TextCodePage(int32_t Font) {
    const uint32_t Cp = FontCodePage(Font);
    // Code page 874 or 932 gives 1252, while 1251 stays 1251.
    return Cp < 1250 ? 1252 : Cp;
}

void AppendBytes(WideString& W, const uint8_t* P, int32_t N, uint32_t CodePage) {
    W += platform::MultiByteToWide(
        CodePage, std::string_view(reinterpret_cast<const char*>(P), size_t(N)));
}

// The text of a special character (code 23) in the three forms.
void AppendSpecial(WideString& W, int32_t Kind, bool BreaksAsSpaces, bool Find) {
    auto Code = [&](char16_t C) {
        W += u'^';
        W += C;
    };
    // Find is tested before BreaksAsSpaces, so with both set a tab still gives ^t and not a space.
    switch (Kind) {
    case scParMark:
    case scColumnBreak:
    case scLineBreak:
        if (Find)
            Code(Kind == scParMark ? u'p' : Kind == scColumnBreak ? u'n' : u'l');
        else if (BreaksAsSpaces)
            W += u' ';
        else
            W += u"\r\n";
        break;
    case scPageBreak:
        if (Find)
            Code(u'm');
        else
            W += BreaksAsSpaces ? u' ' : u'\f';
        break;
    case scTab:
        if (Find)
            Code(u't');
        else
            W += BreaksAsSpaces ? u' ' : u'\t';
        break;
    case scNonBreakingSpace: W += u' '; break;
    case scNonBreakingHyphen: W += u'-'; break;
    case scEmDash:
        if (Find)
            Code(u'+');
        else
            W += u'\u2014';
        break;
    case scEnDash:
        if (Find)
            Code(u'=');
        else
            W += u'\u2013';
        break;
    case scEnSpace:
    case scEmSpace:
    case scQuarterEmSpace:
        // These spaces have no find code here: with Find set they keep their own Unicode
        // character, even when BreaksAsSpaces is set too.
        if (BreaksAsSpaces && !Find)
            W += u' ';
        else
            W += Kind == scEnSpace ? u'\u2002' : Kind == scEmSpace ? u'\u2003' : u'\u2005';
        break;
    // Adds nothing, so a word with an optional hyphen inside reads as one unbroken word.
    default: break; // optional hyphen, note mark
    }
}

bool ValidPar(const TDoc& D, int32_t P) {
    return P >= 0 && P < D.ParCount();
}

// The part of a range in its first paragraph, without the paragraph mark when the range
// goes on.
TDocSpan FirstParSpan(const TDoc& D, const TDocRange& R) {
    TDocSpan S;
    S.Pos = R.From;
    if (!ValidPar(D, R.From.Par)) return S;
    const int32_t N = D.Par(R.From.Par).CharCount();
    // In a paragraph of 12 characters, mark included, a range from character 4 into the next
    // paragraph ends at 11 and gives a count of 7. A range that ends in the same paragraph may
    // include the mark.
    const int32_t End = R.To.Par == R.From.Par ? std::min(R.To.Char, N) : N - 1;
    S.Count = std::max(0, End - R.From.Char);
    return S;
}

}  // namespace

// Reads the one-byte-per-character array, not the records, so no font or code page is looked at.
// An invalid paragraph gives an empty string.
void TDoc::GetSpanText(const TDocSpan& Span, std::string& S) {
    S.clear();
    if (!ValidPar(*this, Span.Pos.Par)) return;
    const TPar& P = Par(Span.Pos.Par);
    const int32_t From = std::clamp(Span.Pos.Char, 0, P.CharCount());
    // The end is computed from the unclamped start: position -2 with count 5 gives characters 0 to
    // 3. A negative count gives an empty span, because the end cannot fall below From.
    const int32_t To = std::clamp(Span.Pos.Char + Span.Count, From, P.CharCount());
    S.reserve(size_t(To - From));
    for (int32_t i = From; i < To; ++i) {
        const uint8_t B = P.Chars.Data[i];
        // Codes below 32 that no branch names are dropped, so the result can be shorter than the
        // span and its indexes need not match character positions.
        if (B >= 32)
            S += char(B);
        else if ((B >= 6 && B <= 9) || B == 12 || (B >= 19 && B <= 21))
            S += ' ';
        else if (B == scNonBreakingHyphen)
            S += '-';
        else if (B == scEmDash)
            S += char(0x97);
        else if (B == scEnDash)
            S += char(0x96);
    }
}

// Walks the paragraph's records between two byte offsets and decodes each plain run in the code
// page of the font in force there. The dfFindCodes flag, set by the caller, switches special
// characters to their ^ codes.
void TDoc::GetSpanTextW(const TDocSpan& Span, bool BreaksAsSpaces, WideString& W) {
    W.clear();
    if (!ValidPar(*this, Span.Pos.Par)) return;
    TPar& P = Par(Span.Pos.Par);
    // Normalizing comes first, since the character count and byte offsets below must describe the
    // same text that the loop reads.
    P.Normalize();
    const int32_t N = P.CharCount();
    const int32_t From = std::clamp(Span.Pos.Char, 0, N);
    const int32_t To = std::clamp(Span.Pos.Char + Span.Count, From, N);
    if (To <= From) return;
    const bool Find = Flag(dfFindCodes);

    TCharFormat F;
    {
        // The walk starts in the middle of the paragraph, so font records before the span are not
        // seen and the starting font has to be looked up. The flag keeps the special formats of
        // field results out of that lookup, and the scope limits it to this one call.
        TFlagScope Plain(*this, dfPlainFormatLookup);
        GetParCharFormat(Span.Pos.Par, From + 1, F);
    }
    int32_t Font = F.Font;

    const int32_t Start = P.CharIndexToOffset(From);
    // A span that reaches the end takes in the records behind the last character as well.
    const int32_t End = To >= N ? P.Text.Size : P.CharIndexToOffset(To);
    TControlRecord R;
    for (int32_t Pos = Start; Pos < End;) {
        if (P.Text.Data[Pos] != 0) {
            const int32_t n = PlainRunLength(P.Text.Data + Pos, End - Pos);
            AppendBytes(W, P.Text.Data + Pos, n, TextCodePage(Font));
            Pos += n;
            continue;
        }
        // An undecodable record is passed over one byte at a time, so the loop still moves forward
        // and picks up again at the next readable position.
        if (!DecodeControlRecord(P.Text.Bytes(), Pos, R)) {
            ++Pos;
            continue;
        }
        switch (R.Code) {
        case cfFont: Font = R.Value; break;
        case rcUnicodeChar: W += R.UnicodeChar(); break;
        case rcSpecialChar: AppendSpecial(W, R.Value & 0xFF, BreaksAsSpaces, Find); break;
        case rcSectionBreak:
        case rcCellEnd:
        case rcRowEnd:
            // Only the section break has a find code; cell and row ends follow BreaksAsSpaces even
            // with Find set.
            if (Find && R.Code == rcSectionBreak)
                W += u"^b";
            else if (BreaksAsSpaces)
                W += u' ';
            else
                W += u"\r\n";
            break;
        case rcPicture: W += Find ? u"^g" : u" "; break;
        case rcOLEObject: W += Find ? u"^o" : u" "; break;
        default: break;
        }
        Pos += ControlRecordSize;
    }
}

// For a range over several paragraphs this returns only the part in the first one, without its
// paragraph mark.
void TDoc::GetRangeText(const TDocRange& Range, std::string& S) {
    GetSpanText(FirstParSpan(*this, Range), S);
}

void TDoc::GetRangeTextW(const TDocRange& Range, bool BreaksAsSpaces, WideString& W) {
    GetSpanTextW(FirstParSpan(*this, Range), BreaksAsSpaces, W);
}

// Gives one trimmed line with the list label in front. Unlike GetSpanTextW it shows optional
// hyphens as "-" and turns tabs, breaks and objects into single spaces.
void TDoc::GetParagraphDisplayText(int32_t ParIndex, WideString& W) {
    W.clear();
    if (!ValidPar(*this, ParIndex)) return;
    TPar& P = Par(ParIndex);
    P.Normalize();
    // The walk starts at the paragraph's first byte, so the default font holds until the first
    // font record.
    int32_t Font = DefaultCharFormat.Font;
    TControlRecord R;
    for (int32_t Pos = 0; Pos < P.Text.Size;) {
        if (P.Text.Data[Pos] != 0) {
            const int32_t n = PlainRunLength(P.Text.Data + Pos, P.Text.Size - Pos);
            // Bytes in a symbol font are glyph numbers, not letters, so each one becomes a blank.
            if (FontCharsetOf(Font) == SymbolCharset)
                W.append(size_t(n), u' ');
            else
                AppendBytes(W, P.Text.Data + Pos, n, FontCodePage(Font));
            Pos += n;
            continue;
        }
        if (!DecodeControlRecord(P.Text.Bytes(), Pos, R)) {
            ++Pos;
            continue;
        }
        if (R.Code == cfFont) {
            Font = R.Value;
        } else if (R.Code == rcUnicodeChar) {
            W += R.UnicodeChar();
        } else if (R.Code == rcSpecialChar && (R.Value & 0xFF) >= scNonBreakingHyphen &&
                   (R.Value & 0xFF) <= scOptionalHyphen) {
            // The test above is a range check on the code values, so it depends on the hyphens and
            // dashes being numbered next to each other, from the non-breaking to the optional
            // hyphen.
            W += u'-';
        } else if (IsCharCode(R.Code)) {
            W += u' ';
        }
        Pos += ControlRecordSize;
    }
    TCharFormat Common;
    TDocRange Whole;
    MakeRange(ParIndex, 0, ParIndex, P.CharCount(), Whole);
    GetRangeCharFormat(Whole, Common, false);
    // Capitals are applied only when the format reports them for the whole paragraph. This happens
    // before the label is added, so the label keeps its own case.
    if (Common.SmallCaps == 1 || Common.AllCaps == 1)
        W = UpperCaseForLocaleW(W, platform::UserDefaultLcid());
    WideString Label;
    P.GetListLabelText(Label);
    W = Label + W;
    const size_t First = W.find_first_not_of(u' ');
    // Must be checked before substr, which throws when given npos as its start.
    if (First == WideString::npos) {
        W.clear();
        return;
    }
    W = W.substr(First, W.find_last_not_of(u' ') - First + 1);
}

// Fills Stats from scratch. With dfCountFieldStats pages, lines, paragraphs and sentences are left
// out; with dfWordsAndCharsOnly alone pages are still counted. Words, characters, pictures and
// notes are counted in each mode.
void TDoc::CollectStatistics(TDocStatistics& Stats) {
    Stats = TDocStatistics{};
    TProgressReport& Shell = ProgressReport();
    const bool CountField = Flag(dfCountFieldStats);
    const bool Full = !CountField && !Flag(dfWordsAndCharsOnly);
    // Has to run before positions are located and lines looked up, as both depend on the layout.
    if (!CountField) Pagination().PaginateAll(*this);

    TCompoundFragment Scope;
    if (HasSelection()) {
        Scope.Assign(*Selection);
    } else {
        // Without a selection the scope runs from the start of the text to the end of the last
        // endnote paragraph.
        const int32_t Last = std::max(0, StoryLastPar(stEndnotes));
        Scope.SetRange(0, 0, Last, Last < ParCount() ? Par(Last).CharCount() : 0);
    }

    // Sets keep a page, paragraph or line that several selected fragments touch from being counted
    // twice.
    std::set<int32_t> PagesSeen, ParsSeen, SentencesSeen;
    std::set<std::pair<int32_t, int32_t>> LinesSeen;
    std::set<std::pair<int32_t, int32_t>> SentenceStarts;
    if (!CountField) {
        const int32_t FirstPar = Scope.First()->From.Par, LastPar = Scope.Last()->To.Par;
        Shell.BeginProgress(LastPar - FirstPar + 1, "Preparing statistics...");
        TDocPos End = Scope.Last()->To;
        CaretGeometry().LocatePosition(*this, End, false);
        for (int32_t i = 0; i < Scope.Count(); ++i) {
            TDocPos A = Scope.Ranges(i)->From, B = Scope.Ranges(i)->To;
            CaretGeometry().LocatePosition(*this, A, false);
            CaretGeometry().LocatePosition(*this, B, false);
            // Both end pages count: fragments on pages 3 to 5 and 5 to 6 insert 3, 4, 5 and 6,
            // which makes four pages.
            for (int32_t Pg = A.Page; Pg <= B.Page; ++Pg) PagesSeen.insert(Pg);
        }
    }

    TDocSpan LastWord{};
    LastWord.Count = 0;
    bool HaveLastWord = false;
    auto CountWord = [&](const TDocSpan& W) {
        if (W.Count <= 0) return;
        // Only the word counted last is compared. That is enough when two neighbouring fragments
        // lie in the same word, or when a step lands on the same word again.
        if (HaveLastWord && W.Pos.Par == LastWord.Pos.Par && W.Pos.Char == LastWord.Pos.Char &&
            W.Count == LastWord.Count)
            return;
        LastWord = W;
        HaveLastWord = true;
        ++Stats.Words;
    };

    for (int32_t r = 0; r < Scope.Count(); ++r) {
        const TDocRange Range = *Scope.Ranges(r);
        for (int32_t p = std::max(0, Range.From.Par); p <= Range.To.Par && p < ParCount(); ++p) {
            TPar& P = Par(p);
            const int32_t N = P.CharCount();
            const int32_t A = p == Range.From.Par ? std::clamp(Range.From.Char, 0, N) : 0;
            // For a range from paragraph 2, character 5 to paragraph 4, character 3, paragraph 2
            // is read from 5 to its end, paragraph 3 whole and paragraph 4 from 0 to 3.
            const int32_t B = p == Range.To.Par ? std::clamp(Range.To.Char, A, N) : N;
            if (!CountField) Shell.SetProgress(p);
            if (Full) {
                ParsSeen.insert(p);
                const int32_t L1 = P.FindLine(A, 0, false);
                // B is exclusive, so the last line is looked up at B - 1; a range ending exactly
                // at the start of a line does not count that line. The max covers an empty range.
                const int32_t L2 = P.FindLine(std::max(A, B - 1), 0, false);
                for (int32_t L = L1; L <= L2; ++L) LinesSeen.insert({p, L});
            }

            // Words.
            TDocPos At;
            MakePos(p, A, At);
            TDocSpan W;
            GetWordAt(At, W);
            // The word found at A may lie outside the range, so it counts only if it overlaps A to
            // B.
            if (W.Count > 0 && W.Pos.Char < B && W.Pos.Char + W.Count > A) CountWord(W);
            for (TDocPos Cur = At;;) {
                TDocPos Next;
                WordRight(Cur, Next);
                // Stops on leaving the paragraph, at the end of the range or at the paragraph
                // mark. The test for no forward movement keeps the loop from running forever.
                if (Next.Par != p || Next.Char <= Cur.Char || Next.Char >= B || Next.Char >= N - 1)
                    break;
                GetWordAt(Next, W);
                CountWord(W);
                Cur = Next;
            }

            // Characters.
            for (int32_t c = A; c < B; ++c) {
                const uint8_t Ch = P.Chars.Data[c];
                if ((Ch >= 12 && Ch <= 15) || Ch == 18 || (Ch >= 19 && Ch <= 21) || Ch >= 32) {
                    ++Stats.CharsWithSpaces;
                    // Codes 12, 19 to 21 and 32 are the spaces: "a b" adds 3 to the first total
                    // and 2 to this one.
                    if (!(Ch == 12 || (Ch >= 19 && Ch <= 21) || Ch == 32))
                        ++Stats.CharsWithoutSpaces;
                } else if (Ch == PictureCharByte) {
                    ++Stats.Pictures;
                }
            }

            // Sentences.
            if (Full) {
                for (TDocPos Cur = At;;) {
                    TDocRange S;
                    GetSentenceRange(Cur, S);
                    // The loop moves word by word and so meets the same sentence many times; its
                    // start position identifies it. A sentence that began before A in this
                    // paragraph still counts, one that began in an earlier paragraph does not.
                    if (!IsRangeEmpty(S) && S.From.Par == p && S.From.Char < B &&
                        !SentenceStarts.count({p, S.From.Char})) {
                        std::string Text;
                        GetRangeText(S, Text);
                        if (!Text.empty()) {
                            SentenceStarts.insert({p, S.From.Char});
                            ++Stats.Sentences;
                        }
                    }
                    TDocPos Next;
                    WordRight(Cur, Next);
                    if (Next.Par != p || Next.Char <= Cur.Char || Next.Char >= B ||
                        Next.Char >= N - 1)
                        break;
                    Cur = Next;
                }
            }
        }
    }

    if (!CountField) Stats.Pages = int32_t(PagesSeen.size());
    if (Full) {
        Stats.Paragraphs = int32_t(ParsSeen.size());
        Stats.Lines = int32_t(LinesSeen.size());
    }
    // Notes referenced in the scope.
    for (int32_t r = 0; r < Scope.Count(); ++r) {
        const TDocRange Range = *Scope.Ranges(r);
        for (int32_t p = std::max(0, Range.From.Par); p <= Range.To.Par && p < ParCount(); ++p) {
            textwalk::ForEachFieldMark(Par(p), [&](int Code, TField* F, int32_t Chars) {
                TDocPos At;
                MakePos(p, Chars, At);
                // The paragraph may be only partly in the range, so the position of each reference
                // is tested too.
                if (Code == rcFieldStart && F && F->Kind == fkNoteRef && PosInRange(At, Range)) {
                    // A reference without a note text is counted as a footnote.
                    if (F->NoteText && F->NoteText->NoteKind == 1)
                        ++Stats.Endnotes;
                    else
                        ++Stats.Footnotes;
                }
                return true;
            });
        }
    }
    if (!FileName.empty()) {
        std::error_code Ec;
        // The error code form does not throw when the file cannot be read; the size then stays as
        // reset. Sizes above 2147483647 are capped to fit the field.
        const auto Size = std::filesystem::file_size(FileName, Ec);
        if (!Ec) Stats.FileSize = int32_t(std::min<uintmax_t>(Size, 0x7FFFFFFF));
    }
    Stats.FormatCode = FormatCode;
    if (!CountField) Shell.EndProgress(true);
}

void TDoc::ShowStatistics() {
    TDocStatistics S;
    {
        // Both limiting flags are off during the collection, so the message has figures for all
        // its lines whatever the caller had set.
        TFlagScope Full(*this);
        Full.Off(dfWordsAndCharsOnly);
        Full.Off(dfCountFieldStats);
        CollectStatistics(S);
    }

    auto Num = [](int32_t V) { return FormatNumberSpaced(V); };
    TEditHooks& Hooks = EditHooks();
    std::string Text;
    const bool Selected = HasSelection();
    if (Selected) Text += "Selected fragments: " + std::to_string(Selection->Count()) + "\r";
    // Pages are counted in any view but shown only in print layout.
    if (ViewMode == vmPrintLayout) Text += "Pages: " + Num(S.Pages) + "\r";
    Text += "Words: " + Num(S.Words) + "\rSentences: " + Num(S.Sentences) +
            "\rChar. (without spaces): " + Num(S.CharsWithoutSpaces) +
            "\rChar. (with spaces): " + Num(S.CharsWithSpaces) + "\rParagraphs: " +
            Num(S.Paragraphs) + "\rLines: " + Num(S.Lines) +
            "\rFootnotes: " + std::to_string(S.Footnotes) +
            "\rEndnotes: " + std::to_string(S.Endnotes) + "\rPictures: " + Num(S.Pictures) +
            "\r\r           Global Statistics:\r\rFile size: " +
            (FileName.empty() ? std::string("(unsaved document)")
                              : FormatNumberSpaced(S.FileSize) + " bytes") +
            "\rFormat: " + Hooks.FormatName(S.FormatCode);
    Text += "\r\rCreated: " + Hooks.DateTimeText(Created);
    // A zero time means there is nothing to show, and a change time equal to the creation time is
    // left out as a repeat.
    if (Changed != 0 && Changed != Created) Text += "\rModified: " + Hooks.DateTimeText(Changed);
    if (!Flag(dfNewDocument) && !FileName.empty())
        Text += "\rLast saved by: " + platform::WideToUtf8(LastSavedBy.empty() ? Author : LastSavedBy);
    if (Printed != 0) Text += "\rLast printed: " + Hooks.DateTimeText(Printed);

    PlayEvent(StatisticsSoundEvent);
    // A selection takes precedence: selected text inside an edited header gives "Selection
    // Statistics".
    MessageDlgInfo.Caption = Selected               ? "Selection Statistics"
                             : EditedHeaderFooter ? "Header/Footer Statistics"
                                                  : "Document Statistics";
    ShowMsgDlg(Text, mtCustom, mbOKOnly);
}

}  // namespace mv
