#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QStringListModel>

class OBKPalette;
class OBKTimer;
class Vehicle;

// The vehicle's system shell over SERIAL_CONTROL: a screen of at most 500 lines laid out from
// the shell's output (with the few terminal escapes it uses), the command history, and the
// screen as HTML with warnings and errors coloured.
class MAVLinkConsoleController : public QStringListModel
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text CONSTANT)
    // A command went out and the shell has said nothing since, for kShellAnswerMsecs: the
    // vehicle may have no shell at all (ArduPilot has none), and the screen alone would stay blank.
    Q_PROPERTY(bool shellSilent READ shellSilent NOTIFY shellSilentChanged)

public:
    static constexpr int kMaxRows = 500;
    static constexpr int kMaxHistory = 100;
    static constexpr int kChunk = 70;
    // A shell echoes a command at once; a slow radio link still answers well within this.
    static constexpr int kShellAnswerMsecs = 3000;

    explicit MAVLinkConsoleController(QObject *parent = nullptr);
    ~MAVLinkConsoleController() override;

    QString text() const;
    bool shellSilent() const { return _shellSilent; }

    Q_INVOKABLE void sendCommand(const QString &command);
    Q_INVOKABLE QString historyUp(const QString &current);
    Q_INVOKABLE QString historyDown(const QString &current);
    Q_INVOKABLE QString handleClipboard(const QString &command_pre);

signals:
    void shellSilentChanged();

public slots:
    void _setActiveVehicle(Vehicle *vehicle);
    void _receiveData(uint8_t device, uint8_t flags, uint16_t timeout, uint32_t baudrate, const QByteArray &data);

private:
    void _sendSerialData(QByteArray data, bool close);
    // Lays out what the buffer holds; false when it must wait for the rest of an escape.
    bool _layoutLine();
    void _writeAtCursor(const QByteArray &line);
    void _ensureRow(int row);
    QString _toHtml(const QString &line) const;
    void _setShellSilent(bool silent);

    OBKPalette *_palette = nullptr;
    int _cursorHomeRow = -1;
    int _cursorRow = 0;
    int _cursorColumn = 0;
    QByteArray _incomingBuffer;
    QList<QMetaObject::Connection> _connections;
    QStringList _history;
    int _historyIndex = 0;
    QPointer<Vehicle> _vehicle;
    OBKTimer *_answerTimer = nullptr;
    bool _shellSilent = false;
};
