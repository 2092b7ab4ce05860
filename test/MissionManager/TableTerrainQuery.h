#pragma once

#include "Terrain/TerrainQueryInterface.h"

#include <QtCore/QList>
#include <QtCore/QPointer>

// A path query answered from a table the test sets: every request gets the
// same heights and spacing, at once or when the test says so.
class TableTerrainQuery : public TerrainQueryInterface
{
    Q_OBJECT

public:
    struct Table
    {
        QList<double> heights;
        double distanceBetween = 0;
        double finalDistanceBetween = 0;
        bool success = true;
    };

    // Installs the query as the segments' and restores the previous one when it goes.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

    explicit TableTerrainQuery(QObject *parent);

    void requestPathHeights(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord) override;
    // Answers from the table now, or with the heights given.
    void answer() { answer(table); }
    void answer(const Table &answerTable);

    // The table of the next answers; while held, requests wait for answer().
    static Table table;
    static bool hold;
    // Every query asked so far, oldest first (destroyed ones are null).
    static QList<QPointer<TableTerrainQuery>> requested;
};
