// The expression calculator: the input is the selected text as the calculator sees it (8-bit
// plain text). Any text evaluates or fails with a message and an error span inside the text,
// never by exhausting the stack; a value is formatted for the clipboard with either decimal
// separator.
#include <string>

#include "document/Calculator.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Text(fuzz::AsText(Data, Size));
    for (char Separator : {'.', ','}) {
        TCalcContext Ctx;
        Ctx.DecimalSeparator = Separator;
        long double Value = 0;
        if (CalcEvaluate(Ctx, Text, Value)) {
            MV_FUZZ_CHECK(!CalcFormatResult(Value, Ctx).empty(),
                          "an evaluated value shows nothing");
            continue;
        }
        MV_FUZZ_CHECK(!Ctx.ErrorMessage.empty(), "a failure without a message");
        const bool Whole = Ctx.ErrorLength == CalcWholeSpan;
        MV_FUZZ_CHECK(Whole || (Ctx.ErrorPos >= 0 && Ctx.ErrorLength >= 0 &&
                                size_t(Ctx.ErrorPos) + size_t(Ctx.ErrorLength) <= Text.size()),
                      "an error span outside the text");
    }
    return 0;
}
