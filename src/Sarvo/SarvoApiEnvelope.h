#pragma once

#include "SarvoApiResult.h"

#include <QtCore/QByteArray>

// The service's response envelope {status, type, message, data} and its older forms.
namespace SarvoApiEnvelope {

SarvoApiResult parse(int httpStatus, const QByteArray &body);

} // namespace SarvoApiEnvelope
