#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QJsonDocument;
class QJsonObject;

// Key checks, versioned-file headers and metadata-file opening shared by every
// reader of the program's JSON files.
namespace JsonParsing {

struct KeyValidateInfo {
    const char *key;
    QJsonValue::Type type;
    bool required;
};

bool validateRequiredKeys(const QJsonObject &jsonObject, const QStringList &keys, QString &errorString);
bool validateKeyTypes(const QJsonObject &jsonObject, const QStringList &keys, const QList<QJsonValue::Type> &types,
                      QString &errorString);
bool validateKeys(const QJsonObject &jsonObject, const QList<KeyValidateInfo> &keyInfo, QString &errorString);
bool validateNoUnknownKeys(const QJsonObject &jsonObject, const QList<KeyValidateInfo> &keyInfo, QString &errorString);
QString jsonValueTypeName(int type);

bool parseJsonData(const QByteArray &bytes, QJsonDocument &jsonDoc, QString &errorString);
bool validateFileTypeAndVersion(const QJsonObject &jsonObject, const QString &expectedFileType, int &version,
                                QString &errorString);
QJsonObject openJsonFile(const QString &filePath, const QString &expectedFileType, int &version, QString &errorString,
                         const QStringList &defaultTranslateKeys = QStringList(),
                         const QStringList &defaultArrayIdKeys = QStringList());
QJsonObject translateJsonObject(const QJsonObject &jsonObject, const QString &context, const QStringList &translateKeys);

} // namespace JsonParsing
