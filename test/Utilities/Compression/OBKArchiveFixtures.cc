/*
 * Builds archives with external tools and looks at what unpacking leaves on disk. shell() and
 * python(), and makeTar() through python(), end in run(), which turns a failed start, a timeout, a
 * crash or a non-zero exit into false. makeTree() and readTree() return the same kind of map, so a
 * test can compare source and result directly. writeOut() picks a library call by name, and
 * leftBehind() lists what a failed one left.
 */
#include "OBKArchiveFixtures.h"

#include "Utilities/Compression/OBKCompression.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QDebug>

namespace OBKArchiveFixtures {

bool run(const QString &program, const QStringList &arguments, const QString &workDir)
{
    QProcess process;
    if (!workDir.isEmpty()) {
        process.setWorkingDirectory(workDir);
    }
    process.start(program, arguments);
    // Building the large fixtures takes minutes on a loaded machine: the bound only catches a hung tool.
    if (!process.waitForFinished(240000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "failed:"
                             << process.readAllStandardError();
        return false;
    }
    return true;
}

bool shell(const QString &commandLine, const QString &workDir)
{
    // A pipeline reports the exit status of its last command, so in "a | b" a failure of a does
    // not show here; "a && b" stops at the first failure.
    return run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine}, workDir);
}

bool python(const QString &script, const QStringList &arguments)
{
    // The system interpreter: version-manager shims in PATH take half a
    // second to start.
    static const QString interpreter = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                                           ? QStringLiteral("/usr/bin/python3")
                                           : QStringLiteral("python3");
    // With -c, Python puts the first argument in sys.argv[1], which the makeTar() script counts
    // on.
    return run(interpreter, QStringList{QStringLiteral("-c"), script} + arguments);
}

bool hasTool(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    // Missing parent folders are made first, because opening a file for writing does not create
    // them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, QByteArray> makeTree(const QString &directory)
{
    QByteArray varied;
    // Pseudo-random bytes: they don't compress, so damage aimed at the
    // middle of the archive lands in this file's data.
    quint32 state = 12345;
    // The fixed seed gives the same bytes in each run. The product wraps at 32 bits, and the top
    // byte is taken because the low bits of such a generator repeat quickly: the first state is
    // 3554416254, which gives the byte 0xD3.
    for (int i = 0; i < 50000; ++i) {
        state = state * 1103515245u + 12345u;
        varied.append(static_cast<char>(state >> 24));
    }
    const QMap<QString, QByteArray> tree = {
        {QStringLiteral("a.txt"), QByteArrayLiteral("alpha\n")},
        {QStringLiteral("sub/b.txt"), QByteArrayLiteral("bravo bravo\n")},
        {QStringLiteral("sub/deeper/c.bin"), varied},
    };
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        writeFile(directory + QLatin1Char('/') + it.key(), it.value());
    }
    return tree;
}

QMap<QString, QByteArray> readTree(const QString &directory)
{
    QMap<QString, QByteArray> tree;
    // Links are left out and folders appear only through their files, so an empty folder goes
    // unseen; listAll() shows both.
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(QDir(directory).relativeFilePath(path), readFile(path));
    }
    return tree;
}

QStringList listAll(const QString &directory)
{
    QStringList all;
    // System brings in broken links, pipes and devices, which the other filters would pass over.
    QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        all.append(QDir(directory).relativeFilePath(it.next()));
    }
    // The iterator promises no order; sorting lets callers compare with a fixed list.
    all.sort();
    return all;
}

bool writeOut(const QString &way, const QString &input, const QString &entry, const QString &out, qint64 maxBytes)
{
    using namespace OBKCompression;
    // "entry" and "decompress" need the full path of the output file, the other ways just the
    // folder.
    const QString target = out + QLatin1Char('/') + entry;
    if (way == QLatin1String("extract")) {
        return extractArchive(input, out, Auto, ProgressCallback(), maxBytes);
    }
    if (way == QLatin1String("atomic")) {
        return extractArchiveAtomic(input, out, ProgressCallback(), maxBytes);
    }
    if (way == QLatin1String("entry")) {
        return extractFile(input, entry, target, maxBytes);
    }
    if (way == QLatin1String("selected")) {
        return extractFiles(input, {entry}, out, maxBytes);
    }
    if (way == QLatin1String("decompress")) {
        return decompressFile(input, target, ProgressCallback(), maxBytes);
    }
    // An unknown name also returns false, like a failed operation, so this warning is what tells
    // them apart.
    qWarning() << "no such way to write:" << way;
    return false;
}

QStringList leftBehind(const QString &base)
{
    QStringList left = listAll(base);
    // The listing was taken before this check: if out holds just a hidden file, "out" may be
    // dropped but "out/.x" stays in the result.
    if (QDir(base + QStringLiteral("/out")).isEmpty()) {
        left.removeAll(QStringLiteral("out"));
    }
    return left;
}

bool makeTar(const QString &archivePath, const QStringList &members)
{
    // Each line is split at its first two spaces: "file a.txt hello world" gives the name a.txt
    // and the content "hello world", so a name cannot hold a space. A file name ending in ".suid"
    // gets the set-user-ID bit.
    static const QString script = QStringLiteral(R"PY(
import io, sys, tarfile
out = sys.argv[1]
with tarfile.open(out, "w", format=tarfile.GNU_FORMAT) as tar:
    for line in sys.argv[2:]:
        kind, name, *rest = line.split(" ", 2)
        info = tarfile.TarInfo(name)
        info.mtime = 1700000000
        data = None
        if kind == "file":
            data = rest[0].encode() if rest else b""
            info.size = len(data)
            info.mode = 0o4777 if name.endswith(".suid") else 0o644
        elif kind == "dir":
            info.type = tarfile.DIRTYPE
            info.mode = 0o700
        elif kind == "symlink":
            info.type = tarfile.SYMTYPE
            info.linkname = rest[0]
        elif kind == "hardlink":
            info.type = tarfile.LNKTYPE
            info.linkname = rest[0]
        elif kind == "chardev":
            info.type = tarfile.CHRTYPE
            info.devmajor, info.devminor = 1, 3
        elif kind == "fifo":
            info.type = tarfile.FIFOTYPE
        tar.addfile(info, io.BytesIO(data) if data is not None else None)
)PY");
    return python(script, QStringList{archivePath} + members);
}

} // namespace OBKArchiveFixtures
