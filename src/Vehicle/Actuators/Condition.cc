/*
 * Turns a short text such as "NAME>=4" into a test on one vehicle parameter. The constructor
 * parses the text and looks up the parameter once; evaluate() then reads the current value and
 * compares, so the answer follows later changes without new parsing. The fallbacks differ: text
 * that cannot be understood counts as true, while a well-formed condition whose parameter is
 * missing or of an unsupported type counts as false.
 */
#include "Condition.h"

#include "ActuatorsCommon.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"

#include <QtCore/QRegularExpression>

namespace {
// The order must match the Kind values from Kind::Greater on, because the constructor turns a
// position into a Kind and evaluate() turns it back for its log. "==" is at position 2, so
// Kind::Greater + 2 has to be Kind::Equal.
const char *const kConditionOperators[] = {">", ">=", "==", "!=", "<", "<="};
}

QString Condition::_prefix() const
{
    return _label.isEmpty() ? QStringLiteral("Condition") : QStringLiteral("Condition [%1]").arg(_label);
}

Condition::Condition(const QString &condition, ParameterManager *parameterManager, const QString &label)
    : _label(label)
{
    if (condition.isEmpty()) {
        qCDebug(ActuatorsCommonLog).noquote() << _prefix() + QStringLiteral(": <empty> (defaults to true)");
        return;
    }
    if (condition == QLatin1String("true")) {
        _description = QStringLiteral("literal true");
        qCDebug(ActuatorsCommonLog).noquote() << _prefix() + QStringLiteral(": true");
        return;
    }
    if (condition == QLatin1String("false")) {
        _kind = Kind::AlwaysFalse;
        qCDebug(ActuatorsCommonLog).noquote() << _prefix() + QStringLiteral(": false");
        return;
    }
    // Static, so the pattern is built once for all conditions. "A_B>=-3" splits into "A_B", ">="
    // and "-3"; "A >= 3" and "A>=1.5" do not match, as spaces and decimals are not accepted. The
    // operator group takes any run of its characters, so "=>" passes here and is caught by the
    // table search below.
    static const QRegularExpression expression(QStringLiteral("^([0-9A-Za-z_-]+)([\\!=<>]+)(-?\\d+)$"));
    const QRegularExpressionMatch match = expression.match(condition);
    if (!match.hasMatch()) {
        _description = QStringLiteral("unrecognized '%1'").arg(condition);
        qCWarning(ActuatorsCommonLog).noquote()
            << _prefix() + QStringLiteral(": Unrecognized condition string '%1', defaulting to true").arg(condition);
        return;
    }
    _parameterName = match.captured(1);
    const QString operation = match.captured(2);
    bool known = false;
    for (int i = 0; i < 6; ++i) {
        if (operation == QLatin1String(kConditionOperators[i])) {
            _kind = static_cast<Kind>(int(Kind::Greater) + i);
            known = true;
            break;
        }
    }
    // The value and parameter are still filled in after this, but evaluate() returns true before
    // it looks at them.
    if (!known) {
        _kind = Kind::AlwaysTrue;
        _description = QStringLiteral("unknown operator '%1'").arg(operation);
        qCWarning(ActuatorsCommonLog) << "Unknown condition operation: " << operation;
    }
    bool ok = false;
    _value = match.captured(3).toInt(&ok);
    // The pattern sets no limit on digits, so a number outside the int range gets here and is
    // compared as 0.
    if (!ok) {
        _value = 0;
    }
    qCDebug(ActuatorsCommonLog).noquote() << _prefix() + QStringLiteral(": Param:%1 op:%2 value:%3").arg(_parameterName, operation).arg(_value);

    // This is the only lookup, so the parameters must be known before a condition is built; one
    // that appears later is not picked up.
    if (parameterManager && parameterManager->parameterExists(-1, _parameterName)) {
        Fact *fact = parameterManager->getParameter(-1, _parameterName);
        // The comparison is done in int, so a parameter of another type, such as a float, is left
        // unbound and the condition evaluates to false.
        if (fact->type() == FactMetaData::valueTypeBool || fact->type() == FactMetaData::valueTypeInt32) {
            _parameter = fact;
        } else {
            qCDebug(ActuatorsCommonLog).noquote() << _prefix() + QStringLiteral(": Unsupported param type:%1").arg(int(fact->type()));
        }
    } else {
        qCDebug(ActuatorsCommonLog).noquote() << _prefix() + QStringLiteral(": Param does not exist:%1").arg(_parameterName);
    }
}

bool Condition::evaluate() const
{
    const QString prefix = _label.isEmpty() ? QStringLiteral("Evaluating condition") : QStringLiteral("Evaluating [%1]").arg(_label);
    switch (_kind) {
    case Kind::AlwaysTrue:
        qCDebug(ActuatorsCommonLog).noquote() << prefix << "-> true (" + _description + ")";
        return true;
    case Kind::AlwaysFalse:
        qCDebug(ActuatorsCommonLog).noquote() << prefix << "-> false (literal false)";
        return false;
    default:
        break;
    }
    if (!_parameter) {
        qCDebug(ActuatorsCommonLog).noquote() << prefix << "-> false (parameter" << _parameterName << "unavailable for evaluation)";
        return false;
    }
    // A bool becomes 0 or 1 here, so "FLAG==1" tests for true.
    const int value = _parameter->rawValue().toInt();
    bool result = false;
    switch (_kind) {
    case Kind::Greater:
        result = value > _value;
        break;
    case Kind::GreaterOrEqual:
        result = value >= _value;
        break;
    case Kind::Equal:
        result = value == _value;
        break;
    case Kind::NotEqual:
        result = value != _value;
        break;
    case Kind::Less:
        result = value < _value;
        break;
    case Kind::LessOrEqual:
        result = value <= _value;
        break;
    default:
        qCWarning(ActuatorsCommonLog) << "Unexpected operation type in condition evaluation";
        return false;
    }
    // Logs the current value before the operator: "NAME>=4" with the parameter at 6 prints
    // (NAME=6>=4).
    qCDebug(ActuatorsCommonLog).noquote() << prefix << "->" << (result ? "true" : "false")
                                          << QStringLiteral("(%1=%2%3%4)").arg(_parameterName).arg(value)
                                                 .arg(QLatin1String(kConditionOperators[int(_kind) - int(Kind::Greater)])).arg(_value);
    return result;
}
