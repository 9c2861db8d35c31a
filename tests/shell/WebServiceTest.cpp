#include <gtest/gtest.h>

#include "foundation/Options.h"
#include "shell/WebService.h"

namespace mv {
namespace {

TEST(WebService, AddressesFollowTheHostSetting) {
    std::string Saved = Options.Internal.WebHost;
    Options.Internal.WebHost = "https://updates.example.net"; // no trailing "/"
    EXPECT_EQ(UpdateQueryAddress(),
              "https://updates.example.net/cgi-bin/update_mervolin.cgi?lang=en");
    EXPECT_EQ(MakerWebAddress("/en/download_comctl.htm"),
              "https://updates.example.net/en/download_comctl.htm");
    Options.Internal.WebHost.clear(); // a cleared setting falls back to the built-in host
    EXPECT_EQ(HomePageAddress(), "https://www.mervolin.org/");
    Options.Internal.WebHost = Saved;
}

} // namespace
} // namespace mv
