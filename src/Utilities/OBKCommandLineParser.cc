/*
 * Turns raw process arguments into a checked result record in three passes. Updater arguments are
 * removed first, then the colon form of options is split, and Qt's parser reads what is left. The
 * values Qt does not judge, positional words and the system id range, are checked afterwards and
 * reported through the status and message of the result. The plain flags are copied last, so a
 * result with an error status still has them at false.
 */
#include "OBKCommandLineParser.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>

#include <cstdio>
#include <cstdlib>

OBK_LOGGING_CATEGORY(OBKCommandLineParserLog, "Utilities.OBKCommandLineParser")

namespace OBKCommandLineParser {

// The special members are defined here because the header only forward-declares
// QCommandLineParser, and the unique_ptr needs the complete type to delete it.
CommandLineParseResult::CommandLineParseResult() = default;
CommandLineParseResult::~CommandLineParseResult() = default;
CommandLineParseResult::CommandLineParseResult(CommandLineParseResult &&) noexcept = default;
CommandLineParseResult &CommandLineParseResult::operator=(CommandLineParseResult &&) noexcept = default;

// Works on the arguments as typed, before the colon form is split. For "--veloapp-x abc --swrast"
// the first two words are dropped and "--swrast" is kept.
QStringList filterUpdaterArgs(const QStringList &args)
{
    QStringList kept;
    QStringList dropped;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (!arg.startsWith(QLatin1String("--veloapp-")) && !arg.startsWith(QLatin1String("--squirrel-"))) {
            kept.append(arg);
            continue;
        }
        dropped.append(arg);
        // A value joined by '=' or ':' is already part of this argument, so the next word belongs
        // to something else and must stay.
        const bool hasInlineValue = arg.contains(QLatin1Char('=')) || arg.contains(QLatin1Char(':'));
        if (!hasInlineValue && (i + 1) < args.size() && !args.at(i + 1).startsWith(QLatin1Char('-'))) {
            // The pre-increment consumes the value word as well, so the loop does not see it again
            // and keep it as a positional argument.
            dropped.append(args.at(++i));
        }
    }
    if (!dropped.isEmpty()) {
        qCDebug(OBKCommandLineParserLog) << "Ignoring updater hook arguments:" << dropped;
    }
    return kept;
}

// Qt's parser knows "--option=value" and "--option value" but not the colon form. "--system-id:42"
// has its colon at index 11 and becomes "--system-id" and "42". Arguments without the leading "--"
// pass unchanged, so a program path such as "C:/app" keeps its colon.
QStringList normalizeArgs(const QStringList &args)
{
    QStringList normalized;
    normalized.reserve(args.size());
    for (const QString &arg : args) {
        const qsizetype colon = arg.indexOf(QLatin1Char(':'));
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        // "--logging=a:b" is the equals form: its value keeps its colons.
        const bool equalsForm = equals >= 0 && equals < colon;
        // Whichever separator comes first decides. "--logging:a=b" is split at the colon into
        // "--logging" and "a=b", while in "--logging=a:b" the '=' at 9 precedes the colon at 11
        // and the argument stays whole.
        if (arg.startsWith(QLatin1String("--")) && colon >= 0 && !equalsForm) {
            normalized.append(arg.left(colon));
            const QString value = arg.mid(colon + 1);
            // Nothing follows a trailing colon, so only the option name is passed on rather than
            // an extra empty word.
            if (!value.isEmpty()) {
                normalized.append(value);
            }
        } else {
            normalized.append(arg);
        }
    }
    qCDebug(OBKCommandLineParserLog) << "Normalized arguments:" << normalized;
    return normalized;
}

