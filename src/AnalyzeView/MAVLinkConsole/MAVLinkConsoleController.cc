/*
 * Shows a vehicle's shell as a list of text rows and sends typed commands to it over MAVLink
 * SERIAL_CONTROL messages. Received bytes collect in a buffer, are cut into lines, stripped of the
 * terminal escapes handled here and written into the rows at a cursor. The cursor, its home row
 * and the buffer belong to the active vehicle and start afresh when another one becomes active. A
 * timer started by sending and stopped by an answer tells whether the shell has gone silent.
 */
#include "MAVLinkConsoleController.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "MAVLink/OBKMAVLink.h"
#include "QmlControls/OBKPalette.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "mavlink_msg_serial_control.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cstring>

OBK_LOGGING_CATEGORY(MAVLinkConsoleControllerLog, "AnalyzeView.MAVLinkConsoleController")

namespace {

constexpr uint8_t kConsoleShellDevice = SERIAL_CONTROL_DEV_SHELL;
constexpr uint8_t kConsoleComponentId = 190;
constexpr char kConsoleEscape = 27;

} // namespace

MAVLinkConsoleController::MAVLinkConsoleController(QObject *parent)
    : QStringListModel(parent)
    , _palette(new OBKPalette(this))
    , _answerTimer(new OBKTimer(this))
{
    _answerTimer->setSingleShot(true);
    _answerTimer->setInterval(kShellAnswerMsecs);
    (void) connect(_answerTimer, &OBKTimer::timeout, this, [this] { _setShellSilent(true); });
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    if (manager) {
        connect(manager, &MultiVehicleManager::activeVehicleChanged, this, &MAVLinkConsoleController::_setActiveVehicle);
        // The signal reports changes only, so a vehicle that is already active has to be taken
        // over by hand.
        _setActiveVehicle(manager->activeVehicle());
    }
}

MAVLinkConsoleController::~MAVLinkConsoleController()
{
    qCDebug(MAVLinkConsoleControllerLog) << "destroyed" << this;
    if (_vehicle) {
        _sendSerialData(QByteArray(), true);
    }
}

void MAVLinkConsoleController::_setActiveVehicle(Vehicle *vehicle)
{
    // Cuts the former vehicle off first; otherwise its output would go on arriving among the new
    // one's rows.
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) {
        disconnect(connection);
    }
    _connections.clear();
    _vehicle = vehicle;
    _answerTimer->stop();
    _setShellSilent(false);
    // Without a vehicle the old text stays readable; it is cleared when the next one arrives.
    if (!vehicle) {
        return;
    }
    _incomingBuffer.clear();
    setStringList({});
    _cursorRow = 0;
    _cursorColumn = 0;
    // -1 means that no home row is marked.
    _cursorHomeRow = -1;
    _connections.append(connect(vehicle, &Vehicle::mavlinkSerialControl, this, &MAVLinkConsoleController::_receiveData));
}

void MAVLinkConsoleController::_sendSerialData(QByteArray data, bool close)
{
    if (!_vehicle) {
        qCWarning(MAVLinkConsoleControllerLog) << "_sendSerialData called with no active vehicle";
        return;
    }
    const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink();
    if (!link || data.isEmpty()) {
        return;
    }
    // While in use, the shell is asked to respond, to reserve the port and to send more than one
    // reply. Flags of 0 ask for none of this.
    const uint8_t flags = close ? 0 : (SERIAL_CONTROL_FLAG_RESPOND | SERIAL_CONTROL_FLAG_EXCLUSIVE | SERIAL_CONTROL_FLAG_MULTI);
    while (!data.isEmpty()) {
        const qsizetype count = std::min<qsizetype>(kChunk, data.size());
        // The message has a data array of fixed length, so a short last piece goes out in a
        // zero-filled buffer, with count telling how many bytes are meant.
        uint8_t chunk[kChunk] = {};
        std::memcpy(chunk, data.constData(), static_cast<size_t>(count));
        mavlink_message_t message{};
        (void) mavlink_msg_serial_control_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()), kConsoleComponentId,
                                                    link->mavlinkChannel(), &message, kConsoleShellDevice, flags, 0, 0,
                                                    uint8_t(count), chunk, uint8_t(_vehicle->id()),
                                                    uint8_t(_vehicle->defaultComponentId()));
        (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
        data.remove(0, count);
    }
    // Waiting already: the shell's silence counts from the first command it left unanswered.
    if (!close && !_shellSilent && !_answerTimer->isActive()) {
        _answerTimer->start();
    }
}

