#pragma once

#include <QString>
#include <gtest/gtest.h>

// The temporary folder tests use as the executable's folder.
QString testExecutableFolder();

// Puts the shared test doubles back in their initial state before every test, so
// no test sees another's boxes, time or files.
class TestEnvironment : public ::testing::Environment {
};

// Listener-free reset: call from a fixture's SetUp, or derive fixtures from ProgramTest.
void resetTestDoubles();

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { resetTestDoubles(); }
};
