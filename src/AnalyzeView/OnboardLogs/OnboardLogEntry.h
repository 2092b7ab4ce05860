#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>

// One log stored on the vehicle: a row of the onboard-log list.
class OBKOnboardLogEntry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint id READ id NOTIFY idChanged)
    Q_PROPERTY(QDateTime time READ time NOTIFY timeChanged)
    // 64-bit: a file listed over FTP may exceed 4 GiB.
    Q_PROPERTY(qulonglong size READ size NOTIFY sizeChanged)
    Q_PROPERTY(QString sizeStr READ sizeStr NOTIFY sizeChanged)
    Q_PROPERTY(bool received READ received NOTIFY receivedChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // The share of the log written while it downloads, 0 to 1; 1 once downloaded.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    OBKOnboardLogEntry(uint id, const QDateTime &time, quint64 size, bool received, QObject *parent = nullptr);
    ~OBKOnboardLogEntry() override;

    uint id() const { return _id; }
    QDateTime time() const { return _time; }
    quint64 size() const { return _size; }
    QString sizeStr() const;
    bool received() const { return _received; }
    bool selected() const { return _selected; }
    QString status() const { return _status; }
    double progress() const { return _progress; }

    void setSelected(bool selected);
    void setStatus(const QString &status);
    // Each emits its signal only on a change.
    void setSize(quint64 size);
    void setTime(const QDateTime &time);
    void setReceived(bool received);
    void setProgress(double progress);
    // The file's path on the vehicle when the list came over FTP; empty otherwise.
    QString ftpPath() const { return _ftpPath; }
    void setFtpPath(const QString &path) { _ftpPath = path; }

signals:
    void idChanged();
    void timeChanged();
    void sizeChanged();
    void receivedChanged();
    void selectedChanged();
    void statusChanged();
    void progressChanged();

private:
    uint _id = 0;
    QDateTime _time;
    quint64 _size = 0;
    bool _received = false;
    bool _selected = false;
    QString _status = QStringLiteral("Pending");
    double _progress = 0.0;
    QString _ftpPath;
};
