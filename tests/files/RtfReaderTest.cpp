#include <gtest/gtest.h>

#include "files/RtfReader.h"
#include "tests/files/RtfTestSupport.h"

namespace mv {
namespace {

using test::TRtfLoad;

TEST(RtfReaderTest, Smoke) {
    TRtfLoad L("{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}hello {\\b bold}\\par next}");
    EXPECT_TRUE(L.Ok);
    EXPECT_EQ(L.Text(), "hello bold|next");
}

} // namespace
} // namespace mv
