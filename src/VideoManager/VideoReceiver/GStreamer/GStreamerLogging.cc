/*
 * Turns what GLib prints and logs, and what GStreamer's debug system emits, into Qt log messages,
 * and dumps pipeline graphs to disk. The install functions register the callbacks above them; from
 * then on the libraries call these on whichever thread produced the text. The GLib callback also
 * raises a flag shared through GStreamer.h when the plug-in scanner fails. Graph dumps are
 * independent of the callbacks and work without them.
 */
#include "GStreamerLogging.h"

#include "GStreamer.h"
#include "Sarvo/SarvoLog.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>

#include <gst/gst.h>

OBK_LOGGING_CATEGORY(GStreamerLoggingLog, "Video.GStreamer.GStreamerLogging")
OBK_LOGGING_CATEGORY_ON(GStreamerAPILog, "Video.GStreamer.GStreamerAPI", QtInfoMsg)
OBK_LOGGING_CATEGORY(GStreamerHelpersLog, "Video.GStreamer.GStreamerHelpers")

namespace {

QString redacted(const gchar *text)
{
    return VideoLog::loggableText(QString::fromUtf8(text ? text : ""));
}

// GST_PTR_FORMAT is understood by GStreamer's own printf only: GLib's prints the pointer itself
// followed by a stray control character.
QString objectDescription(GObject *object)
{
    if (!object) {
        return {};
    }
    gchar *text = gst_info_strdup_printf("%" GST_PTR_FORMAT, static_cast<void *>(object));
    if (!text && GST_IS_OBJECT(object)) {
        // A GStreamer built without its debug system formats nothing.
        text = g_strdup_printf("<%s>", GST_OBJECT_NAME(object));
    }
    const QString description = redacted(text);
    g_free(text);
    return description;
}

void glibPrint(const gchar *text)
{
    qCInfo(GStreamerLoggingLog).noquote() << redacted(text);
}

void glibPrintErr(const gchar *text)
{
    qCWarning(GStreamerLoggingLog).noquote() << redacted(text);
}

void glibLog(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer)
{
    const QString domainText = QString::fromUtf8(domain ? domain : "GLib");
    const QString raw = QString::fromUtf8(message ? message : "");
    const QString text = VideoLog::loggableText(raw);
    // Matches on the raw text, since redaction may have altered the wording. The flag is set here
    // and not cleared, and it is atomic because GLib can log from several threads.
    if (raw.contains(QLatin1String("External plugin loader failed"), Qt::CaseInsensitive)) {
        GStreamer::externalPluginLoaderFailed.store(true);
    }
    // The bundled Python bindings complain on every start where there are none; noise only.
    if (raw.contains(QLatin1String("pygobject initialization failed"), Qt::CaseInsensitive)) {
        qCDebug(GStreamerLoggingLog).noquote() << domainText << text;
        return;
    }
    // Strips GLib's fatal and recursion flags, which share the integer with the level. A fatal
    // critical arrives as 8 + 2 = 10 and becomes 8; without the mask it would match no branch and
    // end up as debug output.
    const int bits = level & G_LOG_LEVEL_MASK;
    if (bits == G_LOG_LEVEL_ERROR || bits == G_LOG_LEVEL_CRITICAL) {
        qCCritical(GStreamerLoggingLog).noquote() << domainText << text;
    } else if (bits == G_LOG_LEVEL_WARNING) {
        qCWarning(GStreamerLoggingLog).noquote() << domainText << text;
    } else if (bits == G_LOG_LEVEL_MESSAGE || bits == G_LOG_LEVEL_INFO) {
        qCInfo(GStreamerLoggingLog).noquote() << domainText << text;
    } else {
        qCDebug(GStreamerLoggingLog).noquote() << domainText << text;
    }
}

void gstLog(GstDebugCategory *category, GstDebugLevel level, const gchar *file, const gchar *function, gint line,
            GObject *object, GstDebugMessage *message, gpointer)
{
    // GStreamer leaves the per-category threshold to the log function. With the threshold at
    // WARNING (2), an INFO message (4) stops here, before the costly formatting.
    if (level > gst_debug_category_get_threshold(category)) {
        return;
    }
    QtMsgType type;
    switch (level) {
    case GST_LEVEL_ERROR:
        type = QtCriticalMsg;
        break;
    case GST_LEVEL_WARNING:
        type = QtWarningMsg;
        break;
    case GST_LEVEL_FIXME:
    case GST_LEVEL_INFO:
        type = QtInfoMsg;
        break;
    case GST_LEVEL_DEBUG:
        type = QtDebugMsg;
        break;
    default:
        return;
    }
    const QLoggingCategory &qtCategory = GStreamerAPILog();
    if (!qtCategory.isEnabled(type)) {
        return;
    }
    const QString text = QStringLiteral("%1 %2").arg(objectDescription(object), redacted(gst_debug_message_get(message)));
    // Built by hand so the record carries GStreamer's source file, line and function; the qCInfo
    // family would give this function's own.
    const QMessageLogContext context(file, line, function, qtCategory.categoryName());
    qt_message_output(type, context, text);
}

} // namespace

