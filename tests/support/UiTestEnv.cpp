// Creates the application object once for the whole run of a window test program
// (offscreen); linked into every test program that shows forms.
#include <gtest/gtest.h>

#include "platform/ui/Forms.h"

namespace {

class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "mervolin_ui_tests";
        static char* argv[] = {name, nullptr};
        app_ = new mv::platform::TApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    mv::platform::TApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const g_uiEnv =
    ::testing::AddGlobalTestEnvironment(new UiEnvironment);

} // namespace
