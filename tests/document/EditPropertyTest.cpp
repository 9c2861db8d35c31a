// The editing engine loses nothing: random edits (typing, deleting, replacing and moving text
// anywhere, also across field marks; formatting; and the edits of StructureEdits: fields, ...)
// on generated documents with fields, notes, sections and pictures. After every edit each field has
// both marks, its start before its end; undoing the edit gives back the buffers, records, fields
// (kind, code, range), section settings and caret of before, redoing it those of after. Undo of
// everything gives back the start byte for byte, redo of everything the end, and no object handle
// leaks or dangles. Fixed seeds here (1..40 and the seeds that once failed);
// MV_EDIT_PROPERTY_SEED=<s> starts the run at seed s, MV_EDIT_PROPERTY_RUNS=<n> runs n seeds (the
// long run of bench/, target edit_property_long, runs 20,000).
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cstdlib>
#include <map>
#include <random>

#include "document/ConvertText.h"
#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/NoteCommands.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "document/SectionCommands.h"
#include "document/Sections.h"
#include "document/TableOfContents.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Handles.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

class TEditRun {
public:
    // WithCommands adds the document commands (notes, tables of contents, paragraph commands,
    // case conversion) to the edits; without it a seed runs the edits it always ran.
    explicit TEditRun(uint32_t Seed, bool WithCommands = false)
        : Rng(Seed), Doc(std::make_unique<TDoc>(false)), WithCommands(WithCommands) {}

    std::mt19937 Rng;
    std::unique_ptr<TDoc> Doc;
    std::string LastEdit; // what the last edit was, for failure messages
    bool WithCommands = false;

