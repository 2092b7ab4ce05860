import QtQuick.Controls

MenuSeparator {}
