#pragma once

#include "CompInfo.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <map>

OBK_DECLARE_LOGGING_CATEGORY(CompInfoGeneralLog)

// The general metadata of a component: which other metadata types it offers, and where.
class CompInfoGeneral : public CompInfo
{
    Q_OBJECT

public:
    using TypeEntry = CompInfoUris;

    CompInfoGeneral(quint8 compId, Vehicle *vehicle, QObject *parent = nullptr);

    void setJson(const QString &metadataJsonFileName) override;

    std::map<int, TypeEntry> _typeEntries;
};
