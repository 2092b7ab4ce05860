/*
 * Reads the enumerated types of the embedded KML schema into a hash from type name to permitted
 * values and answers lookups against it. The constructor does the loading, and since it runs
 * inside instance(), the first caller pays for the parse. After that the public methods just read.
 * A load that cannot open or parse the schema logs a warning and leaves the tables empty.
 */
#include "KMLSchemaValidator.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QFile>
#include <QtXml/QDomDocument>

OBK_LOGGING_CATEGORY(KMLSchemaValidatorLog, "Utilities.KMLSchemaValidator")

KMLSchemaValidator *KMLSchemaValidator::instance()
{
    // Initialised on first use; the language lets one thread do it while others wait.
    static KMLSchemaValidator validator;
    return &validator;
}

KMLSchemaValidator::KMLSchemaValidator()
{
    _loadSchema();
}

void KMLSchemaValidator::_loadSchema()
{
    const QString path = QStringLiteral(":/kml/ogckml22.xsd");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(KMLSchemaValidatorLog) << "Failed to open KML schema resource:" << path;
        return;
    }

    // No namespace processing: the schema uses the XML Schema namespace as its
    // default, so its element names are unprefixed as written.
    QDomDocument doc;
    QString errorMessage;
    if (!doc.setContent(&file, false, &errorMessage)) {
        qCWarning(KMLSchemaValidatorLog) << "Failed to parse KML schema:" << errorMessage;
        return;
    }

    const QDomNodeList simpleTypes = doc.elementsByTagName(QStringLiteral("simpleType"));
    for (int i = 0; i < simpleTypes.count(); ++i) {
        const QDomElement simpleType = simpleTypes.at(i).toElement();
        const QString typeName = simpleType.attribute(QStringLiteral("name"));
        const QDomElement restriction = simpleType.firstChildElement(QStringLiteral("restriction"));
        // A simple type declared inline has no name to look it up by, and one without a
        // restriction has no enumeration to read.
        if (typeName.isEmpty() || restriction.isNull()) {
            continue;
        }
        QStringList values;
        for (QDomElement e = restriction.firstChildElement(QStringLiteral("enumeration")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("enumeration"))) {
            const QString value = e.attribute(QStringLiteral("value"));
            if (!value.isEmpty()) {
                values.append(value);
            }
        }
        // Types restricted in some other way, such as by a numeric range, are left out, so
        // isValidEnumValue accepts any value for them.
        if (!values.isEmpty()) {
            _enumValues.insert(typeName, values);
            qCDebug(KMLSchemaValidatorLog) << "Extracted enum type:" << typeName << "with values:" << values;
        }
    }

    const QDomNodeList elements = doc.elementsByTagName(QStringLiteral("element"));
    for (int i = 0; i < elements.count(); ++i) {
        const QString name = elements.at(i).toElement().attribute(QStringLiteral("name"));
        if (!name.isEmpty()) {
            _elementNames.insert(name);
        }
    }

    // Set last, so that either early return leaves the checks off.
    _loaded = true;
    qCDebug(KMLSchemaValidatorLog) << "Loaded KML schema with" << _enumValues.size() << "enum types and"
                                   << _elementNames.size() << "elements";
}

bool KMLSchemaValidator::isValidEnumValue(const QString &enumType, const QString &value) const
{
    // Without the schema, or for a type it does not declare, there is nothing to check against.
    const auto it = _enumValues.constFind(enumType);
    if (!_loaded || it == _enumValues.constEnd()) {
        return true;
    }
    // The comparison is exact, case included: "Absolute" does not match "absolute".
    return it->contains(value);
}

QStringList KMLSchemaValidator::validEnumValues(const QString &enumType) const
{
    // An unknown type gives an empty list.
    return _enumValues.value(enumType);
}
