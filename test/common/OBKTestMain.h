#pragma once

#include <QtCore/QObject>
#include <functional>

// Registers a QTest class with the area's test executable. The class must live
// in a file named after it: CTest runs each class as its own entry.
namespace OBKTest {
using Factory = std::function<QObject *()>;
bool registerTest(const char *className, Factory factory);
}

#define OBK_REGISTER_TEST(Class)                                                                 \
    static const bool obkTestRegistered_##Class =                                              \
        OBKTest::registerTest(#Class, [] { return static_cast<QObject *>(new Class); })
