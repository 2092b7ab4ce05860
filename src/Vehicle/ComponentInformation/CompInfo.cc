/*
 * Gives the metadata readers one shared way to load a JSON file: read, parse, then compare with a
 * schema, logging any trouble under the caller's category together with the component id.
 */
#include "CompInfo.h"

#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>

CompInfo::CompInfo(int type_, quint8 compId_, Vehicle *vehicle_, QObject *parent)
    : QObject(parent)
    , type(type_)
    , vehicle(vehicle_)
    , compId(compId_)
{
}

bool CompInfo::_readJson(const QString &fileName, const QString &schemaResource, QJsonDocument &document,
                         const QLoggingCategory &category, bool versionCheckedByReader) const
{
    QString errorString;
    const QByteArray bytes = OBKFileHelper::readFile(fileName, &errorString);
    // Missing bytes count as a read failure only if an error text came with them; an empty file
    // without one goes on to the parser, which decides.
    if ((bytes.isEmpty() && !errorString.isEmpty()) || !JsonParsing::parseJsonData(bytes, document, errorString)) {
        qCWarning(category) << "Metadata json file open failed: compid:" << compId << errorString;
        return false;
    }
    QString schemaError;
    // The check is advisory: a file older than its schema is still read, but the log says so.
    if (!JsonParsing::validateAgainstSchema(document, schemaResource, schemaError,
                                            versionCheckedByReader ? JsonParsing::SchemaVersionBounds::CheckedByCaller
                                                                   : JsonParsing::SchemaVersionBounds::FromSchema)) {
        qCWarning(category) << "Metadata json schema validation failed: compid:" << compId << schemaError;
    }
    // True even after a schema warning, so callers must still check the keys and types they rely
    // on.
    return true;
}
