#pragma once

#include <QtCore/QObject>

#include <memory>

// Appends blocks of bytes to one file from a worker thread of its own, so the
// caller never waits for the disk. The worker starts with the first write and
// ends with close(); open and write failures and the file size after each
// written batch arrive as signals on the thread that owns the writer.
class OBKFileWriter : public QObject
{
    Q_OBJECT

public:
    explicit OBKFileWriter(QObject *parent = nullptr);
    ~OBKFileWriter() override;

    // Sets the target file. A different path first writes everything queued
    // to the old file, then clears the recorded error; an empty path drops
    // later blocks.
    void setFilePath(const QString &path);
    QString filePath() const;

    // Queues a block for appending. Returns false when the block was dropped
    // (no target, or more than pendingByteCap() bytes waiting); an empty block
    // is ignored.
    bool write(const QByteArray &data);

    // Blocks until every block accepted before the call is in the file, at
    // most 5000 ms. Returns true only then; false on time-out, when the worker
    // cannot write (open failure, write error) or when blocks were lost to a
    // write error since the previous flush.
    bool flush();

    // Writes everything queued, closes the file and ends the worker.
    void close();

    // The error text of the last open or write failure; cleared by a new path.
    QString lastError() const;

    // Blocks refused by write() because too much was pending, over the writer's life.
    qint64 droppedBlockCount() const;

    static constexpr qint64 pendingByteCap() { return 52428800; }

signals:
    void errorOccurred(const QString &message);
    void fileSizeChanged(qlonglong size);

private:
    void _startLocked();
    void _run();

    struct Private;
    std::unique_ptr<Private> _d;
};
