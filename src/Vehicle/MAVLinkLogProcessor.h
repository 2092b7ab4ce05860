#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

class MAVLinkLogFiles;

// Writes one streamed vehicle log into its ULog file: strips the file header from the first
// packet, cuts the stream into whole ULog messages and marks lost packets with a dropout.
class MAVLinkLogProcessor
{
public:
    MAVLinkLogProcessor() = default;
    // Closes the file (see close()).
    ~MAVLinkLogProcessor();

    // Opens `path` for writing; false (logged) when it cannot be created.
    bool create(const QString &path);
    // Writes the complete messages still pending (a stream's last message ends with its last
    // packet, which opens no new message), then closes the file.
    void close();

    // One LOGGING_DATA payload; `firstMessage` is the offset of the first message starting in
    // it, 255 for none. False when a write failed.
    bool processStreamData(uint16_t sequence, uint8_t firstMessage, QByteArray data);

    // Bytes held for a message not yet complete: never more than one ULog message.
    qsizetype pendingBytes() const { return _pending.size(); }

    QFile &file() { return _file; }
    QString fileName() const { return _fileName; }
    MAVLinkLogFiles *record() const { return _record; }
    void setRecord(MAVLinkLogFiles *record) { _record = record; }
    void clearError() { _error = false; }

private:
    bool _checkSequence(uint16_t sequence, int *lost);
    void _writeCompleteMessages(QByteArray *data);
    void _writeData(const char *data, qint64 length);
    void _writeData(const QByteArray &data) { _writeData(data.constData(), data.size()); }

    QFile _file;
    QString _fileName;
    MAVLinkLogFiles *_record = nullptr;
    int _lastSequence = -1;
    bool _headerWritten = false;
    bool _error = false;
    uint _written = 0;
    QByteArray _pending;
    // After an overlong message: packets are skipped until one starts a message.
    bool _resynchronising = false;
    bool _overlongReported = false;
};
