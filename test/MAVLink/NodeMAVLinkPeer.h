#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

// The independent MAVLink codec of the tests: node-mavlink behind test/peers/mavlink-codec.js.
// One call runs the script once with a batch of requests and returns its answers in order.
namespace NodeMAVLinkPeer {

// Empty on failure, with the reason in error.
QJsonArray run(const QJsonArray &requests, QString *error);

QJsonObject encodeRequest(const QString &name, const QJsonObject &fields, int seq, int sysid, int compid);
QJsonObject decodeRequest(const QByteArray &bytes, const QByteArray &key = QByteArray());

} // namespace NodeMAVLinkPeer
