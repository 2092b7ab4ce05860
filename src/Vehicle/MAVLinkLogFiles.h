/*
 * A QObject record that lets QML show one vehicle log and follow its writing and upload. The
 * manager is its parent, changes its state through the setters and hears its selectedChanged
 * signal, while QML can write only the selection. It does no file writing or transfer itself.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class MAVLinkLogManager;

// One stored vehicle log file, as the log settings page lists it.
class MAVLinkLogFiles : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool uploaded READ uploaded NOTIFY uploadedChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
    Q_PROPERTY(bool writing READ writing NOTIFY writingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(uint size READ size NOTIFY sizeChanged)

public:
    // `filePath` is the log's full path; an existing file takes its size and upload mark from disk.
    MAVLinkLogFiles(MAVLinkLogManager *manager, const QString &filePath, bool newFile = false);

    // The file name without its directory and last suffix. The manager sorts its list by this name
    // and builds the full path from it again, so it stays the same for the object's life.
    QString name() const { return _name; }
    bool selected() const { return _selected; }
    bool uploaded() const { return _uploaded; }
    bool uploading() const { return _uploading; }
    bool writing() const { return _writing; }
    double progress() const { return _progress; }
    uint size() const { return _size; }

    void setSelected(bool selected);
    void setUploaded(bool uploaded);
    void setUploading(bool uploading);
    void setWriting(bool writing);
    void setProgress(double progress);
    void setSize(uint size);

signals:
    void progressChanged();
    void selectedChanged();
    void sizeChanged();
    void uploadedChanged();
    void uploadingChanged();
    void writingChanged();

private:
    QString _name;
    bool _selected = false;
    bool _uploaded = false;
    bool _uploading = false;
    bool _writing = false;
    double _progress = 0.0;
    uint _size = 0;
};
