/*
 * Collects Qt's log messages in a list while a capture object lives and returns them by category,
 * with or without the level. Qt takes a plain function as message handler, so the static handler
 * finds the object through a shared pointer. There is one such pointer, so only one capture may be
 * alive at a time.
 */
#include "StateMachineLogCapture.h"

#include <QtCore/QLoggingCategory>

StateMachineLogCapture *StateMachineLogCapture::s_current = nullptr;

StateMachineLogCapture::StateMachineLogCapture()
{
    s_current = this;
    QLoggingCategory::setFilterRules(QStringLiteral("Utilities.OBKStateMachine.debug=true\n"
                                                    "Utilities.StateMachine.RetryTransition.debug=true"));
    // Installed after s_current is set, so the handler has its target from the first message on.
    // The previous handler is kept for the destructor to put back.
    _previous = qInstallMessageHandler(&StateMachineLogCapture::_handler);
}

StateMachineLogCapture::~StateMachineLogCapture()
{
    qInstallMessageHandler(_previous);
    QLoggingCategory::setFilterRules(QString());
    s_current = nullptr;
}

void StateMachineLogCapture::_handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (s_current) {
        // The message is stored only and not passed on to the previous handler.
        s_current->_lines.append({type, QString::fromLatin1(context.category), message});
    }
}

QStringList StateMachineLogCapture::messages(const QString &category, QtMsgType type) const
{
    QStringList result;
    for (const Line &line : _lines) {
        if (line.category == category && line.type == type) {
            result << line.message;
        }
    }
    return result;
}

QStringList StateMachineLogCapture::messages(const QString &category) const
{
    QStringList result;
    for (const Line &line : _lines) {
        if (line.category == category) {
            result << line.message;
        }
    }
    return result;
}
