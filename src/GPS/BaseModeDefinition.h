#pragma once

#include <QtCore/QObject>

// The base station's modes, as QML names the values of `useFixedBasePosition`.
class BaseModeDefinition : public QObject
{
    Q_OBJECT

public:
    enum Mode {
        BaseSurveyIn = 0,
        BaseFixed = 1,
    };
    Q_ENUM(Mode)
};
