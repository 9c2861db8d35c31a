// Applying styles to paragraphs, taking in a new style sheet, and redefining a style from the
// formatting of the selection. Applying a style keeps direct character formatting that
// differs from a paragraph's prevailing formatting, so that emphasised words survive.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/FormatSteps.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PostActions.h"
#include "document/Services.h"
#include "foundation/MsgBox.h"
#include "foundation/Styles.h"

namespace mv {

namespace {

constexpr int ApplyStyleKind = 7;
constexpr int UpdateStyleKind = 28;

bool IsHyperlinkField(const TField* F) {
    return F && F->Kind == fkField && F->FieldType == ftHyperlink;
}
bool IsTocField(const TField* F) {
    return F && F->Kind == fkField && F->FieldType == ftToc;
}
bool IsNoteMarkField(const TField* F) {
    return F && (F->Kind == fkNoteRef || F->Kind == fkNoteNumber);
}

// What encloses the start of a paragraph: hyperlinks, tables of contents, note marks.
struct TDepths {
    int32_t Link = 0;
    int32_t Note = 0;
    int32_t Toc = 0;
    // Links inside a table of contents do not count as hyperlinks here.
    int32_t LinkOutsideToc = 0;
};

// The fields open at character 0 of paragraph Par (their start lies in an earlier paragraph of
// the same story, their end in this one or later).
TDepths DepthsAtParStart(TDoc& Doc, int32_t Par) {
    TDepths D;
    if (Par <= 0) return D;
    std::vector<TField*> Open;
    const int32_t First = std::max(0, Doc.StoryFirstPar(Doc.StoryOfPar(Par)));
    for (int32_t P = First; P < Par; ++P) {
        const TMemory& T = Doc.Par(P).Text;
        for (int32_t Pos = 0; Pos < T.Size;) {
            TControlRecord R;
            if (T.Data[Pos] == 0 && DecodeControlRecord(T.Bytes(), Pos, R)) {
                if (R.Code == rcFieldStart || R.Code == rcFieldEnd) {
                    TField* F = FieldOfHandle(R.Handle());
                    if (R.Code == rcFieldStart)
                        Open.push_back(F);
                    else if (auto It = std::find(Open.begin(), Open.end(), F); It != Open.end())
                        Open.erase(It);
                }
                Pos += ControlRecordSize;
            } else {
                Pos += T.Data[Pos] == 0 ? 1 : PlainRunLength(T.Data + Pos, T.Size - Pos);
            }
        }
    }
    bool Link = false, Toc = false;
    for (TField* F : Open) {
        Link = Link || IsHyperlinkField(F);
        Toc = Toc || IsTocField(F);
        if (IsNoteMarkField(F)) D.Note = 1;
    }
    D.Toc = Toc ? 1 : 0;
    D.Link = Link && !Toc ? 1 : 0;
    return D;
}

// A stretch of a paragraph with one character format.
struct TCharRun {
    int32_t From = 0, To = 0;
    TCharFormat Format{};
    int32_t LinkDepth = 0;
    int32_t NoteDepth = 0;
};

// Fields of a run that applying a style leaves alone: the underline and colour of hyperlink
// text, the raised position of note marks.
bool RunKeepsField(const TCharRun& R, int n) {
    return (R.LinkDepth > 0 && (n == cfUnderline || n == cfColor)) ||
           (R.NoteDepth > 0 && n == cfScript);
}

// Fields that are plain switches: a differing value there is shown by inverting the style's.
bool IsSwitchField(int n) {
    return n >= cfBold && n <= cfDoubleStrike;
}

std::string OperationMessage(const char* Text, int Kind) {
    std::string S = Text;
    const auto At = S.find("%s");
    if (At != std::string::npos) S.replace(At, 2, std::string(OperationName(Kind)));
    return S;
}

} // namespace

// ---- Applying a style --------------------------------------------------------------------------

void TDoc::ApplyStyle(const TCompoundFragment* Fragment, const TDocRange* Range, int32_t StyleIndex,
                      bool UseStyle, const TCharFormat* CharFormat, const TParFormat* ParFormat) {
    TCompoundFragment Work = WorkingFragment(*this, Fragment, Range);
    if (Work.IsEmpty()) Work.SetRange(Caret.Par, Caret.Char, Caret.Par, Caret.Char);

    const bool Progress = Flag(dfLongOperationProgress) && Work.Ranges(0)->From.Par == 0;
    if (Progress)
        ProgressReport().BeginProgress(StoryCounts[0],
                                       OperationMessage("Performing %s ...", ApplyStyleKind));
    struct TEndProgress {
        bool On;
        ~TEndProgress() {
            if (On) ProgressReport().EndProgress(true);
        }
    } EndProgress{Progress};

    if (!UseStyle) {
        // The paragraphs only take the style's index and keep their formatting.
        TParFormat F;
        ResetParFormat(F);
        F.Style = StyleIndex;
        for (int32_t i = 0; i < Work.Count(); ++i)
            FormatParagraphs(nullptr, Work.Ranges(i), F);
        return;
    }
    if (!Styles || !Styles->IsValidIndex(StyleIndex)) return;
    TCharFormat SC;
    TParFormat SP;
    (*Styles)[StyleIndex].GetEffectiveFormats(&SC, &SP, efListIndents);
    if (CharFormat) SC = *CharFormat;
    if (ParFormat) SP = *ParFormat;
    ClearFlag(dfCaretFormatChanged);

    std::vector<TCharRun> Runs;
    for (int32_t i = 0; i < Work.Count(); ++i) {
        TDocRange R = *Work.Ranges(i);
        if (R.From.Par < 0 || R.To.Par >= ParCount() || R.From.Par > R.To.Par) continue;
        R.From.Char = 0;
        R.To.Char = Par(R.To.Par).CharCount();
        const TDepths Start = DepthsAtParStart(*this, R.From.Par);
        int32_t Link = Start.Link, Note = Start.Note, Toc = Start.Toc;

        for (int32_t P = R.From.Par; P <= R.To.Par; ++P) {
            if (Progress) ProgressReport().SetProgress(P);
            TPar& Pa = Par(P);
            const int32_t Count = Pa.CharCount();
            TDocRange Whole;
            MakeRange(P, 0, P, Count, Whole);
            if (Count <= 1) {
                FormatFont(nullptr, &Whole, 0, SC);
                continue;
            }
            Pa.Normalize();
            // Runs of one format, split at format records and at the marks of hyperlinks and
            // note marks, over the characters before the paragraph mark.
            Runs.clear();
            const bool DepthAtStart = Link > 0 || Note > 0;
            TCharFormat F = DefaultCharFormat;
            int32_t RunStart = 0, Ch = 0;
            const int32_t Stop = Count - 1;
            auto Close = [&] {
                if (Ch > RunStart) Runs.push_back({RunStart, Ch, F, Link, Note});
                RunStart = Ch;
            };
            const TMemory& T = Pa.Text;
            for (int32_t Pos = 0; Pos < T.Size && Ch < Stop;) {
                TControlRecord Rec;
                if (T.Data[Pos] != 0 || !DecodeControlRecord(T.Bytes(), Pos, Rec)) {
                    int32_t Len = T.Data[Pos] == 0 ? 1 : PlainRunLength(T.Data + Pos, T.Size - Pos);
                    Len = std::max(1, std::min(Len, Stop - Ch));
                    Pos += Len;
                    Ch += Len;
                    continue;
                }
                Pos += ControlRecordSize;
                if (IsCharCode(Rec.Code)) {
                    ++Ch;
                } else if (IsCharFormatCode(Rec.Code)) {
                    Close();
                    F[Rec.Code] = Rec.Value;
                } else {
                    const TField* Fl = FieldOfHandle(Rec.Handle());
                    const int Delta = Rec.Code == rcFieldStart ? 1 : -1;
                    if (IsTocField(Fl)) {
                        Toc = std::max(0, Toc + Delta);
                    } else if (IsHyperlinkField(Fl) && Toc == 0) {
                        Close();
                        Link = std::max(0, Link + Delta);
                    } else if (IsNoteMarkField(Fl)) {
                        Close();
                        Note = std::max(0, Note + Delta);
                    }
                }
            }
            if (Runs.empty() && !DepthAtStart && Link == 0 && Note == 0) {
                // Formatted uniformly from the first character: the style's format whole.
                FormatFont(nullptr, &Whole, 0, SC);
                continue;
            }
            Close();
            if (Runs.empty()) continue;

            // The prevailing value of every field: the one over most characters; on a tie the
            // one counted first, that is, found in the latest run.
            TCharFormat Prevailing;
            ResetCharFormat(Prevailing);
            for (int n = CharFormatFieldCount - 1; n >= 0; --n) {
                std::vector<std::pair<int32_t, int64_t>> Counts;
                for (auto It = Runs.rbegin(); It != Runs.rend(); ++It) {
                    if (RunKeepsField(*It, n)) continue;
                    const int32_t V = It->Format[n];
                    auto C = std::find_if(Counts.begin(), Counts.end(),
                                          [V](const auto& E) { return E.first == V; });
                    if (C == Counts.end())
                        Counts.emplace_back(V, It->To - It->From);
                    else
                        C->second += It->To - It->From;
                }
                int64_t Best = -1;
                for (const auto& [V, N] : Counts)
                    if (N > Best) {
                        Best = N;
                        Prevailing[n] = V;
                    }
            }

            Runs.back().To = Count; // the last run takes the paragraph mark along
            for (const TCharRun& Run : Runs) {
                TCharFormat Result;
                ResetCharFormat(Result);
                for (int n = CharFormatFieldCount - 1; n >= 0; --n) {
                    if (RunKeepsField(Run, n)) continue;
                    const int32_t V = Run.Format[n];
                    if (V == Prevailing[n])
                        Result[n] = SC[n];
                    else if (IsSwitchField(n))
                        // Emphasis against the paragraph stays emphasis against the style.
                        Result[n] = SC[n] == NotSet ? NotSet : ((SC[n] & 0x7F) ^ 1);
                    else
                        Result[n] = V;
                }
                TDocRange Sub;
                MakeRange(P, Run.From, P, Run.To, Sub);
                FormatFont(nullptr, &Sub, 0, Result);
            }
        }
        FormatParagraphs(nullptr, &R, SP);
    }
}

// ---- A new style sheet -------------------------------------------------------------------------

void TDoc::FormatStyleList(const TCompoundFragment* Fragment, const TDocRange* Range,
                           std::unique_ptr<TFormatStyleListInfo> Info) {
    if (!Info) return;
    // Changed list definitions first.
    for (size_t i = 0; i < Info->Lists.size() && i < Lists.size(); ++i) {
        if (!Info->Lists[i] || !Lists[i]) continue;
        if (SameListDefinition(*Lists[i], *Info->Lists[i], false)) continue;
        auto Other = std::make_unique<TAutoList>();
        Other->Assign(*Info->Lists[i]);
        auto Step =
            std::make_unique<TFormatAutoListOperation>(this, Lists[i].get(), std::move(Other));
        Step->Redo();
        AddSubOperation(std::move(Step));
    }
    const int32_t StyleToApply = Info->StyleIndex;
    if (Info->Styles) {
        auto Step = std::make_unique<TFormatStyleListOperation>(this, std::move(Info));
        Step->Redo();
        AddSubOperation(std::move(Step));
    }
    if (StyleToApply >= 0) {
        TFlagScope NoProgress(*this);
        NoProgress.Off(dfLongOperationProgress);
        ApplyStyle(Fragment, Range, StyleToApply, true, nullptr, nullptr);
    }
    KeepSelectionInUpdate(*this);
    if (!Flag(dfCaretFormatChanged)) ClearFlag(dfTypingFormatHeld);
}

// ---- Redefining a style by example --------------------------------------------------------------

void TDoc::UpdateStyleFromSelection(int32_t StyleIndex) {
    const bool FromSelection = StyleIndex == -1;
    if (FromSelection) {
        StyleIndex = CurParFormat.Style;
        if (StyleIndex == NotSet) {
            ShowInfoMsg(OperationMessage("The \"%s\" operation can only be applied to a "
                                         "selection of paragraphs of the same style.",
                                         UpdateStyleKind));
            return;
        }
    }
    if (!Styles || !Styles->IsValidIndex(StyleIndex)) return;
    const TStyle& Style = (*Styles)[StyleIndex];

    // Only what differs from the base goes into the style.
    TParFormat P = CurParFormat;
    TCharFormat C = CurCharFormat;
    TCharFormat BaseChar = DefaultCharFormat;
    TParFormat BasePar = DefaultParFormat;
    if (Styles->IsValidIndex(Style.BasedOn))
        (*Styles)[Style.BasedOn].GetEffectiveFormats(&BaseChar, &BasePar, 0);
    ParFormatDiff(P, BasePar);
    CharFormatDiff(C, BaseChar);
    if (Style.IsHeading()) P.OutlineLevel = Style.BuiltInId - 1;
    P.Style = StyleIndex;

    // The list the style names, with the indents of the selection.
    P.List = CurParFormat.List == NotSet ? 0 : CurParFormat.List;
    if (TAutoList* L = P.HasList() ? P.GetList() : nullptr) {
        const int32_t Level =
            L->EffectiveLevel(CurParFormat.ListLevel == NotSet ? 0 : CurParFormat.ListLevel);
        const int32_t WantFirst = P.FirstIndent != NotSet ? P.FirstIndent : BasePar.FirstIndent;
        const int32_t WantLeft = P.LeftIndent != NotSet ? P.LeftIndent : BasePar.LeftIndent;
        // Shared: paragraphs of another style without a list format are in the list too.
        bool Shared = false;
        for (int32_t i = 0; i < ParCount() && !Shared; ++i) {
            const TParFormat& Own = Par(i).ParFormat;
            if (Own.List != P.List || Own.Style == StyleIndex) continue;
            Shared = !Styles->IsValidIndex(Own.Style) || !(*Styles)[Own.Style].HasListFormat();
        }
        const TParFormat& LevelPar = L->Levels[size_t(Level)].ParFormat;
        const bool Differ = LevelPar.FirstIndent != WantFirst || LevelPar.LeftIndent != WantLeft;
        if (Differ || Shared) {
            auto Copy = std::make_unique<TAutoList>();
            Copy->Assign(*L);
            if (Differ) {
                Copy->Levels[size_t(Level)].ParFormat.FirstIndent = WantFirst;
                Copy->Levels[size_t(Level)].ParFormat.LeftIndent = WantLeft;
            }
            if (Shared) {
                P.SetListHandle(Copy->Handle());
                TAutoList* Added = Copy.get();
                Lists.push_back(std::move(Copy));
                AddSubOperation(
                    std::make_unique<TAddListsOperation>(this, std::vector<TAutoList*>{Added}));
            } else {
                auto Step = std::make_unique<TFormatAutoListOperation>(this, L, std::move(Copy));
                Step->Redo();
                AddSubOperation(std::move(Step));
            }
        }
    }
    // Not part of a style.
    C.Highlight = NotSet;
    C.Language = NotSet;
    P.InTable = NotSet;
    if (ParFormatsEqual(P, Style.ParFormat) && CharFormatsEqual(C, Style.CharFormat)) return;

    auto Info = std::make_unique<TFormatStyleListInfo>();
    Info->Styles = std::make_unique<TStyleList>(this);
    Info->Styles->Assign(*Styles);
    (*Info->Styles)[StyleIndex].ParFormat = P;
    (*Info->Styles)[StyleIndex].CharFormat = C;
    Info->Changed.push_back(StyleIndex);
    Styles->GetDerivedStyles(StyleIndex, Info->Changed, true);
    // Paragraphs elsewhere in the style keep their own formatting.
    Info->KeepDirectFormatting = 1;
    FormatStyleList(Selection.get(), nullptr, std::move(Info));

    if (FromSelection && HasSelection()) {
        TCompoundFragment Whole(*Selection);
        for (int32_t i = 0; i < Whole.Count(); ++i) {
            TDocRange& R = *Whole.Ranges(i);
            R.From.Char = 0;
            if (R.To.Par >= 0 && R.To.Par < ParCount()) R.To.Char = Par(R.To.Par).CharCount();
        }
        Whole.Normalize();
        ResetToStyleFormat(&Whole, nullptr, 1);
    }
}

} // namespace mv
