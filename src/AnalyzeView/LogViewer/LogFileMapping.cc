#include "LogFileMapping.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>

OBK_LOGGING_CATEGORY(LogFileMappingLog, "AnalyzeView.LogFileMapping")

LogFileMapping::LogFileMapping(const QString &filePath)
    : _file(filePath)
{
    if (!_file.open(QIODevice::ReadOnly)) {
        _error = QCoreApplication::translate("LogFileParser", "Failed to open file");
        return;
    }
    _size = _file.size();
    if (_size <= 0) {
        _error = QCoreApplication::translate("LogFileParser", "File is empty");
        return;
    }
    _data = _file.map(0, _size);
    if (!_data) {
        _error = QCoreApplication::translate("LogFileParser", "Failed to memory-map file");
    }
}

LogFileMapping::~LogFileMapping()
{
    if (_data) {
        _file.unmap(_data);
    }
    _file.close();
}
