/*
 * Declares the factory through which Qt obtains a TestSpeechEngine; the metadata and interface
 * macros let Qt's plug-in loader recognise the class, which keeps no state of its own.
 */
#pragma once

#include <QtCore/QObject>
#include <QtTextToSpeech/qtexttospeechplugin.h>

// Offers the engine "obktest" (TestSpeechEngine) to Qt's speech module.
class TestSpeechPlugin : public QObject, public QTextToSpeechPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.qt.speech.tts.plugin/6.0" FILE "TestSpeechPlugin.json")
    Q_INTERFACES(QTextToSpeechPlugin)

public:
    QTextToSpeechEngine *createTextToSpeechEngine(const QVariantMap &parameters, QObject *parent,
                                                  QString *errorString) const override;
};
