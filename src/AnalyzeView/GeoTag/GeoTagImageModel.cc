#include "GeoTagImageModel.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QFileInfo>

OBK_LOGGING_CATEGORY(GeoTagImageModelLog, "AnalyzeView.GeoTagImageModel")

GeoTagImageModel::GeoTagImageModel(QObject *parent) : QAbstractListModel(parent) {}

int GeoTagImageModel::rowCount(const QModelIndex &) const
{
    return count();
}

QVariant GeoTagImageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= count() || index.column() < 0) {
        return {};
    }
    const Row &row = _rows.at(index.row());
    switch (role) {
    case FileNameRole: return row.fileName;
    case FilePathRole: return row.filePath;
    case StatusRole: return static_cast<int>(row.status);
    case StatusStringRole: return statusText(row.status);
    case ErrorMessageRole: return row.errorMessage;
    case CoordinateRole: return QVariant::fromValue(row.coordinate);
    default: return {};
    }
}

QHash<int, QByteArray> GeoTagImageModel::roleNames() const
{
    return {{FileNameRole, "fileName"},        {FilePathRole, "filePath"},         {StatusRole, "status"},
            {StatusStringRole, "statusString"}, {ErrorMessageRole, "errorMessage"}, {CoordinateRole, "coordinate"}};
}

void GeoTagImageModel::clear()
{
    if (_rows.isEmpty()) {
        return;
    }
    beginResetModel();
    _rows.clear();
    endResetModel();
    emit countChanged();
}

void GeoTagImageModel::addImage(const QString &filePath)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    _rows.append(Row{filePath, QFileInfo(filePath).fileName(), Pending, QString(), QGeoCoordinate()});
    endInsertRows();
    emit countChanged();
}

void GeoTagImageModel::setStatus(int row, Status status, const QString &errorMessage)
{
    if (row < 0 || row >= count()) {
        return;
    }
    Row &r = _rows[row];
    if (r.status == status && r.errorMessage == errorMessage) {
        return;
    }
    r.status = status;
    r.errorMessage = errorMessage;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {StatusRole, StatusStringRole, ErrorMessageRole});
}

void GeoTagImageModel::setCoordinate(int row, const QGeoCoordinate &coordinate)
{
    if (row < 0 || row >= count() || _rows.at(row).coordinate == coordinate) {
        return;
    }
    _rows[row].coordinate = coordinate;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {CoordinateRole});
}

GeoTagImageModel::Status GeoTagImageModel::status(int row) const
{
    return (row >= 0 && row < count()) ? _rows.at(row).status : Pending;
}

QString GeoTagImageModel::statusText(int status)
{
    switch (status) {
    case Pending: return tr("Pending");
    case Processing: return tr("Processing");
    case Tagged: return tr("Tagged");
    case Skipped: return tr("Skipped");
    case Failed: return tr("Failed");
    default: return {};
    }
}
