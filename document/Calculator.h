// The expression calculator: arithmetic written in a document's text (numbers, + - * / : and
// the middle dot, brackets, percentages, currency words) evaluated to one number and
// formatted for the clipboard. The evaluator works on 8-bit text alone, so it needs no
// document; TDoc::CalculateExpression and TDoc::DetectExpression (Calculator.cpp) put it to
// work on the selection and around the caret.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// The currency texts, in the order they are cut out of a number; a currency is known by its
// index here. 0x80 is the euro sign, 0xA3 the pound and 0xA5 the yen sign of code page 1252.
inline constexpr std::array<std::string_view, 10> CalcCurrencies = {
    "dollars", "dollar", "euros", "euro", "usd", "eur", "$", "\x80", "\xA3", "\xA5"};

// How deep the evaluator may nest (brackets, signs, percent signs): deeper texts fail with
// "expression too complex" instead of running out of stack.
constexpr int32_t MaxCalcNesting = 256;

// The state of one calculation command: the decimal separator numbers are read and written
// with, the last error with its span in the expression text, the currencies met and whether
// a number was written with two decimals.
struct TCalcContext {
    char DecimalSeparator = '.';
    std::string ErrorMessage;
    int32_t ErrorPos = 0;
    int32_t ErrorLength = 0;
    std::vector<int32_t> Currencies; // indices into CalcCurrencies, each once, as met
    bool TwoDecimals = false;
    int32_t Nesting = 0; // the evaluator's running depth
};

// An error length for errors of the whole expression (overflow, too deep nesting).
constexpr int32_t CalcWholeSpan = -1;

// A failed evaluation; the context holds the message and the span.
class ECalcError : public std::runtime_error {
public:
    ECalcError() : std::runtime_error("calculation error") {}
};

// What the scanners found in Expr[From, To): the operator (a space when none) and where it
// stands (To when none). Leading: the operator comes before any other non-space character
// (a sign, or a leading * / : or middle dot). Implicit: a multiplication without operator
// (2(3+4), 5 dollars); the next operand starts at OpPos itself.
struct TCalcToken {
    char Op = ' ';
    int32_t Start = 0;
    int32_t OpPos = 0;
    bool Leading = false;
    bool Implicit = false;
};

// The next + or - at bracket depth 0 (the sign of an exponent, as in 1.5E+3, does not
// count). With First, a sign before any other non-space character is found as Leading.
TCalcToken CalcFindAddOp(std::string_view Expr, int32_t From, int32_t To, bool First);
// The next *, /, : or middle dot at depth 0, or the place of an implicit multiplication.
// With First, such an operator before any other non-space character is found as Leading.
TCalcToken CalcFindMulOp(std::string_view Expr, int32_t From, int32_t To, bool First);

// The value of an operand: Percent when it is a percentage (10%), Empty when nothing but
// currency words was left of it.
struct TCalcValue {
    long double Value = 0;
    bool Percent = false;
    bool Empty = false;
};

// Evaluates Expr[From, To) (recursively); throws ECalcError with the message and its span
// (positions in Expr; length CalcWholeSpan for the whole expression) in Ctx.
TCalcValue CalcEvalExpr(TCalcContext& Ctx, std::string_view Expr, int32_t From, int32_t To);

// Evaluates a whole expression. False on failure: Ctx.ErrorMessage names the fault
// ("division by zero", "overflow", ...) and ErrorPos/ErrorLength its span in Expr. The
// currencies and the two-decimals flag accumulate over the calls of one command.
bool CalcEvaluate(TCalcContext& Ctx, std::string_view Expr, long double& Value);

// A result as the clipboard gets it: fixed notation with at most six decimals (two kept when
// a number was written with two) below 10^10, else exponent notation with six; the decimal
// separator of the context; decorated with the first currency met by the rules' order.
std::string CalcFormatResult(long double Value, const TCalcContext& Ctx);

} // namespace mv
