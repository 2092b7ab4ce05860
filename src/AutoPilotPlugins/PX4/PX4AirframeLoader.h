#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

OBK_DECLARE_LOGGING_CATEGORY(PX4AirframeLoaderLog)

// Reads PX4's airframe list (groups of airframes by SYS_AUTOSTART id) once per process, from the
// operator's override beside the settings file or else the embedded copy.
class PX4AirframeLoader : public QObject
{
    Q_OBJECT

public:
    struct AirframeInfo
    {
        QString name;
        int autostartId = 0;
    };
    struct AirframeGroup
    {
        QString name;
        QString imageResource;
        QList<AirframeInfo> airframes;
    };
    // Group name -> group, ordered by name.
    using GroupTable = QMap<QString, AirframeGroup>;

    explicit PX4AirframeLoader(QObject *parent = nullptr);

    static void loadAirframeMetaData();
    // The process-wide table.
    static const GroupTable &groups();
    // Group names in display order: the three common kinds first, then by name.
    static QStringList displayOrder(const GroupTable &table);
    // Walks `xml` into `table`; true when the walk reached the end of the document.
    static bool parse(const QByteArray &xml, const QString &fileName, GroupTable &table);
    // The operator's override file, beside the settings file.
    static QString overrideFile();

private:
    static void _insert(GroupTable &table, const QString &group, const QString &image, const QString &name, int id);
};