namespace GStreamer {

void installGLibHandlers()
{
    g_set_print_handler(glibPrint);
    g_set_printerr_handler(glibPrintErr);
    g_log_set_default_handler(glibLog, nullptr);
}

void installGstLogFunction()
{
    // Null stands for GStreamer's built-in log function. Removing gstLog before adding it keeps a
    // repeated call from registering it twice and logging each message twice.
    gst_debug_remove_log_function(nullptr);
    gst_debug_remove_log_function(gstLog);
    gst_debug_add_log_function(gstLog, nullptr, nullptr);
}

void removeGstLogFunction()
{
    gst_debug_remove_log_function(gstLog);
}

QString writePipelineDot(GstElement *pipeline, const char *name)
{
    // GStreamer writes its own graphs when the user pointed it at a folder.
    if (!pipeline || !qEnvironmentVariable("GST_DEBUG_DUMP_DOT_DIR").isEmpty()) {
        return {};
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty()) {
        return {};
    }
    QDir dir(cache + QStringLiteral("/obk-pipeline-dot"));
    if (!dir.exists() && !dir.mkpath(QStringLiteral("."))) {
        qCWarning(GStreamerHelpersLog) << "Failed to create" << dir.absolutePath();
        return {};
    }
    QFileInfoList old = dir.entryInfoList({QStringLiteral("*.dot")}, QDir::Files, QDir::Time | QDir::Reversed);
    // The list runs oldest first. With 12 graphs present, three go and nine stay, so the new one
    // makes ten. takeFirst() shrinks the list even when a file can't be removed, so the loop ends.
    while (old.size() >= 10) {
        QFile::remove(old.takeFirst().absoluteFilePath());
    }
    gchar *graph = gst_debug_bin_to_dot_data(GST_BIN(pipeline), GST_DEBUG_GRAPH_SHOW_ALL);
    if (!graph) {
        return {};
    }
    // Graphs show every property: credentials are blanked, then the rest redacted like a log line.
    static const QRegularExpression credentials(QStringLiteral(R"re((user-pw|user-id|auth-token)=(\\?")[^"\\]*(\\?"))re"));
    QString dot = QString::fromUtf8(graph);
    g_free(graph);
    // Keeps the property name and both quotes, escaped or not, and drops what is between:
    // user-pw="abc" becomes user-pw="", so the graph's quoting stays balanced.
    dot.replace(credentials, QStringLiteral("\\1=\\2\\3"));
    const QByteArray text = SarvoLog::redact(dot).toUtf8();
    const QString fileName = QStringLiteral("%1-%2.dot")
                                 .arg(QLatin1String(name), QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    QFile file(dir.filePath(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return {};
    }
    // Writes are buffered, so a full disk may show up at the flush rather than at write(); the
    // path is returned once both have succeeded.
    const bool written = file.write(text) == text.size() && file.flush() && file.error() == QFileDevice::NoError;
    file.close();
    return written ? QFileInfo(file).absoluteFilePath() : QString();
}

} // namespace GStreamer
