#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

// Records the signals of several objects in the order they were emitted, with
// their arguments: "retrying(2,3)". QSignalSpy sees one signal only.
class StateMachineSignalLog : public QObject
{
public:
    template<typename Sender, typename Owner, typename... Args>
    void watch(Sender *sender, void (Owner::*signal)(Args...), const QString &name)
    {
        connect(sender, signal, this, [this, name](Args... args) {
            QStringList parts;
            (_append<std::decay_t<Args>>(parts, args), ...);
            events << (parts.isEmpty() ? name : QStringLiteral("%1(%2)").arg(name, parts.join(QLatin1Char(','))));
        });
    }

    void note(const QString &event) { events << event; }

    QStringList events;

private:
    // Qt's private-signal tag is an empty struct: not an argument to show.
    template<typename T>
    static void _append(QStringList &parts, const T &value)
    {
        if constexpr (!std::is_empty_v<T>) {
            parts.append(QVariant::fromValue(value).toString());
        }
    }
};
