#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Archives for the compression tests are made at test time by the real
// tools (tar, bsdtar, gzip, xz, zstd, bzip2, lz4, zip, 7z, python3).
namespace OBKArchiveFixtures {

// Runs the program in workDir and returns whether it exited with 0; the
// tool's error output is printed on failure.
bool run(const QString &program, const QStringList &arguments, const QString &workDir = QString());
// Runs a shell command line (pipes, redirections) in workDir.
bool shell(const QString &commandLine, const QString &workDir);
// Runs a python3 script (text) with the arguments.
bool python(const QString &script, const QStringList &arguments = QStringList());
bool hasTool(const QString &program);

bool writeFile(const QString &path, const QByteArray &data);
QByteArray readFile(const QString &path);

// The sample tree: a.txt, sub/b.txt, sub/deeper/c.bin (some kilobytes of
// varied bytes). Returns relative path -> content.
QMap<QString, QByteArray> makeTree(const QString &directory);
// Regular files below directory, relative path -> content.
QMap<QString, QByteArray> readTree(const QString &directory);
// Every path (files, folders, links) below directory, relative.
QStringList listAll(const QString &directory);

// Writes what input holds below the folder out, one of the ways the front
// offers: "extract", "atomic", "entry" (the entry named entry, to
// out/entry), "selected" (only that entry) or "decompress" (the single
// stream input, to out/entry). Returns the operation's result.
bool writeOut(const QString &way, const QString &input, const QString &entry, const QString &out, qint64 maxBytes);
// What is left below base after a failed writeOut into base/out, the empty
// out folder aside.
QStringList leftBehind(const QString &base);

// A tar built by python's tarfile from a description, one member per line:
//   "file NAME CONTENT", "dir NAME", "symlink NAME TARGET",
//   "hardlink NAME TARGET", "chardev NAME", "fifo NAME"
bool makeTar(const QString &archivePath, const QStringList &members);

} // namespace OBKArchiveFixtures
