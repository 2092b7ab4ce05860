#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// File helpers shared by the whole program.
namespace OBKFileHelper {

bool ensureDirectoryExists(const QString &directoryPath);

// Reads the whole file. On failure the result is empty and errorString says why.
QByteArray readFile(const QString &filePath, QString &errorString);

} // namespace OBKFileHelper