    int Pick(int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); }

    std::string Word() {
        std::string W;
        for (int i = Pick(1, 6); i > 0; --i)
            W += char('a' + Pick(0, 25));
        return W;
    }

    // A body of paragraphs with format runs, fields, pictures, note references and section
    // breaks, and a footnote story holding the note texts.
    void Generate() {
        TDoc& D = *Doc;
        D.Paragraphs.clear();
        const int Pars = Pick(3, 9);
        std::vector<std::pair<TField*, std::unique_ptr<TPar>>> NoteTexts;
        for (int p = 0; p < Pars; ++p) {
            auto P = std::make_unique<TPar>(&D);
            P->ParFormat = DefaultParFormat;
            P->ParFormat.Alignment = Pick(0, 3);
            for (int k = Pick(1, 4); k > 0; --k) {
                switch (Pick(0, 7)) {
                case 0:
                    AddRecord(*P, cfBold, Pick(0, 1));
                    break;
                case 1:
                    AddRecord(*P, cfSize, 2 * Pick(8, 14));
                    break;
                case 2: {
                    auto F = std::make_unique<TField>();
                    AddRecord(*P, rcFieldStart, int32_t(F->Handle()));
                    AddPlain(*P, Word());
                    AddRecord(*P, rcFieldEnd, int32_t(F->Handle()));
                    D.Fields.push_back(std::move(F));
                    break;
                }
                case 3: {
                    auto Pic = std::make_unique<TDocPicture>(&D);
                    AddRecord(*P, rcPicture, int32_t(Pic->Handle()));
                    D.Objects.push_back(std::move(Pic));
                    break;
                }
                case 4: {
                    auto Ref = std::make_unique<TField>();
                    auto Text = std::make_unique<TField>();
                    Ref->Kind = fkNoteRef;
                    Text->Kind = fkNoteText;
                    Ref->NoteText = Text.get();
                    Text->NoteRef = Ref.get();
                    AddRecord(*P, rcFieldStart, int32_t(Ref->Handle()));
                    AddRecord(*P, rcSpecialChar, scNoteRefMark);
                    AddRecord(*P, rcFieldEnd, int32_t(Ref->Handle()));
                    auto N = std::make_unique<TPar>(&D);
                    N->ParFormat = DefaultParFormat;
                    AddRecord(*N, rcFieldStart, int32_t(Text->Handle()));
                    AddPlain(*N, "note " + Word());
                    AddParMark(*N);
                    AddRecord(*N, rcFieldEnd, int32_t(Text->Handle()));
                    NoteTexts.emplace_back(Text.get(), std::move(N));
                    D.Fields.push_back(std::move(Ref));
                    D.Fields.push_back(std::move(Text));
                    break;
                }
                default:
                    AddPlain(*P, Word() + " ");
                    break;
                }
            }
            AddPlain(*P, Word());
            if (p + 1 < Pars && Pick(0, 4) == 0) {
                auto S = std::make_unique<TSection>(&D);
                S->SetDefaults();
                AddRecord(*P, rcSectionBreak, int32_t(S->Handle()));
                D.Sections.insert(D.Sections.end() - 1, std::move(S));
            } else {
                AddParMark(*P);
            }
            D.Paragraphs.push_back(std::move(P));
        }
        for (auto& N : NoteTexts)
            D.Paragraphs.push_back(std::move(N.second));
        D.StoryCounts = {Pars, int32_t(NoteTexts.size()), 0, 0};
        D.ReindexParagraphs(0);
        // Headings for the tables of contents of the command edits.
        if (WithCommands)
            for (int32_t p = 0; p < Pars; ++p)
                if (const int32_t Style = D.Styles->IndexOfBuiltIn(Pick(0, 4));
                    Style > 0 && Pick(0, 2) == 0)
                    D.Par(p).ParFormat.Style = Style;
        D.SetFlag(dfSectionBoundsStale);
        D.Selection->Clear();
        MakePos(0, 0, D.Caret);
    }

    // Where the marks of one field stand: positions and their order in the whole text.
    struct TMarks {
        int Starts = 0, Ends = 0;
        TDocPos Start{}, End{};
        int64_t StartOrder = -1, EndOrder = -1;
    };
    std::map<TObjectHandle, TMarks> FieldMarks() {
        std::map<TObjectHandle, TMarks> M;
        int64_t Order = 0;
        for (int32_t p = 0; p < Doc->ParCount(); ++p) {
            const TMemory& T = Doc->Par(p).Text;
            int32_t Char = 0;
            for (int32_t Pos = 0; Pos < T.Size; ++Order) {
                const TTextItem R = TextItemAt(T, Pos);
                if (R.Code == rcFieldStart || R.Code == rcFieldEnd) {
                    TMarks& K = M[TObjectHandle(uint32_t(R.Value))];
                    const bool IsStart = R.Code == rcFieldStart;
                    ++(IsStart ? K.Starts : K.Ends);
                    MakePos(p, Char, IsStart ? K.Start : K.End);
                    (IsStart ? K.StartOrder : K.EndOrder) = Order;
                }
                Char += R.Chars();
                Pos += R.Len;
            }
        }
        return M;
    }

    // Every listed field has one start and one end mark, the start first; no mark belongs to
    // a field that is not listed. Empty when that holds.
    std::string BrokenFields() {
        std::string Bad;
        std::map<TObjectHandle, TMarks> M = FieldMarks();
        for (const auto& F : Doc->Fields) {
            const auto It = M.find(F->Handle());
            if (It == M.end()) {
                Bad += "field " + std::to_string(F->Handle()) + " has no marks; ";
                continue;
            }
            const TMarks& K = It->second;
            if (K.Starts != 1 || K.Ends != 1 || K.StartOrder > K.EndOrder)
                Bad += "field " + std::to_string(F->Handle()) + " has " + std::to_string(K.Starts) +
                       " starts, " + std::to_string(K.Ends) + " ends" +
                       (K.StartOrder > K.EndOrder ? ", its end first" : "") + "; ";
            M.erase(It);
        }
        for (const auto& [H, K] : M)
            Bad += "marks of unlisted field " + std::to_string(H) + "; ";
        // The sections stand in the order of their break records; the last has none.
        std::vector<TSection*> Breaks;
        for (int32_t p = 0; p < Doc->StoryCounts[stBody]; ++p)
            if (TSection* S = Doc->Par(p).GetBreakSection()) Breaks.push_back(S);
        for (size_t i = 0; i < Breaks.size() && i < Doc->Sections.size(); ++i)
            if (Doc->Sections[i].get() != Breaks[i]) {
                Bad += "section " + std::to_string(i) + " out of text order; ";
                break;
            }
        return Bad;
    }

    // The state kept up to date step by step equals the state computed afresh: the field
    // positions and nesting after the paragraph rescans of typing equal those of a scan of
    // the whole document, and note texts left unsorted (because no edit since the last sort
    // moved a mark or a paragraph) are in the order a full sort gives. Empty when that holds.
    std::string StaleState() {
        TDoc& D = *Doc;
        const bool NotesStale = D.NoteOrderStale;
        D.UpdateFieldPositions();
        auto Positions = [&] {
            std::string S;
            for (const auto& F : D.Fields)
                S += std::to_string(F->Handle()) + ":" + std::to_string(F->Range.From.Par) + "," +
                     std::to_string(F->Range.From.Char) + "-" + std::to_string(F->Range.To.Par) +
                     "," + std::to_string(F->Range.To.Char) + "/" + std::to_string(F->StartNested) +
                     std::to_string(F->EndNested) + " ";
            return S;
        };
        const std::string Kept = Positions();
        D.FieldStaleFirst = D.FieldStaleLast = NotSet;
        D.SetFlag(dfFieldPositionsStale);
        D.UpdateFieldPositions();
        std::string Bad;
        if (Positions() != Kept) Bad += "field positions differ from a full scan: " + Kept + "; ";
        if (!NotesStale) {
            auto NoteTexts = [&] {
                std::string S;
                for (int32_t p = D.StoryFirstPar(stFootnotes); p < D.ParCount(); ++p)
                    S.append(reinterpret_cast<const char*>(D.Par(p).Text.Data),
                             size_t(D.Par(p).Text.Size));
                return S;
            };
            const std::string Notes = NoteTexts();
            D.NoteOrderStale = true;
            D.SortNoteTexts();
            if (NoteTexts() != Notes) Bad += "note texts were out of order; ";
        }
        D.NoteOrderStale = NotesStale;
        return Bad;
    }

    // Normalised buffers, formats, story counts, sections with their settings, fields with
    // their kinds, codes and ranges and the object list, as one string; with Caret the caret.
    std::string Snapshot(bool Caret = false) {
        TDoc& D = *Doc;
        std::string S = test::ParagraphSnapshot(D);
        S += "\nsections:";
        // The settings a section holds, not the values derived from them (pixel sizes,
        // column placement).
        for (const auto& Sec : D.Sections) {
            const TSectionFormat& F = Sec->Format;
            const TPageSetup& P = Sec->PageSetup;
            S += std::to_string(Sec->Handle()) + "/";
            for (int32_t V :
                 {F.BreakKind, F.ColumnCount, F.EqualColumns, F.ColumnSpacing, F.LineBetween,
                  P.PageWidth, P.PageHeight, P.Orientation, P.LeftMargin, P.RightMargin,
                  P.TopMargin, P.BottomMargin, P.HeaderDistance, P.FooterDistance,
                  int32_t(P.MirrorMargins), int32_t(P.DifferentOddEven),
                  int32_t(P.DifferentFirstPage), int32_t(P.SuppressEndnotes)})
                S += std::to_string(V) + " ";
            if (!F.EqualColumns)
                for (int c = 0; c < std::clamp(F.ColumnCount, 0, MaxSectionColumns); ++c)
                    S += std::to_string(F.Columns[size_t(c)].Width) + ":" +
                         std::to_string(F.Columns[size_t(c)].SpacingAfter) + " ";
            S += ",";
        }
        std::vector<const TField*> Fields;
        for (const auto& F : D.Fields)
            Fields.push_back(F.get());
        std::sort(Fields.begin(), Fields.end(),
                  [](const TField* A, const TField* B) { return A->Handle() < B->Handle(); });
        const std::map<TObjectHandle, TMarks> M = FieldMarks();
        S += "\nfields:";
        for (const TField* F : Fields) {
            S += std::to_string(F->Handle()) + " kind " + std::to_string(F->Kind) + " type " +
                 std::to_string(F->FieldType) + " code '" + F->Code + "'";
            if (const auto It = M.find(F->Handle()); It != M.end())
                S += " " + std::to_string(It->second.Start.Par) + ":" +
                     std::to_string(It->second.Start.Char) + "-" +
                     std::to_string(It->second.End.Par) + ":" + std::to_string(It->second.End.Char);
            S += ",";
        }
        S += "\nstyles:";
        for (int32_t i = 0; i < D.Styles->Count(); ++i)
            S += (*D.Styles)[i].Name + ",";
        S += "\nobjects:";
        for (const auto& O : D.Objects)
            S += std::to_string(O->Handle()) + ",";
        if (Caret)
            S += "\ncaret:" + std::to_string(D.Caret.Par) + ":" + std::to_string(D.Caret.Char);
        return S;
    }

    // The body and notes as text with the field marks as <H and H> (for failure messages).
    std::string Readable() {
        std::string S;
        for (int32_t p = 0; p < Doc->ParCount(); ++p) {
            const TMemory& T = Doc->Par(p).Text;
            S += std::to_string(p) + ": ";
            for (int32_t Pos = 0; Pos < T.Size;) {
                const TTextItem R = TextItemAt(T, Pos);
                if (R.Code == rcFieldStart)
                    S += "<" + std::to_string(R.Value);
                else if (R.Code == rcFieldEnd)
                    S += std::to_string(R.Value) + ">";
                else if (R.Code == TTextItem::Plain)
                    S.append(reinterpret_cast<const char*>(T.Data + Pos), size_t(R.Len));
                else if (R.Chars() > 0)
                    S += "#";
                Pos += R.Len;
            }
            S += "\n";
        }
        return S;
    }

    // Every record's object is alive; the listed fields and sections own the records that
    // are in the text.
    std::string DanglingHandles() {
        TDoc& D = *Doc;
        std::string Bad;
        for (int32_t p = 0; p < D.ParCount(); ++p) {
            const TMemory& T = D.Par(p).Text;
            for (int32_t Pos = 0; Pos + ControlRecordSize <= T.Size;) {
                if (T.Data[Pos] != 0) {
                    Pos += PlainRunLength(T.Data + Pos, T.Size - Pos);
                    continue;
                }
                TControlRecord R;
                if (!DecodeControlRecord(T.Bytes(), Pos, R)) {
                    ++Pos;
                    continue;
                }
                const bool Alive = (R.Code == rcFieldStart || R.Code == rcFieldEnd)
                                       ? FieldOfHandle(R.Handle()) != nullptr
                                   : R.Code == rcSectionBreak ? R.Object<TSection>() != nullptr
                                   : R.Code == rcPicture ? ObjectOfHandle(R.Handle()) != nullptr
                                                         : true;
                if (!Alive)
                    Bad += "par " + std::to_string(p) + " code " + std::to_string(R.Code) + "; ";
                if (R.Code == rcFieldStart &&
                    std::none_of(D.Fields.begin(), D.Fields.end(),
                                 [&](const auto& F) { return F->Handle() == R.Handle(); }))
                    Bad += "unlisted field in par " + std::to_string(p) + "; ";
                Pos += ControlRecordSize;
            }
        }
        return Bad;
    }

    TDocPos RandomPos(int32_t FirstPar, int32_t LastPar) {
        TDocPos P;
        const int32_t Par = Pick(FirstPar, LastPar);
        MakePos(Par, Pick(0, std::max(0, Doc->Par(Par).CharCount() - 1)), P);
        return P;
    }

    // Now and then a list edit instead of a text edit: the range's paragraphs join one of
    // two lists (a one-level and a multilevel one, made on first use), leave their list,
    // move a list level up or down, or the list's definition changes. True when it ran one.
    bool ListEdit(const TDocPos& A, const TDocPos& B, std::string& Before) {
        if (Pick(0, 5) != 0) return false;
        TDoc& D = *Doc;
        if (D.Lists.empty())
            for (uint8_t Single : {1, 0}) {
                auto L = std::make_unique<TAutoList>();
                L->SingleLevel = Single;
                for (int n = 0; n < ListLevelCount; ++n) {
                    TListLevel& Lv = L->Levels[size_t(n)];
                    Lv.LevelText = {char16_t(0), u'.', char16_t(n), u'.'};
                    Lv.ParFormat.FirstIndent = -360;
                    Lv.ParFormat.LeftIndent = 360 * (n + 1);
                }
                D.Lists.push_back(std::move(L));
            }
        TAutoList* L = D.Lists[size_t(Pick(0, 1))].get();
        D.Selection->SetRange(A.Par, A.Char, B.Par, B.Char);
        TakeBefore(Before);
        const int Kind = Pick(0, 3);
        LastEdit = "list edit " + std::to_string(Kind) + " " + std::to_string(A.Par) + "-" +
                   std::to_string(B.Par);
        switch (Kind) {
        case 0:
            D.PerformOperation(opApplyList, TOpArgs{std::any(L)});
            break;
        case 1:
            D.PerformOperation(opRemoveList, TOpArgs{});
            break;
        case 2:
            D.PerformOperation(opStepParFormat, TOpArgs{std::monostate{}, TDocRange{A, B},
                                                        uint8_t(Pick(6, 7)), int32_t(0)});
            break;
        default: {
            TAutoList New;
            New.Assign(*L);
            New.Levels[0].NumberFormat = Pick(0, 7);
            New.Levels[0].ParFormat.LeftIndent = 360 * Pick(1, 3);
            D.PerformOperation(opChangeListDefinition, TOpArgs{std::any(L), std::any(&New)});
            break;
        }
        }
        return true;
    }

    // A section edit instead of the edit drawn: a section break typed at A, the break kind
    // of a section changed, or a column format applied to the text from A to B (which splits
    // sections around it). False when none fits.
    bool SectionEdit(const TDocPos& A, const TDocPos& B) {
        TDoc& D = *Doc;
        const std::string Where = std::to_string(A.Par) + "," + std::to_string(A.Char) + "-" +
                                  std::to_string(B.Par) + "," + std::to_string(B.Char);
        switch (Pick(0, 2)) {
        case 0: {
            const uint8_t Typed[3] = {12, 0, uint8_t(Pick(0, 3))};
            TMemory Text;
            Text.Append(Typed, 3);
            LastEdit = "section break " + std::to_string(Typed[2]) + " at " + Where;
            D.PerformOperation(opTypeFormattedText, TOpArgs{&Text, uint16_t(0)});
            return true;
        }
        case 1: {
            D.UpdateSectionBounds();
            if (D.Sections.size() < 2) return false;
            const int32_t Par = D.Sections[size_t(Pick(0, int(D.Sections.size()) - 2))]->LastPar;
            const uint8_t Kind = uint8_t(Pick(0, 3));
            LastEdit = "break kind " + std::to_string(Kind) + " at " + std::to_string(Par);
            D.PerformOperation(opChangeSectionBreak, TOpArgs{Par, Kind});
            return true;
        }
        default: {
            if (ComparePos(A, B) >= 0) return false;
            TSectionSettingsRequest R;
            for (int n = 0; n < SectionFormatFieldCount; ++n)
                R.Format[n] = NotSet;
            R.Format.ColumnCount = Pick(1, 4);
            R.Format.EqualColumns = Pick(0, 1) ? 1 : -1;
            LastEdit = "columns " + std::to_string(R.Format.ColumnCount) + " over " + Where;
            D.Selection->SetRange(A.Par, A.Char, B.Par, B.Char);
            ApplySectionSettings(D, atSelectedText, nullptr, R, ssSectionFormat);
            return true;
        }
        }
    }

    // The state just before an operation runs: the snapshot with the caret, and the text
    // with its field marks for failure messages.
    std::string ReadableBefore;
    void TakeBefore(std::string& Before) {
        Before = Snapshot(true);
        ReadableBefore = Readable();
    }

    // ---- Edits of the document's structures ------------------------------------------------
    // Each is a small function that sets up its request from the range A..B, takes the
    // snapshot (TakeBefore) and runs one operation; Edit picks among them and the text edits.

    // Fields: a new field at the caret or over the range, removing chosen fields, a new code,
    // a new type.
    void FieldEdit(const TDocPos& A, const TDocPos& B, std::string& Before) {
        TDoc& D = *Doc;
        std::vector<TField*> Ordinary;
        for (const auto& F : D.Fields)
            if (F->Kind == fkField) Ordinary.push_back(F.get());
        const int What = Ordinary.empty() ? 0 : Pick(0, 3);
        auto Some = [&] {
            std::vector<TField*> L;
            for (int n = Pick(1, 2); n > 0; --n) {
                TField* F = Ordinary[size_t(Pick(0, int(Ordinary.size()) - 1))];
                if (std::find(L.begin(), L.end(), F) == L.end()) L.push_back(F);
            }
            return L;
        };
        static constexpr uint8_t Types[] = {ftPage, ftDate, ftNumWords, ftHyperlink, 3};
        const uint8_t Type = Types[Pick(0, 4)];
        LastEdit += " field edit " + std::to_string(What) + " type " + std::to_string(Type);
        switch (What) {
        case 0: {
            if (Pick(0, 1) && ComparePos(A, B) < 0) {
                D.Selection->SetRange(A.Par, A.Char, B.Par, B.Char);
                D.Caret = B;
            }
            const std::string Args =
                Type == ftHyperlink ? "\"http://x\" \\l \"" + Word() + "\"" : "";
            TakeBefore(Before);
            D.PerformOperation(opInsertField, TOpArgs{Type, Args});
            break;
        }
        case 1: {
            auto* W = static_cast<test::TFakeWindow*>(D.Window());
            W->Chosen = Some();
            TakeBefore(Before);
            D.PerformOperation(opRemoveFields, TOpArgs{});
            W->Chosen.clear();
            break;
        }
        case 2:
            TakeBefore(Before);
            D.PerformOperation(opEditFieldCode,
                               TOpArgs{std::any(Some().front()), std::string("PAGE \\* roman")});
            break;
        default: {
            const std::vector<TField*> L = Some();
            TakeBefore(Before);
            D.PerformOperation(
                opChangeFieldTypes,
                TOpArgs{std::any(L), Type, std::any(std::vector<std::string>(L.size(), "\\h"))});
            break;
        }
        }
    }

    // Bookmarks and hyperlinks: a bookmark or a hyperlink (with or without typed text) over
    // the range, removing a bookmark, releasing the hyperlink at the caret.
    void BookmarkLinkEdit(const TDocPos& A, const TDocPos& B, std::string& Before) {
        TDoc& D = *Doc;
        const int What = Pick(0, 3);
        LastEdit += " link edit " + std::to_string(What);
        if (What <= 1) D.Selection->SetRange(A.Par, A.Char, B.Par, B.Char);
        TakeBefore(Before);
        switch (What) {
        case 0:
            D.PerformOperation(opInsertBookmark, TOpArgs{Word()});
            break;
        case 1: {
            const std::string Text = Pick(0, 1) ? Word() : std::string();
            D.PerformOperation(
                opInsertHyperlink,
                TOpArgs{BuildHyperlinkCode("http://" + Word() + ".example/", "", ""), Text});
            break;
        }
        case 2:
            for (const auto& F : D.Fields)
                if (F->Kind == fkBookmark) {
                    D.PerformOperation(opRemoveBookmark, TOpArgs{F->Code});
                    break;
                }
            break;
        default:
            D.PerformOperation(opDeactivateHyperlink, TOpArgs{});
            break;
        }
    }

    // The document commands: inserting and converting notes, a table of contents at the
    // caret (and removing it), joining, splitting, sorting and moving paragraphs, case
    // conversion of the range.
    void CommandEdit(const TDocPos& A, const TDocPos& B, std::string& Before) {
        TDoc& D = *Doc;
        const int What = Pick(0, 8);
        LastEdit = "command " + std::to_string(What) + " " + std::to_string(A.Par) + "," +
                   std::to_string(A.Char) + "-" + std::to_string(B.Par) + "," +
                   std::to_string(B.Char);
        if (What == 0 || (What == 7 && ComparePos(A, B) < 0))
            D.Selection->SetRange(A.Par, A.Char, B.Par, B.Char);
        TakeBefore(Before);
        switch (What) {
        case 0:
        case 1: {
            TInsertNote_Options O;
            O.Story = uint8_t(Pick(1, 2));
            if (Pick(0, 2) == 0) O.Mark = u"*";
            D.PerformOperation(opInsertNote, TOpArgs{std::any(O)});
            break;
        }
        case 2: {
            std::vector<TField*> Notes;
            for (const auto& F : D.Fields)
                if (F->Kind == fkNoteText && Pick(0, 1)) Notes.push_back(F.get());
            if (!Notes.empty()) D.PerformOperation(opConvertNotes, TOpArgs{std::any(Notes)});
            break;
        }
        case 3: {
            TGenerateTOCRequest R;
            R.Levels = Pick(1, 3);
            R.ShowTitle = Pick(0, 1);
            R.Title = "Contents";
            R.ShowPageNumbers = Pick(0, 1);
            D.PerformOperation(opTableOfContents, TOpArgs{std::any(R)});
            break;
        }
        case 4:
            D.PerformOperation(opJoinParagraphs, TOpArgs{A.Par, B.Par});
            break;
        case 5:
            D.PerformOperation(opSplitParagraphs, TOpArgs{A.Par, A.Par});
            break;
        case 6:
            D.PerformOperation(opSortParagraphs, TOpArgs{A.Par, B.Par, uint8_t(Pick(0, 1))});
            break;
        case 7:
            D.PerformOperation(opMoveParagraphs, TOpArgs{int32_t(Pick(0, 1) ? 1 : -1)});
            break;
        default: {
            const uint8_t Mode = uint8_t(Pick(cmUpperCase, cmHeadingCase));
            LastEdit += " mode " + std::to_string(Mode);
            D.PerformOperation(opConvertText, TOpArgs{std::monostate{}, std::any(TDocRange{A, B}),
                                                      Mode, uint16_t(0)});
            break;
        }
        }
    }

    using TStructureEdit = void (TEditRun::*)(const TDocPos&, const TDocPos&, std::string&);
    static constexpr TStructureEdit StructureEdits[] = {&TEditRun::FieldEdit,
                                                        &TEditRun::BookmarkLinkEdit};

    // One random edit through the operation door; Before receives the snapshot (with the
    // caret) just before the operation runs.
    void Edit(std::string& Before) {
        TDoc& D = *Doc;
        const int32_t LastBody = D.StoryCounts[stBody] - 1;
        TDocPos A = RandomPos(0, LastBody), B = RandomPos(0, std::min(LastBody, A.Par + 2));
        if (ComparePos(B, A) < 0) std::swap(A, B);
        D.Selection->Clear();
        D.Caret = A;
        if (ListEdit(A, B, Before)) return;
        if (WithCommands && Pick(0, 2) == 0) {
            CommandEdit(A, B, Before);
            return;
        }
        TMemory Text;
        const std::string Typed = Pick(0, 5) == 0 ? "\r" : Pick(0, 2) == 0 ? Word() + " " : Word();
        Text.Append(Typed.data(), int32_t(Typed.size()));
        const TMemory* T = &Text;
        constexpr int TextEdits = 7;
        const int Kind = Pick(0, TextEdits - 1 + int(std::size(StructureEdits)));
        LastEdit = "kind " + std::to_string(Kind) + " " + std::to_string(A.Par) + "," +
                   std::to_string(A.Char) + "-" + std::to_string(B.Par) + "," +
                   std::to_string(B.Char) + " '" + Typed + "'";
        if (Kind >= TextEdits) {
            (this->*StructureEdits[size_t(Kind - TextEdits)])(A, B, Before);
            return;
        }
        TakeBefore(Before);
        if (Pick(0, 7) == 0 && SectionEdit(A, B)) return;
        switch (Kind) {
        case 0:
        case 1:
            D.PerformOperation(opTypeFormattedText, TOpArgs{T, uint16_t(0)});
            break;
        case 2:
            D.PerformOperation(opDeleteText, TOpArgs{std::monostate{}, A, B,
                                                     uint16_t(Pick(0, 1) ? efTakeLastPar : 0)});
            break;
        case 3:
            D.PerformOperation(opReplaceRangeText, TOpArgs{A, B, T, uint16_t(0)});
            break;
        case 4: {
            const TDocPos Target = RandomPos(0, LastBody);
            LastEdit += " to " + std::to_string(Target.Par) + "," + std::to_string(Target.Char);
            D.PerformOperation(opMoveText, TOpArgs{std::monostate{}, A, B, Target, uint16_t(0)});
            break;
        }
        case 5: {
            TCharFormat F;
            ResetCharFormat(F);
            F.Bold = Pick(0, 1);
            F.Italic = Pick(0, 1);
            TDocRange R{A, B};
            D.PerformOperation(opFormatFont, TOpArgs{std::monostate{}, R, F, uint8_t(0)});
            break;
        }
        default: {
            TParFormat F;
            ResetParFormat(F);
            F.Alignment = Pick(0, 3);
            F.LeftIndent = 360 * Pick(0, 3);
            TDocRange R{A, B};
            D.PerformOperation(opFormatParagraph, TOpArgs{std::monostate{}, R, F});
            break;
        }
        }
    }
};

