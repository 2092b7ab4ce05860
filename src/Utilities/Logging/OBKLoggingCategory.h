#pragma once

#include <QtCore/QLoggingCategory>

// Every source file logs through its own category, named after its folder and
// class ("Comms.LinkManager"). OBK_LOGGING_CATEGORY defines the accessor and
// registers the name before main() runs, so the logging-category manager can
// list it and switch its debug output.
//
//   header:  OBK_DECLARE_LOGGING_CATEGORY(LinkManagerLog)
//   source:  OBK_LOGGING_CATEGORY(LinkManagerLog, "Comms.LinkManager")
//            OBK_LOGGING_CATEGORY_ON(MainLog, "Main", QtInfoMsg)

void registerLoggingCategory(const char *name);
void registerLoggingCategory(const QString &name);

// The names registered so far, and the hand-over to the logging-category
// manager, which exists only once main() runs.
namespace OBKLoggingCategoryRegistry {
using Sink = void (*)(const QString &name);

// Calls `sink` for every name registered so far, in registration order, and
// from then on for every newly registered name.
void attach(Sink sink);
// Names registered later are only remembered again.
void detach(Sink sink);
QStringList registeredNames();
} // namespace OBKLoggingCategoryRegistry

#define OBK_DECLARE_LOGGING_CATEGORY(name) Q_DECLARE_LOGGING_CATEGORY(name)

#define OBK_LOGGING_CATEGORY_ON(name, categoryName, minimumLevel)                               \
    Q_LOGGING_CATEGORY(name, categoryName, minimumLevel)                                       \
    [[maybe_unused]] static const bool obkLogCategoryRegistered_##name =                       \
        (registerLoggingCategory(categoryName), true);

#define OBK_LOGGING_CATEGORY(name, categoryName) OBK_LOGGING_CATEGORY_ON(name, categoryName, QtWarningMsg)
