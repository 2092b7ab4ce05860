#pragma once

#include <QtCore/QObject>
#include <functional>

// Registers a QTest class with the area's test executable. The class must live
// in a file named after it: CTest runs each class as its own entry.
namespace OBKTest {
using Factory = std::function<QObject *()>;
bool registerTest(const char *className, Factory factory);
// Runs `check` once after the current test class has run (and forgets it); a false result counts
// as a failure of that class.
void atClassEnd(std::function<bool()> check);
// Standard input line by line, each line naming a case (function or function:tag) that the test
// class runs in turn, in this one process, until the input ends; after each case the line
// `caseEndMarker` and the number of failures are written to standard output.
inline constexpr char caseServerVariable[] = "OBK_CASE_SERVER";
inline constexpr char caseEndMarker[] = "OBK-CASE-END";
}

#define OBK_REGISTER_TEST(Class)                                                                 \
    static const bool obkTestRegistered_##Class =                                              \
        OBKTest::registerTest(#Class, [] { return static_cast<QObject *>(new Class); })
