#pragma once

#include "CompInfo.h"

#include "FactSystem/FactMetaData.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>

#include <functional>
#include <utility>

OBK_DECLARE_LOGGING_CATEGORY(CompInfoParamLog)

class ParameterMetaData;

// Parameter metadata of a component: from the vehicle's own file once one was read, from the
// firmware plug-in's files before that (autopilot only), default metadata otherwise.
class CompInfoParam : public CompInfo
{
    Q_OBJECT

public:
    CompInfoParam(quint8 compId, Vehicle *vehicle, QObject *parent = nullptr);

    void setJson(const QString &metadataJsonFileName) override;

    // The metadata of a parameter; the same object on every call for a name.
    FactMetaData *metaDataForParameter(const QString &name, FactMetaData::ValueType_t type);

    bool hasJsonMetaData() const { return _hasJsonMetaData; }
    // Reads the firmware's metadata file on a worker thread when lookups will need it; `ready`
    // runs once they no longer wait on a file (before this returns when none is to be read),
    // unless `context` is gone by then.
    void preloadMetaData(QObject *context, std::function<void()> ready);

private:
    void _loadFirmwareMetaData();

    bool _hasJsonMetaData = false;
    QHash<QString, FactMetaData *> _metaDataByName;
    QList<std::pair<QRegularExpression, FactMetaData *>> _indexedNameTemplates;
    QPointer<ParameterMetaData> _firmwareMetaData;
};