// Lines enter the history one by one but are sent together. "ls\n\nls" adds "ls" once, skipping
// the empty line and the direct repeat, and sends the full text with a newline at its end.
void MAVLinkConsoleController::sendCommand(const QString &command)
{
    for (const QString &part : command.split(QLatin1Char('\n'))) {
        if (part.isEmpty()) {
            continue;
        }
        if (_history.isEmpty() || _history.last() != part) {
            if (_history.size() >= kMaxHistory) {
                _history.removeFirst();
            }
            _history.append(part);
        }
        // One past the newest entry, so the next historyUp returns the line just sent.
        _historyIndex = static_cast<int>(_history.size());
    }
    QByteArray bytes = (command + QLatin1Char('\n')).toLocal8Bit();
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) {
        bytes.truncate(zero);
    }
    _sendSerialData(bytes, false);
    // Forgets the home row, so a screen-drawing command marks its own place and does not draw over
    // earlier output.
    _cursorHomeRow = -1;
}

QString MAVLinkConsoleController::historyUp(const QString &current)
{
    if (_historyIndex > 0) {
        --_historyIndex;
        return _historyIndex < _history.size() ? _history.at(_historyIndex) : QString();
    }
    return current;
}

QString MAVLinkConsoleController::historyDown(const QString &current)
{
    // Stepping past the newest entry gives an empty line; a further step returns the current text
    // unchanged.
    if (_historyIndex < _history.size()) {
        ++_historyIndex;
        return _historyIndex < _history.size() ? _history.at(_historyIndex) : QString();
    }
    return current;
}

QString MAVLinkConsoleController::handleClipboard(const QString &command_pre)
{
    QString text = command_pre;
    if (const QClipboard *clipboard = QGuiApplication::clipboard()) {
        text += clipboard->text();
    }
    // Whole lines are run at once and the rest stays in the input: "a\nb" sends "a" and returns
    // "b".
    const qsizetype newline = text.lastIndexOf(QLatin1Char('\n'));
    if (newline >= 0) {
        sendCommand(text.left(newline));
        text = text.mid(newline + 1);
    }
    return text;
}

void MAVLinkConsoleController::_receiveData(uint8_t device, uint8_t, uint16_t, uint32_t, const QByteArray &data)
{
    if (device != kConsoleShellDevice) {
        return;
    }
    // Any output from the shell counts as an answer, even part of a line.
    _answerTimer->stop();
    _setShellSilent(false);
    _incomingBuffer.append(data);
    while (!_incomingBuffer.isEmpty()) {
        // Each successful pass takes a line or the whole buffer, so the loop ends. A false return
        // means that a cut-off escape waits for more bytes.
        if (!_layoutLine()) {
            break;
        }
    }
}

void MAVLinkConsoleController::_ensureRow(int row)
{
    const int count = rowCount();
    if (row >= count) {
        insertRows(count, row - count + 1);
    }
    // The oldest lines go; the cursor rows follow the ones that stay.
    if (rowCount() > kMaxRows) {
        const int excess = rowCount() - kMaxRows;
        removeRows(0, excess);
        // Rows move up by the number removed: with 3 gone, a cursor at 10 goes to 7, and a home
        // row at 2 no longer exists and becomes -1.
        _cursorRow -= excess;
        _cursorHomeRow = _cursorHomeRow - excess < 0 ? -1 : _cursorHomeRow - excess;
    }
}

