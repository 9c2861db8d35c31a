#include "document/Calculator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

#include "document/Doc.h"
#include "document/Operations.h"
#include "foundation/MsgBox.h"
#include "platform/base/Locale.h"

namespace mv {

namespace {

constexpr char CalcMiddleDot = '\xB7';
// The operation kind of the command: its name in the refusal.
constexpr int CalculateExpressionKind = 36;
// The shell's sound event after a calculation.
constexpr int32_t CalculationSound = 2660;
// Optional question 34: detect an expression when none is selected.
constexpr uint8_t DetectExpressionQuestion = 34;
// Detection looks this far before and after the caret (together at most twice as far).
constexpr int32_t DetectionReach = 32;

bool CalcIsDigit(char C) {
    return C >= '0' && C <= '9';
}
bool CalcIsLetter(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}
bool CalcIsMulOp(char C) {
    return C == '*' || C == '/' || C == ':' || C == CalcMiddleDot;
}
char CalcLower(char C) {
    return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C;
}

// Moves From and To inward past spaces.
void CalcTrim(std::string_view Expr, int32_t& From, int32_t& To) {
    while (From < To && Expr[size_t(From)] == ' ')
        ++From;
    while (To > From && Expr[size_t(To - 1)] == ' ')
        --To;
}

// Length CalcWholeSpan: the error concerns the whole expression.
[[noreturn]] void CalcFail(TCalcContext& Ctx, std::string Message, int32_t Pos, int32_t Length) {
    Ctx.ErrorMessage = std::move(Message);
    Ctx.ErrorPos = Pos;
    Ctx.ErrorLength = Length == CalcWholeSpan ? CalcWholeSpan : std::max(0, Length);
    throw ECalcError();
}

// Every arithmetic result passes here: the extended range ran out.
long double CalcChecked(TCalcContext& Ctx, long double V) {
    if (!std::isfinite(V)) CalcFail(Ctx, "overflow", 0, CalcWholeSpan);
    return V;
}

// Counts one level of the evaluator's recursion for the time of a scope.
class TCalcNestingScope {
public:
    explicit TCalcNestingScope(TCalcContext& Ctx) : Ctx(Ctx) {
        if (++Ctx.Nesting > MaxCalcNesting)
            CalcFail(Ctx, "expression too complex", 0, CalcWholeSpan);
    }
    ~TCalcNestingScope() { --Ctx.Nesting; }
    TCalcNestingScope(const TCalcNestingScope&) = delete;
    TCalcNestingScope& operator=(const TCalcNestingScope&) = delete;

private:
    TCalcContext& Ctx;
};

// The text of a number converted with the decimal separator Sep: spaces around it, an
// optional sign, digits with at most one separator (at least one digit), an optional
// exponent. The conversion itself does not depend on the process's locale.
bool CalcTextToFloat(std::string_view S, char Sep, long double& Value) {
    size_t i = 0;
    while (i < S.size() && S[i] == ' ')
        ++i;
    size_t End = S.size();
    while (End > i && S[End - 1] == ' ')
        --End;
    bool Negative = false;
    if (i < End && (S[i] == '+' || S[i] == '-')) Negative = S[i++] == '-';
    std::string Plain; // the number in the form std::from_chars reads
    size_t Digits = 0;
    bool SeenSep = false;
    for (; i < End; ++i) {
        const char C = S[i];
        if (CalcIsDigit(C)) {
            Plain += C;
            ++Digits;
        } else if (C == Sep && !SeenSep) {
            Plain += '.';
            SeenSep = true;
        } else {
            break;
        }
    }
    if (Digits == 0) return false;
    if (i < End && (S[i] == 'E' || S[i] == 'e')) {
        Plain += 'e';
        ++i;
        if (i < End && (S[i] == '+' || S[i] == '-')) Plain += S[i++];
        size_t ExpDigits = 0;
        for (; i < End && CalcIsDigit(S[i]); ++i, ++ExpDigits)
            Plain += S[i];
        if (ExpDigits == 0) return false;
    }
    if (i != End) return false;
    long double V = 0;
    const auto [Ptr, Err] = std::from_chars(Plain.data(), Plain.data() + Plain.size(), V);
    if (Err != std::errc() || Ptr != Plain.data() + Plain.size() || !std::isfinite(V)) return false;
    Value = Negative ? -V : V;
    return true;
}

void CalcNoteCurrency(TCalcContext& Ctx, int32_t Index) {
    if (std::find(Ctx.Currencies.begin(), Ctx.Currencies.end(), Index) == Ctx.Currencies.end())
        Ctx.Currencies.push_back(Index);
}

// A number: the currency texts are cut out, "," and "." become the decimal separator.
TCalcValue CalcNumber(TCalcContext& Ctx, std::string_view Expr, int32_t From, int32_t To) {
    std::string S(Expr.substr(size_t(From), size_t(To - From)));
    for (size_t c = 0; c < CalcCurrencies.size(); ++c) {
        const std::string_view Cur = CalcCurrencies[c];
        for (size_t At = 0; At + Cur.size() <= S.size();) {
            bool Match = true;
            for (size_t k = 0; k < Cur.size() && Match; ++k)
                Match = CalcLower(S[At + k]) == Cur[k];
            if (!Match) {
                ++At;
                continue;
            }
            S.erase(At, Cur.size());
            CalcNoteCurrency(Ctx, int32_t(c));
        }
    }
    int32_t A = 0, B = int32_t(S.size());
    CalcTrim(S, A, B);
    S = S.substr(size_t(A), size_t(B - A));
    TCalcValue Result;
    if (S.empty()) {
        Result.Empty = true;
        return Result;
    }
    for (char& C : S)
        if (C == ',' || C == '.') C = Ctx.DecimalSeparator;
    if (!CalcTextToFloat(S, Ctx.DecimalSeparator, Result.Value)) {
        std::string Shown = S.size() > 64 ? S.substr(0, 64) + "..." : S;
        CalcFail(Ctx, "invalid number \"" + Shown + "\"", From, To - From);
    }
    if (S.size() > 3 && S[S.size() - 3] == Ctx.DecimalSeparator) Ctx.TwoDecimals = true;
    return Result;
}

// A primary: a percentage, a bracketed expression or a number.
TCalcValue CalcPrimary(TCalcContext& Ctx, std::string_view Expr, int32_t From, int32_t To) {
    CalcTrim(Expr, From, To);
    if (From == To) {
        TCalcValue Empty;
        Empty.Empty = true;
        return Empty;
    }
    if (Expr[size_t(To - 1)] == '%') {
        TCalcValue V = CalcEvalExpr(Ctx, Expr, From, To - 1);
        V.Percent = true;
        V.Empty = false;
        return V;
    }
    if (Expr[size_t(From)] == '(') {
        if (To - From < 2 || Expr[size_t(To - 1)] != ')')
            CalcFail(Ctx, "closing bracket \")\" expected", To, 0);
        TCalcValue V = CalcEvalExpr(Ctx, Expr, From + 1, To - 1);
        V.Percent = V.Empty = false;
        return V;
    }
    return CalcNumber(Ctx, Expr, From, To);
}

// The end of an operand without its trailing spaces (for error spans).
int32_t CalcOperandEnd(std::string_view Expr, int32_t From, int32_t To) {
    CalcTrim(Expr, From, To);
    return To;
}

// The multiplicative level: Expr[From, To) holds no additive operator at depth 0.
TCalcValue CalcProduct(TCalcContext& Ctx, std::string_view Expr, int32_t From, int32_t To) {
    TCalcToken T = CalcFindMulOp(Expr, From, To, true);
    if (T.Op == ' ') {
        TCalcValue V = CalcPrimary(Ctx, Expr, From, To);
        if (V.Empty) V.Value = 1; // "5 dollars": the currency word multiplies by one
        return V;
    }
    // A percentage among factors counts as its hundredth: 50 * 10% is 5.
    auto Factor = [&](int32_t A, int32_t B) {
        const TCalcValue V = CalcPrimary(Ctx, Expr, A, B);
        if (V.Empty) return 1.0L;
        return V.Percent ? V.Value * 0.01L : V.Value;
    };
    int32_t Start = From;
    char LeadOp = 0;
    int32_t LeadPos = 0;
    if (T.Leading) {
        LeadOp = T.Op;
        LeadPos = T.OpPos;
        Start = T.OpPos + 1;
        T = CalcFindMulOp(Expr, Start, To, false);
    }
    long double Value = Factor(Start, T.OpPos);
    if (LeadOp == '/' || LeadOp == ':') {
        if (Value == 0)
            CalcFail(Ctx, "division by zero", LeadPos,
                     CalcOperandEnd(Expr, Start, T.OpPos) - LeadPos);
        Value = CalcChecked(Ctx, 1 / Value);
    }
    while (T.Op != ' ') {
        const char Op = T.Op;
        const int32_t OpPos = T.OpPos;
        Start = T.Implicit ? T.OpPos : T.OpPos + 1;
        T = CalcFindMulOp(Expr, Start, To, false);
        const long double F = Factor(Start, T.OpPos);
        if (Op == '/' || Op == ':') {
            if (F == 0)
                CalcFail(Ctx, "division by zero", OpPos,
                         CalcOperandEnd(Expr, Start, T.OpPos) - OpPos);
            Value = CalcChecked(Ctx, Value / F);
        } else {
            Value = CalcChecked(Ctx, Value * F);
        }
    }
    TCalcValue Result;
    Result.Value = Value;
    return Result;
}

// The currency decoration rules, in order: the currencies that choose each, and the text
// before and after the number.
struct TCalcDecoration {
    std::array<int32_t, 3> Indices; // -1: unused
    const char* Before;
    const char* After;
};
constexpr TCalcDecoration CalcDecorations[] = {
    {{0, 1, 6}, "$", ""},     {{4, -1, -1}, "USD", ""},  {{5, -1, -1}, "", " EUR"},
    {{2, 3, 7}, "", " \x80"}, {{8, -1, -1}, "\xA3", ""}, {{9, -1, -1}, "", "\xA5"},
};

} // namespace

// ---- Scanners ------------------------------------------------------------------------------

TCalcToken CalcFindAddOp(std::string_view Expr, int32_t From, int32_t To, bool First) {
    TCalcToken T;
    T.Start = From;
    T.OpPos = To;
    int32_t Depth = 0;
    bool SeenNonSpace = false;
    for (int32_t i = From; i < To; ++i) {
        const char C = Expr[size_t(i)];
        if (C == '(') {
            ++Depth;
        } else if (C == ')') {
            --Depth;
        } else if (C == '+' || C == '-') {
            if (!SeenNonSpace) {
                if (First) {
                    T.Op = C;
                    T.OpPos = i;
                    T.Leading = true;
                    return T;
                }
            }
            const bool Exponent =
                i - 2 >= From && (Expr[size_t(i - 1)] == 'E' || Expr[size_t(i - 1)] == 'e') &&
                CalcIsDigit(Expr[size_t(i - 2)]) && i + 1 < To && CalcIsDigit(Expr[size_t(i + 1)]);
            if (Depth == 0 && !Exponent) {
                T.Op = C;
                T.OpPos = i;
                return T;
            }
        }
        if (C != ' ') SeenNonSpace = true;
    }
    return T;
}

TCalcToken CalcFindMulOp(std::string_view Expr, int32_t From, int32_t To, bool First) {
    TCalcToken T;
    T.Start = From;
    T.OpPos = To;
    int32_t Depth = 0;
    char Last = 0; // the last non-space character before the current one (0: none)
    for (int32_t i = From; i < To; ++i) {
        const char C = Expr[size_t(i)];
        if (Depth == 0 && CalcIsMulOp(C)) {
            T.Op = C;
            T.OpPos = i;
            T.Leading = Last == 0 && First;
            return T;
        }
        if (Depth == 0 && Last != 0) {
            const bool AfterSpace = i > From && Expr[size_t(i - 1)] == ' ';
            const bool AfterDigit = i > From && CalcIsDigit(Expr[size_t(i - 1)]);
            const bool LetterOrDigit = CalcIsLetter(C) || CalcIsDigit(C);
            const bool Exponent = (C == 'E' || C == 'e') && i + 1 < To &&
                                  (Expr[size_t(i + 1)] == '+' || Expr[size_t(i + 1)] == '-' ||
                                   CalcIsDigit(Expr[size_t(i + 1)]));
            const bool Implicit = (C == '(' && (Last == ')' || CalcIsDigit(Last))) ||
                                  (LetterOrDigit && Last == ')') ||
                                  (CalcIsLetter(C) && AfterDigit && !Exponent) ||
                                  (CalcIsLetter(C) && AfterSpace && CalcIsDigit(Last)) ||
                                  (LetterOrDigit && AfterSpace && CalcIsLetter(Last));
            if (Implicit) {
                T.Op = '*';
                T.OpPos = i;
                T.Implicit = true;
                return T;
            }
        }
        if (C == '(')
            ++Depth;
        else if (C == ')')
            --Depth;
        if (C != ' ') Last = C;
    }
    return T;
}

// ---- Evaluation ----------------------------------------------------------------------------

TCalcValue CalcEvalExpr(TCalcContext& Ctx, std::string_view Expr, int32_t From, int32_t To) {
    TCalcNestingScope Nesting(Ctx);
    CalcTrim(Expr, From, To);
    if (From == To) CalcFail(Ctx, "expression expected", To, 0);

    TCalcToken T = CalcFindAddOp(Expr, From, To, true);
    if (T.Op == ' ') return CalcProduct(Ctx, Expr, From, To);

    // An operand between two operators: empty fails, so 5 + -3 is an error.
    auto Operand = [&](int32_t A, int32_t B) {
        int32_t TA = A, TB = B;
        CalcTrim(Expr, TA, TB);
        if (TA == TB) CalcFail(Ctx, "expression expected", TB, 0);
        return CalcEvalExpr(Ctx, Expr, TA, TB);
    };
    int32_t Start = From;
    bool Negate = false;
    if (T.Leading) {
        Negate = T.Op == '-';
        Start = T.OpPos + 1;
        T = CalcFindAddOp(Expr, Start, To, false);
    }
    // A percentage at the top is just its number.
    long double Value = Operand(Start, T.OpPos).Value;
    if (Negate) Value = -Value;
    while (T.Op != ' ') {
        const char Op = T.Op;
        Start = T.OpPos + 1;
        T = CalcFindAddOp(Expr, Start, To, false);
        const TCalcValue V = Operand(Start, T.OpPos);
        // 200 + 10% is 220: a percentage is taken of the running value.
        const long double Term = V.Percent ? CalcChecked(Ctx, Value * V.Value * 0.01L) : V.Value;
        Value = CalcChecked(Ctx, Op == '+' ? Value + Term : Value - Term);
    }
    TCalcValue Result;
    Result.Value = Value;
    return Result;
}

bool CalcEvaluate(TCalcContext& Ctx, std::string_view Expr, long double& Value) {
    Ctx.ErrorMessage.clear();
    Ctx.ErrorPos = 0;
    Ctx.ErrorLength = int32_t(Expr.size());
    Ctx.Nesting = 0;
    try {
        Value = CalcEvalExpr(Ctx, Expr, 0, int32_t(Expr.size())).Value;
        return true;
    } catch (const ECalcError&) {
        // The message and span are in the context.
        if (Ctx.ErrorLength == CalcWholeSpan) {
            Ctx.ErrorPos = 0;
            Ctx.ErrorLength = int32_t(Expr.size());
        }
    } catch (const std::exception&) {
        Ctx.ErrorMessage = "unknown error";
        Ctx.ErrorPos = 0;
        Ctx.ErrorLength = int32_t(Expr.size());
    }
    Ctx.Nesting = 0;
    return false;
}

std::string CalcFormatResult(long double Value, const TCalcContext& Ctx) {
    if (Value == 0) Value = 0; // no "-0"
    char Buffer[128];
    const bool Fixed = std::fabs(Value) < 1e10L;
    const auto Res =
        std::to_chars(Buffer, Buffer + sizeof(Buffer), Value,
                      Fixed ? std::chars_format::fixed : std::chars_format::scientific, 6);
    std::string S(Buffer, Res.ec == std::errc() ? Res.ptr : Buffer);
    if (Fixed) {
        // Six decimals less the trailing zeros; two stay when a number was written with two.
        int Removable = Ctx.TwoDecimals ? 4 : 6;
        while (Removable > 0 && !S.empty() && S.back() == '0') {
            S.pop_back();
            --Removable;
        }
        if (!S.empty() && S.back() == '.') S.pop_back();
    }
    std::replace(S.begin(), S.end(), '.', Ctx.DecimalSeparator);
    auto Met = [&](int32_t Index) {
        return Index >= 0 && std::find(Ctx.Currencies.begin(), Ctx.Currencies.end(), Index) !=
                                 Ctx.Currencies.end();
    };
    for (const TCalcDecoration& D : CalcDecorations)
        if (Met(D.Indices[0]) || Met(D.Indices[1]) || Met(D.Indices[2]))
            return D.Before + S + D.After;
    return S;
}

// ---- The command ---------------------------------------------------------------------------

namespace {

const char* const NoExpressionQuestion =
    "No calculable expression is currently selected in this document.\rWould you like "
    "Mervolin to try to detect, then select such an expression in the document?";
const char* const NothingDetectedMessage =
    "Mervolin could not detect any calculable expression in this document.\rPlease, select "
    "the desired expression manually and try again.";

// The user's decimal separator, as the 8-bit text reads and writes it; one outside ASCII
// cannot stand in that text, so the point takes its place.
char CalcDecimalSeparator() {
    const char16_t Sep = platform::LocaleDecimalSeparator(DesktopQueries().UserDefaultLocale());
    return Sep > 32 && Sep < 127 ? char(Sep) : '.';
}

// The 8-bit plain text of a part of one paragraph; the line end a writer may add is dropped.
bool CalcSaveText(TDoc& Doc, const TDocRange& Range, std::string& Text) {
    TMemory Out;
    if (!DocFileServices().SaveRange(Doc, Range, 6, Out)) return false;
    Text.assign(reinterpret_cast<const char*>(Out.Data), size_t(Out.Size));
    while (!Text.empty() && (Text.back() == '\r' || Text.back() == '\n' || Text.back() == 0))
        Text.pop_back();
    return true;
}

// Selects characters [From, To) of a paragraph with the caret at CaretChar and scrolls the
// caret into view.
void CalcSelectSpan(TDoc& Doc, int32_t Par, int32_t From, int32_t To, int32_t CaretChar,
                    int ScrollMode) {
    {
        TFlagScope NoScroll(Doc, dfNoScrollToCaret);
        Doc.SetSelection(Par, From, Par, To, 0);
        Doc.SetCaretAt(Par, CaretChar, LineHintEarlier, 0);
    }
    CaretGeometry().ScrollCaretIntoView(Doc, ScrollMode);
}

// Shows a failed part: its error span selected, the caret at its start, the message.
void CalcReportError(TDoc& Doc, const TCalcContext& Ctx, const TDocRange& Part) {
    const int32_t Length = Part.To.Char - Part.From.Char;
    const int32_t Start = Part.From.Char + std::clamp(Ctx.ErrorPos, 0, Length);
    const int32_t End = std::min(Part.To.Char, Start + std::max(0, Ctx.ErrorLength));
    CalcSelectSpan(Doc, Part.From.Par, Start, End, Start, 1);
    ShowErrorMsg("Calculation error: " + Ctx.ErrorMessage + ".");
}

} // namespace

bool TDoc::CalculateExpression() {
    if (!HasSelection()) {
        const TModalResult Answer =
            ShowOptionalMsgDlg(NoExpressionQuestion, mtConfirmation, DetectExpressionQuestion);
        if (Answer == mrYes) {
            if (!DetectExpression()) ShowInfoMsg(NothingDetectedMessage);
        } else if (Answer == mrNo) {
            std::string Text = "The \"%s\" operation can only be applied to a selection of "
                               "text.\rMake a selection and try again.";
            Text.replace(Text.find("%s"), 2, OperationName(CalculateExpressionKind));
            ShowInfoMsg(Text);
        }
        return false;
    }

    TCalcContext Ctx;
    Ctx.DecimalSeparator = CalcDecimalSeparator();
    long double Sum = 0;
    bool Failed = false;
    // The error report changes the selection: the ranges are taken first.
    TCompoundFragment Ranges;
    Ranges.Assign(*Selection);
    for (int32_t r = 0; r < Ranges.Count(); ++r) {
        const TDocRange R = *Ranges.Ranges(r);
        // Each paragraph's part of the range, without the paragraph mark.
        for (int32_t p = R.From.Par; p <= R.To.Par && p < ParCount(); ++p) {
            const int32_t Last = Par(p).CharCount() - 1;
            const int32_t A = p == R.From.Par ? R.From.Char : 0;
            const int32_t B = std::min(p == R.To.Par ? R.To.Char : Last, Last);
            if (A >= B) continue;
            TDocRange Part;
            MakeRange(p, A, p, B, Part);
            std::string Text;
            long double Value = 0;
            if (!CalcSaveText(*this, Part, Text)) {
                Failed = true;
                break;
            }
            if (!CalcEvaluate(Ctx, Text, Value)) {
                CalcReportError(*this, Ctx, Part);
                Failed = true;
                break;
            }
            Sum += Value;
        }
    }
    if (Failed) return false;
    if (!std::isfinite(Sum)) {
        ShowErrorMsg("Calculation error: overflow.");
        return false;
    }
    ClipboardExchange().PutCalculationResult(CalcFormatResult(Sum, Ctx));
    PlayEvent(CalculationSound);
    MainWindowRefresh().RequestUpdateUI();
    return true;
}

bool TDoc::DetectExpression() {
    if (Caret.Par < 0 || Caret.Par >= ParCount()) return false;
    const int32_t P = Caret.Par;
    const int32_t Length = Par(P).CharCount() - 1; // without the paragraph mark
    const int32_t At = std::clamp(Caret.Char, 0, std::max(0, Length));
    int32_t Before = std::min(DetectionReach, At);
    int32_t After = std::min(DetectionReach, Length - At);
    if (Before < DetectionReach) After = std::min(Length - At, 2 * DetectionReach - Before);
    if (After < DetectionReach) Before = std::min(At, 2 * DetectionReach - After);
    if (Before + After == 0) return false;

    TDocRange Range;
    MakeRange(P, At - Before, P, At + After, Range);
    std::string Text;
    if (!CalcSaveText(*this, Range, Text)) return false;
    const int32_t N = int32_t(Text.size());
    const int32_t CaretAt = std::min(Before, N);

    // Every span around the caret that evaluates is a candidate; the longest wins.
    const char Separator = CalcDecimalSeparator();
    int32_t BestFrom = 0, BestTo = 0;
    for (int32_t s = 0; s <= CaretAt; ++s)
        for (int32_t e = CaretAt; e <= N; ++e) {
            TCalcContext Ctx;
            Ctx.DecimalSeparator = Separator;
            long double Value;
            const std::string_view Span = std::string_view(Text).substr(size_t(s), size_t(e - s));
            if (!CalcEvaluate(Ctx, Span, Value)) continue;
            int32_t A = s, B = e;
            while (A < B &&
                   (Text[size_t(A)] == ' ' || Text[size_t(A)] == '/' || Text[size_t(A)] == ':'))
                ++A;
            while (B > A && Text[size_t(B - 1)] == ' ')
                --B;
            if (B - A > BestTo - BestFrom) {
                BestFrom = A;
                BestTo = B;
            }
        }
    if (BestTo == BestFrom) return false;
    const int32_t First = Range.From.Char;
    CalcSelectSpan(*this, P, First + BestFrom, First + BestTo, First + BestTo, 0);
    return true;
}

} // namespace mv
