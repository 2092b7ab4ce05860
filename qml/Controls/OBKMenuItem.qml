import QtQuick.Controls

// A hidden entry takes no room in its menu.
MenuItem {
    height: visible ? implicitHeight : 0
}