// Runs one seed; an empty string when everything held.
std::string RunSeed(uint32_t Seed, int Edits, bool WithCommands = false) {
    const size_t LiveBefore = TObjectHandles::LiveCount();
    std::string Failure;
    {
        TEditRun Run(Seed, WithCommands);
        Run.Generate();
        const std::string Start = Run.Snapshot();
        if (std::string Bad = Run.BrokenFields(); !Bad.empty()) return "generated: " + Bad;
        for (int i = 0; i < Edits; ++i) {
            std::string Before;
            const size_t Ops = Run.Doc->UndoList.size();
            Run.Edit(Before);
            const std::string Edit = "edit " + std::to_string(i) + " (" + Run.LastEdit + ") ";
            std::string Notes;
            for (int32_t p = Run.Doc->StoryFirstPar(stFootnotes); p < Run.Doc->ParCount(); ++p) {
                // Format records may stand in front of the note text's start mark.
                const TMemory& T = Run.Doc->Par(p).Text;
                bool Starts = false;
                for (int32_t Pos = 0; Pos < T.Size;) {
                    const TTextItem R = TextItemAt(T, Pos);
                    if (R.Code == rcFieldStart) Starts = true;
                    if (R.Code == rcFieldStart || R.Code == rcFieldEnd || R.Chars() > 0) break;
                    Pos += R.Len;
                }
                if (!Starts) Notes += "note par " + std::to_string(p) + " without start; ";
            }
            if (!Notes.empty())
                return Edit + Notes + "\nbefore:\n" + Run.ReadableBefore + "after:\n" +
                       Run.Readable();
            if (std::string Bad = Run.BrokenFields(); !Bad.empty())
                return Edit + Bad + "\nbefore:\n" + Run.ReadableBefore + "after:\n" +
                       Run.Readable();
            if (std::string Bad = Run.StaleState(); !Bad.empty()) return Edit + Bad;
            if (Run.Doc->UndoList.size() == Ops) continue;
            // The operation's caret afterwards is the one the after-edit update restores.
            const std::string After = Run.Snapshot(true);
            const std::string ReadableAfter = Run.Readable();
            Run.Doc->Undo();
            if (Run.Snapshot(true) != Before)
                return Edit + "undo differs:\n" + Before + "\n--after--\n" + After +
                       "\n--undone--\n" + Run.Snapshot(true) + "\nbefore:\n" + Run.ReadableBefore +
                       "after:\n" + ReadableAfter + "undone:\n" + Run.Readable();
            if (std::string Bad = Run.StaleState(); !Bad.empty()) return Edit + "undone: " + Bad;
            Run.Doc->Redo();
            if (Run.Snapshot(true) != After)
                return Edit + "redo differs:\n" + After + "\n----\n" + Run.Snapshot(true);
            if (std::string Bad = Run.StaleState(); !Bad.empty()) return Edit + "redone: " + Bad;
        }
        const std::string End = Run.Snapshot();
        if (std::string Bad = Run.DanglingHandles(); !Bad.empty()) Failure += "after edits: " + Bad;
        Run.Doc->UndoAll();
        if (Run.Snapshot() != Start) Failure += "undo all differs from the start; ";
        if (std::string Bad = Run.DanglingHandles(); !Bad.empty()) Failure += "after undo: " + Bad;
        Run.Doc->RedoAll();
        if (Run.Snapshot() != End) Failure += "redo all differs from the end; ";
        if (std::string Bad = Run.DanglingHandles(); !Bad.empty()) Failure += "after redo: " + Bad;
    }
    if (TObjectHandles::LiveCount() != LiveBefore) Failure += "object handles leaked; ";
    return Failure;
}

class EditPropertyTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    // Date fields compute today's date: a fixed day keeps every seed's edits the same on
    // every day the test runs (14 December 2026, noon UTC).
    void SetUp() override { platform::SetFixedWallClock(1797249600); }
    void TearDown() override { platform::ClearFixedWallClock(); }
};

TEST_F(EditPropertyTest, UndoAndRedoOfRandomEditsAreExact) {
    int Runs = 40;
    uint32_t First = 1;
    if (const char* E = std::getenv("MV_EDIT_PROPERTY_RUNS")) Runs = std::max(1, std::atoi(E));
    if (const char* E = std::getenv("MV_EDIT_PROPERTY_SEED"))
        First = uint32_t(std::strtoul(E, nullptr, 10));
    for (uint32_t s = First; s < First + uint32_t(Runs); ++s) {
        const std::string F = RunSeed(s, 30);
        ASSERT_TRUE(F.empty()) << "seed " << s << ": " << F;
    }
}

TEST_F(EditPropertyTest, UndoAndRedoOfRandomCommandsAreExact) {
    int Runs = 40;
    uint32_t First = 1;
    if (const char* E = std::getenv("MV_EDIT_PROPERTY_RUNS")) Runs = std::max(1, std::atoi(E));
    if (const char* E = std::getenv("MV_EDIT_PROPERTY_SEED"))
        First = uint32_t(std::strtoul(E, nullptr, 10));
    for (uint32_t s = First; s < First + uint32_t(Runs); ++s) {
        const std::string F = RunSeed(s, 30, true);
        ASSERT_TRUE(F.empty()) << "seed " << s << ": " << F;
    }
}

