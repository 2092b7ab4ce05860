#include "OBKLoggingCategory.h"

#include <QtCore/QMutex>
#include <QtCore/QStringList>

// Names are registered by static initialisers, long before the manager
// exists; they are all kept (in registration order) so that a manager created
// later, or created again, lists every one of them.
struct OBKLoggingCategoryRegistryState
{
    QMutex mutex;
    QStringList names;
    OBKLoggingCategoryRegistry::Sink sink = nullptr;

    // Function-local, so it exists whichever static initialiser runs first.
    static OBKLoggingCategoryRegistryState &get()
    {
        static OBKLoggingCategoryRegistryState state;
        return state;
    }
};

void registerLoggingCategory(const char *name)
{
    registerLoggingCategory(QString::fromLatin1(name));
}

void registerLoggingCategory(const QString &name)
{
    auto &state = OBKLoggingCategoryRegistryState::get();
    OBKLoggingCategoryRegistry::Sink sink = nullptr;
    {
        QMutexLocker lock(&state.mutex);
        state.names.append(name);
        sink = state.sink;
    }
    if (sink) {
        sink(name);
    }
}

void OBKLoggingCategoryRegistry::attach(Sink sink)
{
    auto &state = OBKLoggingCategoryRegistryState::get();
    // Held while the pending names are handed over, so a name registered
    // meanwhile cannot overtake them.
    QMutexLocker lock(&state.mutex);
    for (const QString &name : std::as_const(state.names)) {
        sink(name);
    }
    state.sink = sink;
}

void OBKLoggingCategoryRegistry::detach(Sink sink)
{
    auto &state = OBKLoggingCategoryRegistryState::get();
    QMutexLocker lock(&state.mutex);
    if (state.sink == sink) {
        state.sink = nullptr;
    }
}

QStringList OBKLoggingCategoryRegistry::registeredNames()
{
    auto &state = OBKLoggingCategoryRegistryState::get();
    QMutexLocker lock(&state.mutex);
    return state.names;
}
