/*
 * Recognises gzip files by name or leading bytes and unpacks them with zlib. decompressFile does
 * its work before it returns, but the result is signalled later from the event loop.
 */
#include "OBKCompressionShim.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>

#include <zlib.h>

OBKCompression::Format OBKCompression::detectFormat(const QString &filePath)
{
    if (filePath.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive)
        || filePath.endsWith(QLatin1String(".gzip"), Qt::CaseInsensitive)) {
        return Gzip;
    }
    // Only a name without a gzip ending needs the file opened; the two bytes are the signature
    // that starts a gzip stream.
    QFile file(filePath);
    if (file.open(QIODevice::ReadOnly) && file.read(2) == QByteArray("\x1f\x8b", 2)) {
        return Gzip;
    }
    return Auto;
}

bool OBKCompression::isCompressionFormat(Format format)
{
    return format == Gzip || format == Xz || format == Zstd || format == Bzip2 || format == Lz4;
}

QString OBKCompression::stripCompressionExtension(const QString &filePath)
{
    if (filePath.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive)) {
        return filePath.chopped(3);
    }
    return filePath;
}

OBKCompressionJob::OBKCompressionJob(QObject *parent)
    : QObject(parent)
{
}

void OBKCompressionJob::decompressFile(const QString &inputPath, const QString &outputPath, qlonglong)
{
    _running = true;
    _outputPath = outputPath;
    _errorString.clear();
    bool ok = false;
    // Opening the output truncates it, which would destroy the input if both were the same file.
    if (QFileInfo(inputPath).absoluteFilePath() == QFileInfo(outputPath).absoluteFilePath()) {
        _errorString = QStringLiteral("Output path equals input path");
    } else if (gzFile in = gzopen(QFile::encodeName(inputPath).constData(), "rb")) {
        QFile out(outputPath);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            char buffer[16384];
            int n = 0;
            ok = true;
            while ((n = gzread(in, buffer, sizeof buffer)) > 0) {
                ok = ok && out.write(buffer, n) == n;
            }
            // gzread returns 0 at the end of the data and a negative value on error, so a loop
            // that ends with n below 0 is a failure.
            ok = ok && n == 0;
        }
        gzclose(in);
        if (!ok) {
            _errorString = QStringLiteral("Decompression error");
        }
    } else {
        _errorString = QStringLiteral("Cannot open input");
    }
    // Deferred so that finished never arrives inside the decompressFile call. With this as
    // context, the callback is dropped if the job is destroyed first.
    QTimer::singleShot(0, this, [this, ok] {
        _running = false;
        emit progressChanged(1.0);
        emit finished(ok);
    });
}

void OBKCompressionJob::cancel()
{
}
