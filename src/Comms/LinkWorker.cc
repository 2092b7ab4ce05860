/*
 * Ties a worker's deletion to the end of its thread and writes whole buffers to a device, ending
 * in either dataSent or an error.
 */
#include "LinkWorker.h"

#include <QtCore/QIODevice>
#include <QtCore/QThread>

void LinkWorker::deleteWhenThreadEnds(QObject *worker, QThread *thread)
{
    // Direct: finished is emitted on the ending thread itself, where the worker lives.
    (void)connect(thread, &QThread::finished, worker, [worker] { delete worker; }, Qt::DirectConnection);
}

bool LinkWorker::_writeAll(QIODevice *device, const QByteArray &data)
{
    qint64 written = 0;
    while (written < data.size()) {
        // A device may take less than it is offered: if 60 of 100 bytes go, the next pass offers
        // the 40 from offset 60.
        const qint64 count = device->write(data.constData() + written, data.size() - written);
        if (count < 0) {
            emit errorOccurred(tr("Could Not Send Data - Write Failed: %1").arg(device->errorString()));
            return false;
        }
        // Without this exit a device that takes nothing would keep the loop running for ever.
        if (count == 0) {
            emit errorOccurred(tr("Could Not Send Data - Write Returned 0 Bytes"));
            return false;
        }
        written += count;
    }
    emit dataSent(data);
    return true;
}