TEST_F(EditPropertyTest, SeedsThatOnceFailedStayFixed) {
    // 5928: earlier moves left a field's end before its start; 29666: the same with kept and
    // removed marks meeting at one point; 18517: a deletion lifting an empty bookmark next to
    // a note reference, whose undo put the bookmark back behind the reference; 33582: the
    // same after a removed field and a paragraph normalised before the undo; 5162: a field
    // inserted inside a field of its type, whose update took it in, left a caret that redo
    // did not give back.
    for (uint32_t s : {5928u, 29666u, 18517u, 33582u, 5162u}) {
        const std::string F = RunSeed(s, 30);
        EXPECT_TRUE(F.empty()) << "seed " << s << ": " << F;
    }
}

TEST_F(EditPropertyTest, CommandSeedsThatOnceFailedStayFixed) {
    // Besides those among the first 40 (16 and 19: a note inserted over a selection ended
    // its reference in the format past the fields at the position, not in that of the text
    // after it; 19 again and 31: a paragraph move left the section list out of text order):
    // 74, 115: a case conversion at a paragraph's start ended the new text in the format of
    // the range's first character, which normalising had dropped from the records after it;
    // 168, 87: a conversion over several paragraphs left out the start mark in front of a
    // later paragraph's first character; 96: moving paragraphs past the other end of a field
    // spanning them; 179, 190, 44, 93: later edits met what an earlier command had left;
    // 13236: a conversion put its text behind the end marks that follow the range; 4159: a
    // conversion kept one start mark in front of the range and took another, and undo put
    // them back in the other order; 20305: the text put back after such a kept start also
    // went in front of its field's end, which stood at the same place.
    for (uint32_t s : {74u, 115u, 168u, 87u, 96u, 179u, 190u, 44u, 93u, 13236u, 4159u, 20305u}) {
        const std::string F = RunSeed(s, 30, true);
        EXPECT_TRUE(F.empty()) << "seed " << s << ": " << F;
    }
}

} // namespace
} // namespace mv
