#pragma once
// A test that runs in a child process of its own test program, for what a
// process can set up only once (the toolkit's scale, standard error on a
// pipe). The parent starts the program again with a variable set in the
// environment; only then does the child test exist, so no other run lists it
// as skipped, and the parent tells a child that ran its test from one that
// skipped it or found none to run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace marshdash::test {

// Registers `body` as the test suite.name while `variable` is set in the
// environment; call it while tests are defined (a namespace-scope constant).
template <typename Body>
bool registerChildTest(const char* variable, const char* suite, const char* name, Body body) {
    if (std::getenv(variable) == nullptr) return false;
    class Child : public testing::Test {
    public:
        explicit Child(Body run) : run_(std::move(run)) {}
        void TestBody() override { run_(); }

    private:
        Body run_;
    };
    testing::RegisterTest(suite, name, nullptr, nullptr, __FILE__, __LINE__,
                          [body]() -> testing::Test* { return new Child(body); });
    return true;
}

// The filter argument that runs the one child test.
inline std::string childFilter(const char* suite, const char* name) {
    return std::string("--gtest_filter=") + suite + "." + name;
}

// Whether a child's standard output shows its one test run and passed:
// not skipped, and not left out by the filter.
inline testing::AssertionResult childTestPassed(const std::string& out) {
    if (out.find("[  SKIPPED ]") != std::string::npos)
        return testing::AssertionFailure() << "the child skipped:\n" << out;
    if (out.find("[  PASSED  ] 1 test.") == std::string::npos)
        return testing::AssertionFailure() << "the child ran no test to its end:\n" << out;
    return testing::AssertionSuccess();
}

}   // namespace marshdash::test
