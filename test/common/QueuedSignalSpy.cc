/*
 * Connects the signal to a method index that no meta-object declares, and lets qt_metacall() turn
 * each queued call into one list entry of the signal's arguments.
 */
#include "common/QueuedSignalSpy.h"

#include <QtTest/QTest>

QueuedSignalSpy::QueuedSignalSpy(const QObject *sender, const QMetaMethod &signal)
{
    for (int i = 0; i < signal.parameterCount(); ++i) {
        _types.append(signal.parameterMetaType(i));
    }
    // The slot index one past this class's own methods is caught in qt_metacall.
    QMetaObject::connect(sender, signal.methodIndex(), this, staticMetaObject.methodCount(), Qt::QueuedConnection, nullptr);
}

bool QueuedSignalSpy::waitFor(qsizetype count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return size() >= count; }, timeoutMs);
}

int QueuedSignalSpy::qt_metacall(QMetaObject::Call call, int id, void **arguments)
{
    id = QObject::qt_metacall(call, id, arguments);
    if (id < 0) {
        return id;
    }
    if (call == QMetaObject::InvokeMetaMethod) {
        // With N methods in staticMetaObject the connected index is N; the base call takes N off,
        // which leaves 0.
        if (id == 0) {
            QVariantList values;
            // arguments[0] is the place for a return value.
            for (qsizetype i = 0; i < _types.size(); ++i) {
                values.append(QVariant(_types.at(i), arguments[i + 1]));
            }
            append(values);
        }
        --id;
    }
    return id;
}
