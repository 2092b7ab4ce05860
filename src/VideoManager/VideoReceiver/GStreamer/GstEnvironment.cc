/*
 * Steers this process to a GStreamer runtime laid out around the application folder, by way of
 * environment variables. prepareEnvironment() derives the paths from that folder and looks for the
 * marker file among the plug-ins; without it the environment stays as it was. With it,
 * applyGstEnvVars() first clears inherited settings and then writes its own, so the order of the
 * steps there matters. logDiagnostics() reads the environment afresh and needs no earlier call.
 */
#include "GstEnvironment.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QThread>

OBK_LOGGING_CATEGORY(GstEnvironmentLog, "Video.GStreamer.Environment")

namespace GStreamer::Environment {
namespace {

// Held for the whole of prepareEnvironment(), so that two calls cannot mix their variables as well
// as to guard `result`.
QMutex resultMutex;
ValidationResult result;

struct Paths
{
    QString appDir;
    QString pluginDir;
    QString gioModuleDir;
    QString scanner;
    QString ptpHelper;
    QString caBundle;
};

// Resolves ".." by text alone, without following symbolic links: "/opt/app/bin" and "../lib" give
// "/opt/app/lib".
QString joined(const QString &base, const QString &relative)
{
    return QDir::cleanPath(QDir(base).filePath(relative));
}

Paths paths(const QString &appDir)
{
    Paths p;
    p.appDir = appDir;
    qCDebug(GstEnvironmentLog) << "App directory:" << p.appDir;
    const QString libDir = joined(p.appDir, QStringLiteral("../lib"));
    const QString toolsDir = joined(p.appDir, QStringLiteral("../libexec"));
    p.pluginDir = joined(libDir, QStringLiteral("gstreamer-1.0"));
    p.gioModuleDir = joined(libDir, QStringLiteral("gio/modules"));
    p.scanner = joined(toolsDir, QStringLiteral("gstreamer-1.0/gst-plugin-scanner"));
    p.ptpHelper = joined(toolsDir, QStringLiteral("gstreamer-1.0/gst-ptp-helper"));
    p.caBundle = joined(p.appDir, QStringLiteral("../etc/ssl/certs/ca-certificates.crt"));
    return p;
}

// The isFile() test is needed because a folder normally has its executable bit set too.
bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.isExecutable();
}

void setEnv(const char *name, const QString &value)
{
    qputenv(name, value.toUtf8());
    qCDebug(GstEnvironmentLog).noquote() << "  " << name << "=" << value;
}

void unsetEnv(const char *name)
{
    if (qEnvironmentVariableIsSet(name)) {
        qunsetenv(name);
        qCDebug(GstEnvironmentLog) << "  unset" << name;
    }
}

// Clearing the variable when the file cannot be run keeps an inherited value from sending
// GStreamer to another runtime's helper.
void setOrUnsetExecutable(const char *name, const QString &path)
{
    if (isExecutableFile(path)) {
        setEnv(name, path);
    } else {
        unsetEnv(name);
    }
}

void applyGstEnvVars(const Paths &p)
{
    qCDebug(GstEnvironmentLog) << "Applying GStreamer environment:";
    // A Python or GIO set-up of the user's would load modules built for another runtime.
    for (const char *name : {"PYTHONHOME", "PYTHONPATH", "VIRTUAL_ENV", "CONDA_PREFIX", "CONDA_DEFAULT_ENV", "PYTHONUSERBASE"}) {
        unsetEnv(name);
    }
    setEnv("PYTHONNOUSERSITE", QStringLiteral("1"));
    // Cleared before anything is set: GIO_EXTRA_MODULES is written below only when its folder
    // exists, and an inherited value would otherwise survive.
    for (const char *name : {"GIO_EXTRA_MODULES", "GIO_MODULE_DIR", "GIO_USE_VFS", "GST_PTP_HELPER_1_0", "GST_PTP_HELPER",
                             "GST_PLUGIN_PATH", "GST_PLUGIN_PATH_1_0", "GST_PLUGIN_SYSTEM_PATH",
                             "GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_SCANNER", "GST_PLUGIN_SCANNER_1_0"}) {
        unsetEnv(name);
    }
    setEnv("GST_REGISTRY_REUSE_PLUGIN_SCANNER", QStringLiteral("no"));
    setEnv("GST_REGISTRY_FORK", QStringLiteral("no"));
    if (QFileInfo::exists(p.gioModuleDir)) {
        setEnv("GIO_EXTRA_MODULES", p.gioModuleDir);
    }
    setOrUnsetExecutable("GST_PTP_HELPER_1_0", p.ptpHelper);
    setOrUnsetExecutable("GST_PTP_HELPER", p.ptpHelper);
    setOrUnsetExecutable("GST_PLUGIN_SCANNER_1_0", p.scanner);
    setOrUnsetExecutable("GST_PLUGIN_SCANNER", p.scanner);
    // GStreamer prefers the names ending in _1_0, so both forms get the same folder. Setting the
    // system path as well keeps it from searching the distribution's plug-in folder.
    for (const char *name : {"GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_SYSTEM_PATH", "GST_PLUGIN_PATH_1_0", "GST_PLUGIN_PATH"}) {
        setEnv(name, p.pluginDir);
    }

    const QString appDirNative = QDir::toNativeSeparators(p.appDir);
    const QString path = qEnvironmentVariable("PATH");
    const QStringList entries = path.split(QDir::listSeparator());
    bool present = false;
    for (const QString &entry : entries) {
        present = present || entry.compare(appDirNative, Qt::CaseInsensitive) == 0;
    }
    if (!present) {
        // Whole entries are compared, so "/opt/app/bin2" does not pass for "/opt/app/bin", and a
        // second call adds nothing. An empty PATH gets no separator, since an empty entry would
        // stand for the current folder.
        setEnv("PATH", path.isEmpty() ? appDirNative : appDirNative + QDir::listSeparator() + path);
    }

    // Unlike the variables above, a certificate file that is already set wins over the bundled
    // one.
    if (qEnvironmentVariable("SSL_CERT_FILE").isEmpty() && QFileInfo::exists(p.caBundle)) {
        const QString bundle = QDir::toNativeSeparators(p.caBundle);
        qputenv("SSL_CERT_FILE", QFile::encodeName(bundle));
        qCDebug(GstEnvironmentLog).noquote() << "  " << "SSL_CERT_FILE" << "=" << bundle;
    }
}

} // namespace

