// Entry point of the window test programs: creates the application object once for the whole
// run (offscreen) before any test runs. Linked as an object library, so its main() is taken
// instead of the support library's plain one.
#include <gtest/gtest.h>

#include "platform/ui/Forms.h"
#include "tests/support/TestSupport.h"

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

} // namespace

int main(int argc, char** argv) {
    return mv::test::RunTestMain(argc, argv, new UiEnvironment);
}
