#pragma once

#include <QtCore/QMetaMethod>

#include <functional>

// Signals whose queued deliveries waiting together in the event queue may be
// merged into one. The application object merges them, so it installs the
// registrar at start-up; signals named before that are handed over then.
namespace OBKCompressedSignals {

// senderClass: the class whose emissions are merged; the class declaring the signal when null.
using Registrar = std::function<void(const QMetaMethod &signal, const QMetaObject *senderClass)>;

// Installs the registrar, hands it every signal named so far and returns the one it replaces.
Registrar setRegistrar(Registrar registrar);

void add(const QMetaMethod &signal, const QMetaObject *senderClass = nullptr);

} // namespace OBKCompressedSignals
