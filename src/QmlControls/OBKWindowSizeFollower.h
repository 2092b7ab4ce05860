#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QQuickWindow;
Q_MOC_INCLUDE(<QtQuick/QQuickWindow>)

OBK_DECLARE_LOGGING_CATEGORY(OBKWindowSizeFollowerLog)

// Brings a window's content to the window's size before each frame is drawn. A size the program
// sets itself (the saved window state, a resize) takes effect at once for the window, but reaches
// its content only with the resize event that comes later; a frame drawn in between showed the
// content at the old size, a smaller copy of the page in the larger window.
class OBKWindowSizeFollower : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit OBKWindowSizeFollower(QObject *parent = nullptr);

    QQuickWindow *window() const { return _window; }
    void setWindow(QQuickWindow *window);

signals:
    void windowChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickWindow> _window;
};
