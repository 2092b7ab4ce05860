#include "OBKTestHelpers.h"

#include <QtCore/QDir>

QString OBKTest::autopilotDataPath(const QString &relative)
{
    return QDir(QStringLiteral(OBK_AUTOPILOT_DATA_DIR)).filePath(relative);
}

QString OBKTest::peersDir()
{
    return QStringLiteral(OBK_TEST_SOURCE_DIR "/peers");
}
