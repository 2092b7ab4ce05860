/*
 * Stores a failing check's fixed texts and a changeable expanded flag, which signals only real
 * changes so that writing back the same value triggers nothing.
 */
#include "HealthAndArmingCheckProblem.h"

HealthAndArmingCheckProblem::HealthAndArmingCheckProblem(const QString &message, const QString &description,
                                                         const QString &severity, QObject *parent)
    : QObject(parent)
    , _message(message)
    , _description(description)
    , _severity(severity)
{
}

void HealthAndArmingCheckProblem::setExpanded(bool expanded)
{
    if (expanded != _expanded) {
        _expanded = expanded;
        emit expandedChanged();
    }
}
