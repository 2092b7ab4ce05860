/*
 * Streams a log held in memory through ULog::Reader and filters what comes back down to one
 * message name. parseMessages feeds the pieces; the reader calls MessageHandler, which keeps the
 * matching format, collects the ids subscribed under that name and passes their records to the
 * callback. The format has to arrive before the subscriptions and the end of the header before the
 * data, or the records are skipped.
 */
#include "PX4ULogUtility.h"

#include "ULogDataHandlerInterface.h"
#include "ULogReader.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <memory>
#include <set>

OBK_LOGGING_CATEGORY(PX4ULogUtilityLog, "Utilities.PX4ULogUtility")

namespace PX4ULogUtility {

namespace {

// Feeding in pieces keeps every length handed to the reader within an int.
constexpr qint64 kPieceSize = 64 * 1024;

class MessageHandler final : public ULog::DataHandlerInterface
{
public:
    MessageHandler(const std::string &name, const MessageCallback &callback, QString &errorMessage)
        : messageName(name), callback(callback), errorMessage(errorMessage)
    {
    }

    void headerComplete() override
    {
        headerCompleteSeen = true;
        if (format) {
            format->resolveDefinition({{messageName, format}});
        }
    }

    void error(const std::string &message, bool recoverable) override
    {
        if (!recoverable) {
            fatalError = true;
        }
        if (!errorMessage.isEmpty()) {
            errorMessage += QStringLiteral(", ");
        }
        errorMessage += QString::fromStdString(message);
    }

    void messageFormat(const ULog::MessageFormat &definition) override
    {
        if (definition.name() == messageName) {
            format = std::make_shared<ULog::MessageFormat>(definition);
        }
    }

    void addLoggedMessage(uint8_t, uint16_t msgId, const std::string &name) override
    {
        // One name can be subscribed under several ids, one per instance; records of all of them
        // go to the same callback.
        if (name == messageName && format) {
            messageIds.insert(msgId);
        }
    }

    void data(const ULog::Data &record) override
    {
        // The format is resolved in headerComplete, so no record is viewed through it earlier.
        if (!headerCompleteSeen || !format || !messageIds.count(record.msgId)) {
            return;
        }
        ++recordCount;
        // A field the record cannot give costs only that record: the failure is logged,
        // errorMessage stays as it is and reading goes on.
        try {
            callback(ULog::TypedDataView(record.payload, record.size, *format));
        } catch (const ULog::AccessException &e) {
            qCWarning(PX4ULogUtilityLog) << "Failed to parse" << messageName.c_str() << ":" << e.what();
            QStringList names;
            for (const auto &field : format->fields()) {
                names.append(QString::fromStdString(field->name));
            }
            qCDebug(PX4ULogUtilityLog) << "Available fields:" << names;
        }
    }

    std::string messageName;
    MessageCallback callback;
    // Refers to the caller's string, so the handler must not outlive the parseMessages call.
    QString &errorMessage;
    std::shared_ptr<ULog::MessageFormat> format;
    std::set<uint16_t> messageIds;
    bool fatalError = false;
    bool headerCompleteSeen = false;
    int recordCount = 0;
};

} // namespace

bool parseMessages(const uint8_t *data, qint64 length, const std::string &messageName,
                   const MessageCallback &callback, QString &errorMessage)
{
    errorMessage.clear();
    auto handler = std::make_shared<MessageHandler>(messageName, callback, errorMessage);
    ULog::Reader reader(handler);
    // A length of 150000 is fed as 65536, 65536 and 18928 bytes; null data skips the loop.
    for (qint64 fed = 0; data && fed < length; fed += kPieceSize) {
        reader.readChunk(data + fed, static_cast<int>(std::min(kPieceSize, length - fed)));
    }
    reader.finish();
    // The reader takes no call without bytes; a buffer without any is shorter than the 16-byte file
    // header, which the reader reports as its non-recoverable error.
    if (handler->fatalError || !data || length <= 0) {
        // Replaces the problems collected so far with one fixed text.
        errorMessage = QStringLiteral("Could not parse ULog");
        return false;
    }
    if (!handler->headerCompleteSeen) {
        errorMessage = QStringLiteral("Could not parse ULog header");
        return false;
    }
    // A log that never mentions messageName also ends here: success, without a single callback.
    return true;
}

} // namespace PX4ULogUtility
