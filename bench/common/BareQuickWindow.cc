// The baseline of the start-up bench: the least a Qt Quick program does to show its first frame.
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickView>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.setSource(QUrl(QStringLiteral("data:text/plain,import QtQuick%0ARectangle { width: 640; height: 480; color: \"steelblue\" }")));
    QObject::connect(&view, &QQuickWindow::frameSwapped, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    view.show();
    return app.exec();
}