CommandLineParseResult parseCommandLineArgs(const QStringList &args)
{
    CommandLineParseResult result;
    result.parser = std::make_unique<QCommandLineParser>();
    // The parser lives on the heap and its pointer moves with the result, so it can outlive this
    // function although QCommandLineParser cannot be copied.
    QCommandLineParser &parser = *result.parser;

    // With this mode "-swrast" means the same as "--swrast"; Qt's default would read it as a row
    // of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.setApplicationDescription(QStringLiteral("Orbisk custom build - Brakka Mod"));
    parser.addHelpOption();
    parser.addVersionOption();

    const auto tr = [](const char *text) { return QCoreApplication::translate("main", text); };
    // The last argument names a value and so makes the option require one. Only system-id and
    // logging have it; the others are plain flags.
    const QCommandLineOption systemIdOption(QStringLiteral("system-id"), tr("MAVLink GCS system id."), tr("id"));
    const QCommandLineOption clearSettingsOption(QStringLiteral("clear-settings"), tr("Clear stored application settings."));
    const QCommandLineOption clearCacheOption(QStringLiteral("clear-cache"), tr("Clear parameter and airframe caches."));
    const QCommandLineOption loggingOption(QStringLiteral("logging"), tr("Enable logging with optional rules string."), tr("rules"));
    const QCommandLineOption logOutputOption(QStringLiteral("log-output"), tr("Log to console."));
    const QCommandLineOption simpleBootTestOption(QStringLiteral("simple-boot-test"), tr("Initialize subsystems and exit."));
    const QCommandLineOption fakeMobileOption(QStringLiteral("fake-mobile"), tr("Run with mobile-style UI."));
    const QCommandLineOption simulatedPositionOption(QStringLiteral("simulated-position"),
                                                     tr("Simulate the ground station's position."));
    const QCommandLineOption allowMultipleOption(QStringLiteral("allow-multiple"), tr("Bypass single-instance guard."));
    const QCommandLineOption swrastOption(QStringLiteral("swrast"), tr("Force software OpenGL."));
    const QCommandLineOption noWindowsAssertUIOption(QStringLiteral("no-windows-assert-ui"), tr("Disable Windows assert dialog boxes."));
    parser.addOptions({systemIdOption, clearSettingsOption, clearCacheOption, loggingOption, logOutputOption,
                       simpleBootTestOption, fakeMobileOption, simulatedPositionOption, allowMultipleOption, swrastOption,
                       noWindowsAssertUIOption});

    // The updater filter has to run before normalizing: "--veloapp-x:-5" would otherwise be split,
    // and "-5", which looks like an option, would survive the filter. It also has to run before
    // process, which ends the program on an option it does not know.
    parser.process(normalizeArgs(filterUpdaterArgs(args)));

    result.positionalArguments = parser.positionalArguments();
    // No option here takes loose words, so a single leftover word, such as a value typed after a
    // flag, fails the whole parse.
    if (!result.positionalArguments.isEmpty()) {
        result.statusCode = CommandLineParseResult::Status::Error;
        result.errorMessage = QCoreApplication::translate("main", "Unexpected positional arguments: %1")
                                  .arg(result.positionalArguments.join(QStringLiteral(", ")));
        qCWarning(OBKCommandLineParserLog).noquote() << *result.errorMessage;
        return result;
    }

    if (parser.isSet(systemIdOption)) {
        const QString value = parser.value(systemIdOption);
        bool ok = false;
        const uint id = value.toUInt(&ok, 10);
        // Only decimal text passes: "0x10" and an empty value fail the conversion, and 0 and 256
        // fail the range. The check is also what lets the cast to eight bits below keep the value.
        if (!ok || id < 1 || id > 255) {
            result.statusCode = CommandLineParseResult::Status::Error;
            result.errorMessage = QCoreApplication::translate("main", "Invalid System ID (must be 1-255): %1").arg(value);
            qCWarning(OBKCommandLineParserLog).noquote() << *result.errorMessage;
            return result;
        }
        result.systemId = static_cast<std::uint8_t>(id);
        qCDebug(OBKCommandLineParserLog) << "System ID:" << id;
    }

    result.clearSettings = parser.isSet(clearSettingsOption);
    result.clearCache = parser.isSet(clearCacheOption);
    // The optional stays unset when the option is absent, so a caller can tell that apart from an
    // empty rules string.
    if (parser.isSet(loggingOption)) {
        result.loggingOptions = parser.value(loggingOption);
        qCDebug(OBKCommandLineParserLog) << "Logging options:" << *result.loggingOptions;
    }
    result.logOutput = parser.isSet(logOutputOption);
    result.simpleBootTest = parser.isSet(simpleBootTestOption);
    result.fakeMobile = parser.isSet(fakeMobileOption);
    result.simulatedPosition = parser.isSet(simulatedPositionOption);
    result.allowMultiple = parser.isSet(allowMultipleOption);
    result.noWindowsAssertUI = parser.isSet(noWindowsAssertUIOption);
    result.softwareRendering = parser.isSet(swrastOption);

    result.statusCode = CommandLineParseResult::Status::Ok;
    qCDebug(OBKCommandLineParserLog) << "Command line parsing completed successfully";
    return result;
}

void showMessageAndExit(bool isError, const QString &message, int exitCode)
{
    // Qt 6.4's parser has no public show-message-and-exit; this prints the same
    // text to the same stream and ends with the same status.
    std::FILE *stream = isError ? stderr : stdout;
    // The bytes need a named variable because fprintf reads through its pointer. The message is
    // passed as an argument, not as the format, so a percent sign in it prints as it is.
    const QByteArray text = message.toLocal8Bit();
    std::fprintf(stream, "%s\n", text.constData());
    std::fflush(stream);
    // exit runs the static destructors but not those of local objects in the callers, so nothing
    // further up the stack is unwound.
    std::exit(exitCode);
}

} // namespace OBKCommandLineParser
