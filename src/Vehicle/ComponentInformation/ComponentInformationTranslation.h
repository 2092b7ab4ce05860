#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

OBK_DECLARE_LOGGING_CATEGORY(ComponentInformationTranslationLog)

class OBKCachedFileDownload;

// Translates an English metadata file into the system's language: the vehicle's translation
// summary names a ".ts" file per locale; the strings the file's "translation" rules mark are
// replaced by the translations found there. Results go to the owner's private folder.
class ComponentInformationTranslation : public QObject
{
    Q_OBJECT

public:
    // `workDirectory` gives the folder the results are written to.
    ComponentInformationTranslation(QObject *parent, OBKCachedFileDownload *cachedFileDownload,
                                    std::function<QString()> workDirectory);

    // True when a download started; exactly one downloadComplete() follows then.
    bool downloadAndTranslate(const QString &summaryJsonFile, const QString &toTranslateJsonFile, int maxCacheAgeSec,
                              const QString &typeName);
    // Stops a running download; no downloadComplete() follows.
    void cancel();

    QString getUrlFromSummaryJson(const QString &summaryJsonFile, const QString &locale, const QString &typeName);
    QString translateJsonUsingTS(const QString &toBeTranslatedJsonFile, const QString &tsFile);

    // The locale the translation is chosen for; the system's unless a test sets another.
    static QString systemLocaleName();
    static void setLocaleNameForTesting(const QString &locale);

signals:
    void downloadComplete(const QString &translatedJsonTempFile, const QString &errorMsg);

private slots:
    void onDownloadCompleted(bool success, const QString &localFile, const QString &errorMsg, bool fromCache);

private:
    using Table = QHash<QString, QString>;

    // Rule walking; `depth` counts nested "$ref" steps so a cyclic reference ends.
    void _translateObject(const QString &path, const QJsonObject &rules, QJsonObject &object, const QJsonObject &defs,
                          const Table &table, int depth) const;
    QJsonValue _translateValue(const QString &path, const QJsonObject &rule, QJsonValue value,
                               const QJsonObject &defs, const Table &table, int depth) const;
    static bool _readTs(const QString &tsFile, Table &table);

    OBKCachedFileDownload *_cachedFileDownload = nullptr;
    std::function<QString()> _workDirectory;
    QString _jsonFileToTranslate;
    QMetaObject::Connection _downloadConnection;
    mutable bool _refTooDeep = false;
};
