#include <gtest/gtest.h>

#include "shell/MainServices.h"

namespace mv {
namespace {

struct TCountingServices : TMainServices {
    int Requests = 0;
    void RequestUpdateUI() override { ++Requests; }
};

TEST(MainServices, InstalledObjectServesUntilReset) {
    TCountingServices Counting;
    SetMainServices(&Counting);
    MainServices().RequestUpdateUI();
    SetMainServices(nullptr);
    MainServices().RequestUpdateUI(); // the default: does nothing, does not crash
    EXPECT_EQ(Counting.Requests, 1);
}

} // namespace
} // namespace mv