ValidationResult prepareEnvironment()
{
    return prepareEnvironment(QCoreApplication::applicationDirPath());
}

ValidationResult prepareEnvironment(const QString &appDir)
{
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        qCWarning(GstEnvironmentLog) << "prepareEnvironment() called off the GUI thread; qputenv is not thread-safe";
    }
    QMutexLocker locker(&resultMutex);
    result = ValidationResult{};
    const Paths p = paths(appDir);
    // No marker means no bundle: the default result, which is valid, goes back and no variable has
    // been touched.
    if (!QFileInfo::exists(QDir(p.pluginDir).filePath(QLatin1String(bundleMarker)))) {
        return result;
    }
    if (!isExecutableFile(p.scanner)) {
        qCWarning(GstEnvironmentLog) << "GStreamer:" << "Linux" << "gst-plugin-scanner is not executable:" << p.scanner;
    }
    applyGstEnvVars(p);
    return result;
}

void logDiagnostics()
{
    // The versioned name counts as soon as it is set, even to an empty value; the plain one is
    // read only when the other is absent.
    const QString pluginPath = qEnvironmentVariableIsSet("GST_PLUGIN_PATH_1_0") ? qEnvironmentVariable("GST_PLUGIN_PATH_1_0")
                                                                               : qEnvironmentVariable("GST_PLUGIN_PATH");
    if (pluginPath.isEmpty()) {
        qCCritical(GstEnvironmentLog) << "GST_PLUGIN_PATH is not set";
    } else {
        qCCritical(GstEnvironmentLog) << "Check GST_PLUGIN_PATH=" << pluginPath;
    }
    qCCritical(GstEnvironmentLog) << "GStreamer environment diagnostics:";
    for (const char *name : {"GST_PLUGIN_PATH", "GST_PLUGIN_PATH_1_0", "GST_PLUGIN_SYSTEM_PATH", "GST_PLUGIN_SYSTEM_PATH_1_0",
                             "GST_PLUGIN_SCANNER", "GST_PLUGIN_SCANNER_1_0", "GST_REGISTRY_REUSE_PLUGIN_SCANNER"}) {
        const QString value = qEnvironmentVariable(name);
        qCCritical(GstEnvironmentLog).noquote() << "  " << name << "=" << (value.isEmpty() ? QStringLiteral("(unset)") : value);
    }
}

} // namespace GStreamer::Environment
