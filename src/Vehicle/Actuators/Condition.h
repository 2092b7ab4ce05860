#pragma once

#include "FactSystem/Fact.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

class ParameterManager;

// The metadata's small condition language: a parameter, a comparison and an integer without
// blanks ("CA_AIRFRAME==0"), or "true"/"false". Texts it cannot read count as true.
class Condition
{
public:
    enum class Kind {
        AlwaysTrue = 0,
        AlwaysFalse = 1,
        Greater = 2,
        GreaterOrEqual = 3,
        Equal = 4,
        NotEqual = 5,
        Less = 6,
        LessOrEqual = 7,
    };

    Condition() = default;
    Condition(const QString &condition, ParameterManager *parameterManager, const QString &label = QString());

    bool evaluate() const;
    Fact *parameter() const { return _parameter; }
    Kind kind() const { return _kind; }
    QString parameterName() const { return _parameterName; }

private:
    QString _prefix() const;

    QString _parameterName;
    QString _label;
    QString _description = QStringLiteral("empty/default");
    Kind _kind = Kind::AlwaysTrue;
    int _value = 0;
    QPointer<Fact> _parameter;
};
