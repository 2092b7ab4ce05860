/*
 * Takes the place of the terrain query of flight path segments while a Scope lives, records each
 * request and answers it from the static table, at once or, while hold is set, when a test calls
 * answer().
 */
#include "TableTerrainQuery.h"

#include "MissionManager/FlightPathSegment.h"

TableTerrainQuery::Table TableTerrainQuery::table;
bool TableTerrainQuery::hold = false;
QList<QPointer<TableTerrainQuery>> TableTerrainQuery::requested;

namespace {
// There is one slot for the saved factory, so scopes must not be nested.
FlightPathSegment::QueryFactory previousFactory;
} // namespace

TableTerrainQuery::Scope::Scope()
{
    table = Table();
    hold = false;
    requested.clear();
    previousFactory = FlightPathSegment::setQueryFactory([](QObject *parent) -> TerrainQueryInterface * {
        return new TableTerrainQuery(parent);
    });
}

TableTerrainQuery::Scope::~Scope()
{
    (void) FlightPathSegment::setQueryFactory(std::move(previousFactory));
    requested.clear();
}

TableTerrainQuery::TableTerrainQuery(QObject *parent)
    : TerrainQueryInterface(parent)
{
}

void TableTerrainQuery::requestPathHeights(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord)
{
    Q_UNUSED(fromCoord)
    Q_UNUSED(toCoord)
    _queryMode = QueryModePath;
    // Recorded before answering, so a receiver of the signal already finds this query in the list.
    requested.append(this);
    if (!hold) {
        answer();
    }
}

void TableTerrainQuery::answer(const Table &answerTable)
{
    emit pathHeightsReceived(answerTable.success, answerTable.distanceBetween, answerTable.finalDistanceBetween,
                             answerTable.heights);
}
