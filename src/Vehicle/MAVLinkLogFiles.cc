/*
 * Holds the state of one log file for the log list. The constructor reads size and upload mark
 * from disk for an existing file, and a setter stores its value and emits its signal only when the
 * value really changes, so bindings are not woken by repeated values.
 */
#include "MAVLinkLogFiles.h"

#include "MAVLinkLogManager.h"

#include <QtCore/QFileInfo>

MAVLinkLogFiles::MAVLinkLogFiles(MAVLinkLogManager *manager, const QString &filePath, bool newFile)
    : QObject(manager)
    , _name(QFileInfo(filePath).completeBaseName())
{
    // A file about to be written has no size or marker on disk yet, so it starts at zero bytes and
    // not uploaded.
    if (!newFile) {
        _size = uint(QFileInfo(filePath).size());
        _uploaded = QFileInfo::exists(MAVLinkLogManager::uploadMarkerPath(filePath));
    }
    (void) connect(this, &MAVLinkLogFiles::selectedChanged, manager, &MAVLinkLogManager::selectedCountChanged);
}

void MAVLinkLogFiles::setSelected(bool selected)
{
    if (selected != _selected) {
        _selected = selected;
        emit selectedChanged();
    }
}

void MAVLinkLogFiles::setUploaded(bool uploaded)
{
    if (uploaded != _uploaded) {
        _uploaded = uploaded;
        emit uploadedChanged();
    }
}

void MAVLinkLogFiles::setUploading(bool uploading)
{
    if (uploading != _uploading) {
        _uploading = uploading;
        emit uploadingChanged();
    }
}

void MAVLinkLogFiles::setWriting(bool writing)
{
    if (writing != _writing) {
        _writing = writing;
        emit writingChanged();
    }
}

void MAVLinkLogFiles::setProgress(double progress)
{
    if (progress != _progress) {
        _progress = progress;
        emit progressChanged();
    }
}

void MAVLinkLogFiles::setSize(uint size)
{
    if (size != _size) {
        _size = size;
        emit sizeChanged();
    }
}
