/*
 * Declares the QML-facing collector; QML can read the text but has no setter for it.
 */
#pragma once

#include "FactSystem/FactPanelController.h"

#include <QtQml/qqmlregistration.h>

// Collects what the submarine reports while it detects its thrusters' directions.
class APMSubMotorComponentController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString motorDetectionMessages READ motorDetectionMessages NOTIFY motorDetectionMessagesChanged)

public:
    explicit APMSubMotorComponentController(QObject *parent = nullptr);

    QString motorDetectionMessages() const { return _messages; }

signals:
    void motorDetectionMessagesChanged();

public slots:
    void _handleNewMessages(int sysid, int componentid, int severity, const QString &text, const QString &description);

private:
    // Accepted messages in order of arrival, each ended by a newline; the oldest characters are
    // dropped once the limit is passed.
    QString _messages;
};
