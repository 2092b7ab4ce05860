import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The vehicle setup view: the active vehicle's setup pages (searchable, expandable into their
// sections) with the summary and a few special entries on the left, the chosen page on the right.
Rectangle {
    id: root
    objectName: "vehicleConfig_root"
    color: _palette.window
    z: Orbisk.zOrderTopMost

    readonly property var _vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    readonly property var _parameterManager: _vehicle ? _vehicle.parameterManager : null
    readonly property var _plugin: _vehicle ? _vehicle.autopilotPlugin : null
    readonly property bool _parameterReadyVehicle: !!Orbisk.multiVehicleManager
                                                   && Orbisk.multiVehicleManager.parameterReadyVehicleAvailable
    readonly property bool _fullParameters: !!_vehicle && _parameterReadyVehicle && !!_parameterManager
                                            && !_parameterManager.missingParameters
    readonly property var _components: _fullParameters && _plugin ? _plugin.vehicleComponents : []
    readonly property string _query: _searchField.text.trim().toLowerCase()
    readonly property bool _searching: _query !== ""

    property int _selectedIndex: -1
    property int _selectedSection: -1
    // "summary", "parameters", "firmware", "opticalflow", "onboardfiles" or empty.
    property string _special: ""
    property bool _messageShown: false
    property var _expanded: ({})
    readonly property bool _pointerOnList: _listHover.hovered

    function _allowSwitch() {
        return typeof mainWindow === "undefined" || !mainWindow.allowViewSwitch || mainWindow.allowViewSwitch()
    }

    function _load(source, component) {
        _panelLoader.source = ""
        _panelLoader.vehicleComponent = component
        _panelLoader.source = source
    }

    function _showMessage(text) {
        _panelLoader.source = ""
        _panelLoader.vehicleComponent = null
        _messageText.text = text
        _messagePanel.visible = true
    }

    function _hideMessage() {
        _messagePanel.visible = false
    }

    function showSummaryPanel() {
        if (!_allowSwitch()) {
            return
        }
        _selectedIndex = -1
        _selectedSection = -1
        _messageShown = false
        _special = "summary"
        _retryButton.visible = false
        _downloadButton.visible = false
        if (_fullParameters && _components.length === 0) {
            _showMessage(qsTr("%1 does not currently support configuration of your vehicle. ").arg(Orbisk.appName)
                         + qsTr("If your vehicle is already configured you can still Fly."))
        } else if (_fullParameters) {
            _hideMessage()
            _load("qrc:/qml/Orbisk/VehicleSetup/VehicleSummary.qml", null)
        } else if (_parameterReadyVehicle && _parameterManager && _parameterManager.missingParameters) {
            if (_parameterManager.loadProgress > 0) {
                _showMessage(qsTr("Downloading vehicle parameters…"))
            } else {
                _showMessage(qsTr("Vehicle did not return the full parameter list. ")
                             + qsTr("As a result, the configuration pages are not available."))
            }
            _retryButton.visible = _parameterManager.parameterLoadFailed
        } else if (!_vehicle) {
            _showMessage(qsTr("Vehicle configuration pages will display after you connect your vehicle and parameters have been downloaded."))
        } else if (_parameterManager && _parameterManager.parameterDownloadSkipped) {
            _showMessage(qsTr("Parameter download was skipped because the vehicle is flying. Configuration pages will be available after parameters are downloaded."))
            _downloadButton.visible = true
        } else if (_parameterManager && _parameterManager.parameterLoadFailed) {
            _showMessage(qsTr("Vehicle parameters did not download completely. Configuration pages are not available until the download succeeds."))
            _retryButton.visible = true
        } else {
            _showMessage(qsTr("Waiting for vehicle parameters to download…"))
        }
    }

    function _showSpecial(name, source) {
        if (!_allowSwitch()) {
            return
        }
        _selectedIndex = -1
        _selectedSection = -1
        _messageShown = false
        _special = name
        _hideMessage()
        _load(source, null)
    }

    function showParametersPanel() {
        _showSpecial("parameters", "qrc:/qml/Orbisk/VehicleSetup/SetupParameterEditor.qml")
    }

    function showFirmwarePanel() {
        _showSpecial("firmware", "qrc:/qml/Orbisk/VehicleSetup/FirmwareUpgrade.qml")
    }

    function showVehicleComponentPanel(component) {
        for (let i = 0; i < _components.length; i++) {
            if (_components[i] === component) {
                _navigate(i, -1)
                return
            }
        }
    }

    function _sectionName(component, section) {
        return section >= 0 && section < component.sections.length ? component.sections[section] : ""
    }

    function _applySectionFilter() {
        const item = _panelLoader.item
        if (item && item.sectionNameFilter !== undefined && _selectedIndex >= 0 && _selectedIndex < _components.length) {
            item.sectionNameFilter = _sectionName(_components[_selectedIndex], _selectedSection)
        }
    }

    function _navigate(index, section) {
        if (!_allowSwitch() || !_fullParameters || index < 0 || index >= _components.length) {
            return
        }
        const component = _components[index]
        _special = ""
        if (section === -1 && component.showFirstSectionOnRootClick && component.sections.length > 0) {
            section = 0
        }
        _selectedSection = section
        const prerequisite = _plugin.prerequisiteSetup(component)
        if (prerequisite !== "") {
            _selectedIndex = index
            _messageShown = true
            _showMessage(qsTr("%1 setup must be completed prior to %2 setup.").arg(prerequisite).arg(component.name))
            return
        }
        if (index !== _selectedIndex || _messageShown || _panelLoader.vehicleComponent !== component) {
            _selectedIndex = index
            _messageShown = false
            _hideMessage()
            _load(component.setupSource, component)
        }
        _applySectionFilter()
    }

    function _setExpanded(index, expanded) {
        const copy = Object.assign({}, _expanded)
        copy[index] = expanded
        _expanded = copy
    }

    function _contextOf(component) {
        const path = component.vehicleConfigJson
        return path === "" ? "" : path.substring(path.lastIndexOf("/") + 1)
    }

    function _matches(text) {
        return text.toLowerCase().indexOf(_query) >= 0
    }

    function _translatedMatches(context, text) {
        return _matches(text) || (context !== "" && _matches(qsTranslate(context, text)))
    }

    // A section name, translated as a whole or as a base with an instance number or letter.
    function _translatedSectionName(context, name) {
        if (context === "") {
            return name
        }
        const whole = qsTranslate(context, name)
        if (whole !== name) {
            return whole
        }
        const match = name.match(/^(.*) ([0-9]+|[A-Z])$/)
        if (match) {
            const base = qsTranslate(context, match[1])
            if (base !== match[1]) {
                return base + " " + match[2]
            }
        }
        return name
    }

    function _sectionMatches(component, section) {
        if (!_searching) {
            return true
        }
        const context = _contextOf(component)
        if (_matches(section) || _matches(_translatedSectionName(context, section))) {
            return true
        }
        const keywords = component.sectionKeywords[section] || []
        for (const keyword of keywords) {
            if (_translatedMatches(context, keyword)) {
                return true
            }
        }
        return false
    }

    function _componentMatches(component) {
        if (!_searching || _matches(component.name)) {
            return true
        }
        const context = _contextOf(component)
        const keywords = component.sectionKeywords
        for (const section of component.sections) {
            if (_sectionMatches(component, section)) {
                return true
            }
        }
        for (const key in keywords) {
            for (const keyword of keywords[key]) {
                if (_translatedMatches(context, keyword)) {
                    return true
                }
            }
        }
        return false
    }

    Component.onCompleted: showSummaryPanel()

    Connections {
        target: Orbisk.multiVehicleManager
        function onParameterReadyVehicleAvailableChanged() {
            if (root._special !== "firmware" || root._parameterReadyVehicle) {
                root.showSummaryPanel()
            }
        }
    }

    Connections {
        target: root._parameterManager
        function onMissingParametersChanged() {
            if (root._special === "summary") {
                Qt.callLater(root.showSummaryPanel)
            }
        }
    }

    Connections {
        target: Orbisk.corePlugin
        function onShowAdvancedUIChanged(show) {
            if (!show) {
                root.showSummaryPanel()
            }
        }
    }

    OBKPalette { id: _palette; colorGroupEnabled: true }

    // Swallows presses that would reach the views below.
    MouseArea { anchors.fill: parent; preventStealing: true }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth / 2
        anchors.rightMargin: ScreenTools.defaultFontPixelWidth / 2
        anchors.topMargin: ScreenTools.defaultFontPixelHeight / 2
        anchors.bottomMargin: ScreenTools.defaultFontPixelHeight / 2
        spacing: ScreenTools.defaultFontPixelWidth / 2

        ColumnLayout {
            Layout.fillHeight: true
            Layout.fillWidth: false
            Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 22
            // Also as wide as the search field's placeholder, which was cut.
            Layout.preferredWidth: Math.max(ScreenTools.defaultFontPixelWidth * 22, _widestEntry,
                                            _searchPlaceholder.advanceWidth + _searchField.padding * 2 + 2)
            spacing: ScreenTools.defaultFontPixelHeight / 2

            // As wide as the widest entry the list can show, expanded or not, found or not: sized
            // by the entries showing, it widened as pages were expanded and moved the page sideways.
            readonly property real _widestEntry: {
                const fontWidth = ScreenTools.defaultFontPixelWidth
                const fontHeight = ScreenTools.defaultFontPixelHeight
                const padding = _summaryButton.leftPadding + _summaryButton.rightPadding
                const icon = fontHeight + fontWidth
                const chevron = fontWidth + fontHeight * 0.75
                // The section's indent, and room for its unfinished-setup dot at the right.
                const sectionExtra = fontWidth * 3 + fontWidth * 2 + fontHeight / 2
                let widest = 0
                for (const button of [_summaryButton, _opticalFlowButton, _onboardFilesButton, _parametersButton, _firmwareButton]) {
                    widest = Math.max(widest, button.implicitWidth)
                }
                for (const component of root._components) {
                    if (component.setupSource.toString() === "") {
                        continue
                    }
                    const expandable = component.sections.length > 1
                    widest = Math.max(widest, padding + icon + _entryMetrics.advanceWidth(component.name) + (expandable ? chevron : 0))
                    if (!expandable) {
                        continue
                    }
                    const context = root._contextOf(component)
                    for (const section of component.sections) {
                        widest = Math.max(widest, padding + sectionExtra
                                          + _entryMetrics.advanceWidth(root._translatedSectionName(context, section)))
                    }
                }
                return Math.ceil(widest)
            }

            FontMetrics {
                id: _entryMetrics
                font.family: ScreenTools.normalFontFamily
                font.pointSize: ScreenTools.defaultFontPointSize
            }

            TextMetrics {
                id: _searchPlaceholder
                font: _searchField.font
                text: _searchField.placeholderText
            }

            OBKTextField {
                id: _searchField
                objectName: "vehicleConfig_searchField"
                Layout.fillWidth: true
                visible: root._fullParameters
                placeholderText: qsTr("Search configuration...")
            }

            OBKFlickable {
                objectName: "vehicleConfig_sidebarFlickable"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: _buttonColumn.height
                contentWidth: width
                clip: true

                HoverHandler { id: _listHover }

                ColumnLayout {
                    id: _buttonColumn
                    width: parent.width
                    spacing: 0

                    ConfigButton {
                        id: _summaryButton
                        objectName: "vehicleConfig_summary"
                        Layout.fillWidth: true
                        visible: !root._searching
                        text: qsTr("Summary")
                        icon.source: "/qmlimages/VehicleSummaryIcon.png"
                        autoExclusive: false
                        checked: root._special === "summary"
                        onClicked: {
                            checked = Qt.binding(() => root._special === "summary")
                            root.showSummaryPanel()
                        }
                    }

                    Item { Layout.preferredHeight: ScreenTools.defaultFontPixelHeight / 2; visible: !root._searching }

                    Repeater {
                        model: root._components

                        ColumnLayout {
                            id: _entry
                            required property var modelData
                            required property int index
                            readonly property var component: modelData
                            readonly property var sections: component.sections
                            readonly property bool expandable: sections.length > 1
                            readonly property bool expanded: root._searching || root._expanded[index] === true
                            readonly property bool selected: root._selectedIndex === index && root._special === ""
                            readonly property var loadedPage: selected && !root._messageShown ? _panelLoader.item : null
                            // The sections are listed once the page that tells which of them it
                            // shows stands: listed earlier, against no page or the one before, a
                            // section the page then hid or showed moved the entries below under
                            // the pointer a second time.
                            readonly property bool sectionsKnown: !selected || root._messageShown
                                || (_panelLoader.status === Loader.Ready && _panelLoader.vehicleComponent === component
                                    && !!_panelLoader.item
                                    && (_panelLoader.item.sectionsKnown === undefined || _panelLoader.item.sectionsKnown))

                            Layout.fillWidth: true
                            spacing: 0
                            visible: component.setupSource.toString() !== "" && root._componentMatches(component)

                            ConfigButton {
                                objectName: "vehicleConfig_comp_" + _entry.component.name.replace(/ /g, "")
                                Layout.fillWidth: true
                                text: _entry.component.name
                                icon.source: _entry.component.iconResource
                                setupComplete: _entry.component.setupComplete
                                autoExclusive: false
                                checked: _entry.selected
                                expandable: _entry.expandable
                                expanded: _entry.expanded
                                onToggleExpand: {
                                    if (!root._allowSwitch()) {
                                        return
                                    }
                                    const nowExpanded = !_entry.expanded
                                    root._setExpanded(_entry.index, nowExpanded)
                                    if (!nowExpanded && _entry.selected) {
                                        root._navigate(_entry.index, -1)
                                    }
                                }
                                onClicked: {
                                    checked = Qt.binding(() => _entry.selected)
                                    const wasSelected = _entry.selected
                                    root._navigate(_entry.index, -1)
                                    if (_entry.expandable) {
                                        if (wasSelected && _entry.expanded) {
                                            root._setExpanded(_entry.index, false)
                                        } else if (!_entry.expanded) {
                                            root._setExpanded(_entry.index, true)
                                        }
                                    }
                                }
                            }

                            Repeater {
                                model: _entry.expandable && _entry.expanded && _entry.sectionsKnown ? _entry.sections : []

                                ConfigButton {
                                    id: _sectionButton
                                    required property int index
                                    required property string modelData
                                    // Re-read whenever the page's setup state changes.
                                    readonly property bool sectionDone: {
                                        _entry.component.setupComplete
                                        return _entry.component.sectionSetupComplete(modelData)
                                    }
                                    // Whether the page shows the section now.
                                    readonly property bool pageShows: !_entry.loadedPage
                                                                      || typeof _entry.loadedPage.sectionVisible !== "function"
                                                                      || _entry.loadedPage.sectionVisible(modelData)
                                    // What the list shows of it. A page's answer that changes while the pointer
                                    // rests on the list (a value the vehicle sent) waits until the pointer
                                    // leaves: taken at once, the entries below moved under it.
                                    property bool listedShown: true
                                    property var listedFor: null
                                    function relist() {
                                        listedShown = pageShows
                                        listedFor = _entry.loadedPage
                                    }
                                    onPageShowsChanged: {
                                        if (!root._pointerOnList || listedFor !== _entry.loadedPage) {
                                            relist()
                                        }
                                    }
                                    Component.onCompleted: relist()
                                    Connections {
                                        target: _entry
                                        function onLoadedPageChanged() { _sectionButton.relist() }
                                    }
                                    Connections {
                                        target: root
                                        function on_PointerOnListChanged() {
                                            if (!root._pointerOnList) {
                                                _sectionButton.relist()
                                            }
                                        }
                                    }
                                    objectName: "vehicleConfig_section_" + modelData.replace(/ /g, "")
                                    Layout.fillWidth: true
                                    Layout.leftMargin: ScreenTools.defaultFontPixelWidth * 3
                                    visible: root._sectionMatches(_entry.component, modelData) && listedShown
                                    text: root._translatedSectionName(root._contextOf(_entry.component), modelData)
                                    font.pointSize: ScreenTools.defaultFontPointSize * 0.9
                                    autoExclusive: false
                                    checked: _entry.selected && root._selectedSection === index
                                    onClicked: {
                                        checked = Qt.binding(() => _entry.selected && root._selectedSection === index)
                                        root._navigate(_entry.index, index)
                                    }

                                    Rectangle {
                                        anchors.right: parent.right
                                        anchors.rightMargin: ScreenTools.defaultFontPixelWidth
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: ScreenTools.defaultFontPixelHeight / 2
                                        height: width
                                        radius: width / 2
                                        color: "orange"
                                        visible: !_sectionButton.sectionDone
                                    }
                                }
                            }
                        }
                    }

                    ConfigButton {
                        id: _opticalFlowButton
                        objectName: "vehicleConfig_opticalFlowButton"
                        Layout.fillWidth: true
                        visible: !!root._vehicle && root._vehicle.flowImageIndex > 0
                        text: qsTr("Optical Flow")
                        autoExclusive: false
                        checked: root._special === "opticalflow"
                        onClicked: {
                            checked = Qt.binding(() => root._special === "opticalflow")
                            root._showSpecial("opticalflow", "qrc:/qml/Orbisk/VehicleSetup/OpticalFlowSensor.qml")
                        }
                    }

                    Item { Layout.preferredHeight: ScreenTools.defaultFontPixelHeight / 2 }

                    ConfigButton {
                        id: _onboardFilesButton
                        objectName: "vehicleConfig_onboardFilesButton"
                        Layout.fillWidth: true
                        visible: !!root._vehicle && !root._searching
                        text: qsTr("Onboard Files")
                        icon.source: "/qmlimages/OnboardFilesIcon.svg"
                        autoExclusive: false
                        checked: root._special === "onboardfiles"
                        onClicked: {
                            checked = Qt.binding(() => root._special === "onboardfiles")
                            root._showSpecial("onboardfiles", "qrc:/qml/Orbisk/VehicleSetup/OnboardFilesConfig.qml")
                        }
                    }

                    ConfigButton {
                        id: _parametersButton
                        objectName: "vehicleConfig_parametersButton"
                        Layout.fillWidth: true
                        visible: root._parameterReadyVehicle && !!root._vehicle && !root._vehicle.usingHighLatencyLink
                                 && Orbisk.corePlugin.showAdvancedUI && !root._searching
                        text: qsTr("Parameters")
                        icon.source: "/qmlimages/subMenuButtonImage.png"
                        autoExclusive: false
                        checked: root._special === "parameters"
                        onClicked: {
                            checked = Qt.binding(() => root._special === "parameters")
                            root.showParametersPanel()
                        }
                    }

                    ConfigButton {
                        id: _firmwareButton
                        objectName: "vehicleConfig_firmwareButton"
                        Layout.fillWidth: true
                        visible: !ScreenTools.isMobile && Orbisk.corePlugin.options.showFirmwareUpgrade && !root._searching
                        text: qsTr("Firmware")
                        icon.source: "/qmlimages/FirmwareUpgradeIcon.png"
                        autoExclusive: false
                        checked: root._special === "firmware"
                        onClicked: {
                            checked = Qt.binding(() => root._special === "firmware")
                            root.showFirmwarePanel()
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: _palette.windowShade
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Loader {
                id: _panelLoader
                objectName: "vehicleConfig_panelLoader"
                anchors.fill: parent
                // The page the loaded QML belongs to; pages read it from here.
                property var vehicleComponent: null
                onLoaded: {
                    if (item.showComponent !== undefined) {
                        item.showComponent.connect(root.showVehicleComponentPanel)
                    }
                    if (item.vehicleComponent !== undefined) {
                        item.vehicleComponent = vehicleComponent
                    }
                    root._applySectionFilter()
                }
            }

            ColumnLayout {
                id: _messagePanel
                objectName: "vehicleConfig_messagePanel"
                anchors.centerIn: parent
                width: parent.width * 0.8
                visible: false
                spacing: ScreenTools.defaultFontPixelHeight

                OBKLabel {
                    id: _messageText
                    objectName: "vehicleConfig_messageText"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font.pointSize: ScreenTools.mediumFontPointSize
                }

                OBKButton {
                    id: _downloadButton
                    objectName: "vehicleConfig_downloadParametersButton"
                    Layout.alignment: Qt.AlignHCenter
                    visible: false
                    enabled: !!root._parameterManager && root._parameterManager.loadProgress === 0
                    text: qsTr("Download Parameters")
                    onClicked: root._parameterManager.refreshAllParameters()
                }

                OBKButton {
                    id: _retryButton
                    objectName: "vehicleConfig_retryParametersButton"
                    Layout.alignment: Qt.AlignHCenter
                    visible: false
                    enabled: !!root._parameterManager && root._parameterManager.loadProgress === 0
                    text: qsTr("Retry Parameter Download")
                    onClicked: root._parameterManager.retryInitialParameterLoad()
                }
            }
        }
    }
}
