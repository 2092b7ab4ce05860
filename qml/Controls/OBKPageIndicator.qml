import QtQuick.Controls

PageIndicator {}
