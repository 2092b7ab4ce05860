import QtQuick.Controls

SwipeView {}
