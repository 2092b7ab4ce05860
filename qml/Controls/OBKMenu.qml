import QtQuick.Controls

Menu {}
