#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// Minimal stand-in for start-up order: the one-argument download that the
// stable-version check starts, and its one final signal.
class OBKFileDownload : public QObject
{
    Q_OBJECT

public:
    explicit OBKFileDownload(QObject *parent = nullptr);

    bool start(const QString &remoteFile);
    QString errorString() const { return _errorString; }

signals:
    void finished(bool success, const QString &localFile, const QString &errorMsg);

private:
    QString _errorString;
};
