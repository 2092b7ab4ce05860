#pragma once

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>

// Enumerations of the OGC KML 2.2 schema, read once from the embedded
// ":/kml/ogckml22.xsd". When the schema cannot be loaded every value counts as
// valid, so a broken resource only switches the checks off.
class KMLSchemaValidator
{
public:
    static KMLSchemaValidator *instance();

    bool isValidEnumValue(const QString &enumType, const QString &value) const;
    QStringList validEnumValues(const QString &enumType) const;

private:
    KMLSchemaValidator();
    void _loadSchema();

    QHash<QString, QStringList> _enumValues;
    QSet<QString> _elementNames;
    bool _loaded = false;
};
