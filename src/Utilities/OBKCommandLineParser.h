#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class QCommandLineParser;

// Turns the process arguments into one result record before the application
// object exists. Help, version and malformed options end the process inside
// Qt's own parser processing; everything else comes back in the result.
namespace OBKCommandLineParser {

struct CommandLineParseResult
{
    enum class Status { Ok, Error };

    CommandLineParseResult();
    ~CommandLineParseResult();
    CommandLineParseResult(CommandLineParseResult &&) noexcept;
    CommandLineParseResult &operator=(CommandLineParseResult &&) noexcept;
    CommandLineParseResult(const CommandLineParseResult &) = delete;
    CommandLineParseResult &operator=(const CommandLineParseResult &) = delete;

    Status statusCode = Status::Ok;
    std::unique_ptr<QCommandLineParser> parser;
    std::optional<QString> errorMessage;
    QStringList positionalArguments;
    std::optional<std::uint8_t> systemId;
    bool clearSettings = false;
    bool clearCache = false;
    std::optional<QString> loggingOptions;
    bool logOutput = false;
    bool simpleBootTest = false;
    bool fakeMobile = false;
    bool simulatedPosition = false;
    bool allowMultiple = false;
    bool softwareRendering = false;
    bool noWindowsAssertUI = false;
};

CommandLineParseResult parseCommandLineArgs(const QStringList &args);

// Drops the arguments the updater's start hook understands ("--veloapp-*",
// "--squirrel-*"), with a separate value word when one follows.
QStringList filterUpdaterArgs(const QStringList &args);

// Splits "--option:value" into "--option" "value"; "--option=value" stays.
QStringList normalizeArgs(const QStringList &args);

// Prints the message (errors to standard error, information to standard
// output) and ends the process with the given status.
[[noreturn]] void showMessageAndExit(bool isError, const QString &message, int exitCode);

} // namespace OBKCommandLineParser
