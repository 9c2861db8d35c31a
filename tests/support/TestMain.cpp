// Test entry point: before any test runs, the per-user folders point at a private scratch
// root, so nothing touches the real user's settings, documents or temporary files. Window
// test programs link their own entry point (UiTestEnv.cpp), which also creates the
// application object; this one is then not taken from the support library.
#include "tests/support/TestSupport.h"

int main(int argc, char** argv) {
    return mv::test::RunTestMain(argc, argv, nullptr);
}
