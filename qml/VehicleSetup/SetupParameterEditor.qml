import QtQuick

import Orbisk.Controls

// The parameter editor as a page of the setup view.
ParameterEditor {
}
