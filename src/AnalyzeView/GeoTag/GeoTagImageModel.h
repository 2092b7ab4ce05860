#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtPositioning/QGeoCoordinate>

// The images of one geotagging run; a row's number is the image's index in the run.
class GeoTagImageModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Status { Pending = 0, Processing, Tagged, Skipped, Failed };
    Q_ENUM(Status)

    enum Roles {
        FileNameRole = Qt::UserRole + 1,
        FilePathRole,
        StatusRole,
        StatusStringRole,
        ErrorMessageRole,
        CoordinateRole,
    };

    explicit GeoTagImageModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(_rows.size()); }
    void clear();
    void addImage(const QString &filePath);
    void setStatus(int row, Status status, const QString &errorMessage = QString());
    void setCoordinate(int row, const QGeoCoordinate &coordinate);
    Status status(int row) const;
    static QString statusText(int status);

signals:
    void countChanged();

private:
    struct Row
    {
        QString filePath;
        QString fileName;
        Status status = Pending;
        QString errorMessage;
        QGeoCoordinate coordinate;
    };
    QList<Row> _rows;
};
