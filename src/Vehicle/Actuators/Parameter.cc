/*
 * Fills a parameter description from one JSON object of the actuator metadata.
 */
#include "Parameter.h"

#include "ActuatorsCommon.h"

#include <QtCore/QJsonObject>

// Missing keys, or a value that is no object, give empty texts, a zero offset and false. A missing
// or unknown show-as leaves showAs at its previous value, which is Plain for a new object.
void Parameter::parse(const QJsonValue &jsonValue)
{
    const QJsonObject object = jsonValue.toObject();
    label = object.value(QStringLiteral("label")).toString();
    name = object.value(QStringLiteral("name")).toString();
    indexOffset = object.value(QStringLiteral("index-offset")).toInt();
    const QString showAsText = object.value(QStringLiteral("show-as")).toString();
    if (showAsText == QLatin1String("true-if-positive")) {
        showAs = ShowAs::TrueIfPositive;
    } else if (showAsText == QLatin1String("bitset")) {
        showAs = ShowAs::Bitset;
    } else if (!showAsText.isEmpty()) {
        qCDebug(ActuatorsCommonLog) << "Unknown param display option (show-as):" << showAsText;
    }
    advanced = object.value(QStringLiteral("advanced")).toBool();
}