// Lays out one line, or what there is of it, and returns false when it has to wait for the rest of
// an escape. Unfinished lines are shown at once, so a prompt without a newline appears, and later
// bytes continue at the cursor column.
bool MAVLinkConsoleController::_layoutLine()
{
    const qsizetype newline = _incomingBuffer.indexOf('\n');
    const bool complete = newline >= 0;
    QByteArray line = complete ? _incomingBuffer.left(newline) : _incomingBuffer;

    for (qsizetype i = 0; (i = line.indexOf(kConsoleEscape, i)) >= 0;) {
        const qsizetype left = line.size() - i;
        // Only an escape cut off at the very end of what arrived waits for the rest; anywhere
        // else a broken escape is shown as it came and the layout goes on.
        if (left < 2 || (left < 3 && line.at(i + 1) == '[')) {
            if (!complete) {
                return false;
            }
            ++i;
            continue;
        }
        if (line.at(i + 1) != '[') {
            ++i;
            continue;
        }
        const char code = line.at(i + 2);
        if (code == '2') {
            // This escape has four bytes, ESC [ 2 J, one more than the others handled here.
            if (left < 4) {
                if (!complete) {
                    return false;
                }
                ++i;
                continue;
            }
            if (line.at(i + 3) == 'J' && _cursorHomeRow >= 0 && _cursorHomeRow < rowCount()) {
                {
                    // Holds back the signal of each cleared row, so that views get a single
                    // dataChanged afterwards.
                    const QSignalBlocker blocker(this);
                    for (int r = _cursorHomeRow; r < rowCount(); ++r) {
                        setData(index(r), QString());
                    }
                }
                const int first = std::min(_cursorRow, rowCount() - 1);
                emit dataChanged(index(first), index(rowCount() - 1), {Qt::DisplayRole, Qt::EditRole});
            }
            // Takes out the fourth byte; the shared removal at the end of the loop takes the other
            // three.
            line.remove(i + 3, 1);
        } else if (code == 'H') {
            // The first home escape marks the current row, and later ones return to it. A program
            // that redraws its screen thus overwrites the same rows instead of adding new ones.
            if (_cursorHomeRow < 0) {
                _cursorHomeRow = _cursorRow;
            } else {
                _cursorRow = _cursorHomeRow;
                _cursorColumn = 0;
            }
        } else if (code == 'K') {
            if (_cursorRow < rowCount()) {
                const QModelIndex at = index(_cursorRow);
                const QString row = data(at, Qt::DisplayRole).toString();
                // Text ahead of the escape is not written yet, so the erase position is the cursor
                // plus that text: column 5 with 3 bytes before the escape keeps 8 characters.
                const qsizetype cut = _cursorColumn + i;
                if (row.size() > cut) {
                    setData(at, row.left(cut));
                }
            }
        } else {
            ++i;
            continue;
        }
        // i stays where it is, as the text after the escape has moved up to it.
        line.remove(i, 3);
    }

    // The row has to exist before it is written, and trimming old rows here may shift the cursor
    // row.
    _ensureRow(_cursorRow);
    _writeAtCursor(line);
    if (complete) {
        ++_cursorRow;
        _cursorColumn = 0;
        _ensureRow(_cursorRow);
        _incomingBuffer.remove(0, newline + 1);
    } else {
        _incomingBuffer.clear();
    }
    return true;
}

void MAVLinkConsoleController::_writeAtCursor(const QByteArray &line)
{
    if (line.isEmpty()) {
        return;
    }
    const QModelIndex at = index(_cursorRow);
    QString row = data(at, Qt::DisplayRole).toString();
    // Text replaces what is under the cursor and does not push it along: "by" at column 0 turns
    // "hello" into "byllo". A row shorter than the cursor column is filled with spaces first, so
    // "x" at column 4 of "ab" gives "ab  x".
    if (row.size() < _cursorColumn) {
        row.append(QString(_cursorColumn - row.size(), QLatin1Char(' ')));
    }
    row.replace(_cursorColumn, line.size(), QString::fromUtf8(line));
    setData(at, row);
    _cursorColumn += static_cast<int>(line.size());
}

QString MAVLinkConsoleController::_toHtml(const QString &line) const
{
    // The order matters. Escaping comes first, or it would break the &nbsp; entities, and the font
    // tags come last, or the space inside them would be replaced.
    QString html = line.toHtmlEscaped();
    html.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    html.replace(QLatin1Char('\t'), QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;"));
    const auto colour = [](const QColor &c) { return c.name(QColor::HexRgb).toLower(); };
    if (html.startsWith(QLatin1String("WARN"))) {
        html.replace(0, 4, QStringLiteral("<font color=\"%1\">WARN</font>").arg(colour(_palette->colorOrange())));
    } else if (html.startsWith(QLatin1String("ERROR"))) {
        html.replace(0, 5, QStringLiteral("<font color=\"%1\">ERROR</font>").arg(colour(_palette->colorRed())));
    }
    return html;
}

QString MAVLinkConsoleController::text() const
{
    const QStringList rows = stringList();
    QString html;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            html += QStringLiteral("<br>");
        }
        html += _toHtml(rows.at(i));
    }
    return html;
}

static void obkRegisterMAVLinkConsoleControllerQmlType()
{
    qmlRegisterType<MAVLinkConsoleController>("OBK", 1, 0, "MAVLinkConsoleController");
}
// Runs the registration when the application object is created, so the type is known before QML
// that imports it is loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterMAVLinkConsoleControllerQmlType)

void MAVLinkConsoleController::_setShellSilent(bool silent)
{
    // Called for each piece of shell output, so the signal is sent only when the state really
    // changes.
    if (_shellSilent != silent) {
        _shellSilent = silent;
        emit shellSilentChanged();
    }
}
