#include <numeric>

#include "tests/layout/LayoutTestSupport.h"

namespace mv {
namespace {

using test::LayoutFixture;

class LineBreaking : public LayoutFixture {};

TEST_F(LineBreaking, SmokeBreaksAWideParagraph) {
    Add("The quick brown fox jumps over the lazy dog again and again and again.");
    EndPar();
    Lay(2880);
    ASSERT_GT(LineCount(), 1);
    for (int32_t i = 0; i < LineCount(); ++i)
        printf("[%s]\n", LineText(i).c_str());
}

} // namespace
} // namespace mv
