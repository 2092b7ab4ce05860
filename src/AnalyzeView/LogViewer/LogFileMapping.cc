#include "LogFileMapping.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>

OBK_LOGGING_CATEGORY(LogFileMappingLog, "AnalyzeView.LogFileMapping")

const LogFileMapping::Texts LogFileMapping::logFileParserTexts{
    "LogFileParser", QT_TRANSLATE_NOOP("LogFileParser", "Failed to open file"),
    QT_TRANSLATE_NOOP("LogFileParser", "File is empty"), QT_TRANSLATE_NOOP("LogFileParser", "Failed to memory-map file")};

LogFileMapping::LogFileMapping(const QString &filePath, const Texts &texts)
    : _file(filePath)
{
    if (!_file.open(QIODevice::ReadOnly)) {
        _error = QCoreApplication::translate(texts.context, texts.openFailed);
        return;
    }
    _size = _file.size();
    if (_size <= 0) {
        _error = QCoreApplication::translate(texts.context, texts.empty);
        return;
    }
    _data = _file.map(0, _size);
    if (!_data) {
        _error = QCoreApplication::translate(texts.context, texts.mapFailed);
    }
}

LogFileMapping::~LogFileMapping()
{
    if (_data) {
        _file.unmap(_data);
    }
    _file.close();
}
