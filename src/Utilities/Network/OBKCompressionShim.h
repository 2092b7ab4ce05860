#pragma once

// TEMPORARY: stands in for Utilities/Compression (format detection and the
// background decompression job) until it lands; gzip only. Remove with the merge.

#include <QtCore/QObject>
#include <QtCore/QString>

namespace OBKCompression {
enum Format { Auto = 0, Zip, SevenZip, Gzip, Xz, Zstd, Bzip2, Lz4, Tar, TarGz, TarXz, TarZstd, TarBz2, TarLz4 };
Format detectFormat(const QString &filePath);
bool isCompressionFormat(Format format);
QString stripCompressionExtension(const QString &filePath);
}

class OBKCompressionJob : public QObject
{
    Q_OBJECT

public:
    explicit OBKCompressionJob(QObject *parent = nullptr);

    bool running() const { return _running; }
    QString errorString() const { return _errorString; }
    QString outputPath() const { return _outputPath; }

public slots:
    void decompressFile(const QString &inputPath, const QString &outputPath = QString(), qlonglong maxBytes = 0);
    void cancel();

signals:
    void progressChanged(double progress);
    void finished(bool success);

private:
    bool _running = false;
    QString _errorString;
    QString _outputPath;
};
