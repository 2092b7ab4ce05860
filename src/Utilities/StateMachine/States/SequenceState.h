#pragma once

#include "Utilities/StateMachine/States/OBKState.h"

#include <QtCore/QList>

// Runs named steps one per pass of the event loop; the first step that fails
// ends the sequence with error(). A step without an action succeeds.
class SequenceState : public OBKState
{
    Q_OBJECT

public:
    using Step = std::pair<QString, std::function<bool()>>;

    SequenceState(const QString &name, QState *parent, QList<Step> steps = {});

    void addStep(const QString &stepName, std::function<bool()> action);
    QString failedStep() const { return _failedStep; }

signals:
    void stepCompleted(const QString &stepName, int index);

protected:
    void onEnter() override;

private slots:
    void _executeNextStep();

private:
    QList<Step> _steps;
    int _currentIndex = -1;
    QString _failedStep;
};
