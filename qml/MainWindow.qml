import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Window

import Orbisk
import Orbisk.Controls
import Orbisk.FlightMap
import Orbisk.FlyView
import Orbisk.PlanView
import Orbisk.Toolbar

import "MainWindow" as MainWindowParts

// The program's root window. The application object talks to it through the
// functions and properties below; everything declared here is in scope for
// every page, which is why the pages reach `mainWindow` and `globals` by id.
ApplicationWindow {
    id: mainWindow

    // Shown by savedState.restore() once it has its size: a size set on a shown window reaches the
    // window at once but its content only with a resize event later, and a frame drawn between
    // showed the page at the old size.
    visible: false
    flags: Qt.Window
    title: Orbisk.appName
    color: _palette.window

    // Counted by the text fields of the control library; a view switch or a
    // dialog's Ok is refused while it is above the count it started with.
    property int validationErrorCount: 0

    readonly property bool flyViewActive: flyView.visible && !toolDrawer.visible

    // Set once the close checks have passed; the application object reads it on
    // a quit request and closes the window again when it is false.
    property bool _forceClose: false
    property bool suppressCriticalVehicleMessages: false
    property int _closeChecksToSkip: 0
    property bool _reentrantCloseGuard: false
    property var _inPanelAnalyzePage: null

    // The main tool bar. The full-window tool drawer has a bar of its own: while it shows, this one
    // hides and the window gives its room to the content.
    header: MainToolBar {
        id: mainToolBar
        visible: !toolDrawer.visible
    }

    // The replay status bar, while the fly-view setting asks for it.
    footer: MainWindowParts.LogReplayStatusBar {
        visible: Orbisk.settingsManager.flyViewSettings.showLogReplayStatusBar.rawValue
    }

    readonly property int _skipUnsavedMissionCheck: 0x01
    readonly property int _skipPendingParameterWritesCheck: 0x02
    readonly property int _skipActiveConnectionsCheck: 0x04

    signal armVehicleRequest
    signal forceArmVehicleRequest
    signal disarmVehicleRequest
    signal vtolTransitionToFwdFlightRequest
    signal vtolTransitionToMRFlightRequest
    signal showPreFlightChecklistIfNeeded

    OBKPalette { id: _palette; colorGroupEnabled: true }

    QtObject {
        id: globals

        readonly property var activeVehicle: Orbisk.multiVehicleManager.activeVehicle ?? null
        readonly property real defaultTextHeight: ScreenTools.defaultFontPixelHeight
        readonly property real defaultTextWidth: ScreenTools.defaultFontPixelWidth
        readonly property var planMasterControllerFlyView: flyView.planController ?? null
        readonly property var guidedControllerFlyView: flyView.guidedController ?? null
        property alias validationErrorCount: mainWindow.validationErrorCount
        property string navigationBlockedReason: ""
        property bool commingFromRIDIndicator: false
    }

    MainWindowSavedState {
        id: savedState
        window: mainWindow
    }

    Component.onCompleted: {
        savedState.restore()
        firstRunPromptManager.nextPrompt()
    }

    Connections {
        target: Orbisk
        function onShowMessageDialogRequested(owner, title, text, buttons, acceptFunction, closeFunction) {
            mainWindow._showMessageDialogWorker(owner, title, text, buttons, acceptFunction, closeFunction)
        }
    }

    // ---- First-run prompts ----

    QtObject {
        id: firstRunPromptManager

        property var promptIds: Orbisk.corePlugin.firstRunPromptsToShow()
        property int nextIndex: 0
        property var currentDialog: null

        function nextPrompt() {
            // The window is going: no prompt follows one closed on the way out.
            if (!promptIds) {
                return
            }
            while (nextIndex < promptIds.length) {
                const resource = Orbisk.corePlugin.firstRunPromptResource(promptIds[nextIndex])
                nextIndex++
                const component = Qt.createComponent(resource)
                if (component.status !== Component.Ready) {
                    // A prompt that cannot load must not hold up the ones after it.
                    console.warn("First-run prompt failed to load:", resource, component.errorString())
                    continue
                }
                currentDialog = component.createObject(mainWindow.contentItem)
                currentDialog.closed.connect(nextPrompt)
                currentDialog.open()
                return
            }
            currentDialog = null
            mainWindow.showPreFlightChecklistIfNeeded()
        }

        function disconnectCurrentDialog() {
            if (currentDialog) {
                currentDialog.closed.disconnect(nextPrompt)
            }
        }
    }

    // ---- Messages from the application object and the services ----

    function _showMessageDialog(dialogTitle, dialogText) {
        _showMessageDialogWorker(mainWindow, dialogTitle, dialogText)
    }

    function _showRebootVehicleDialog(dialogTitle, dialogText) {
        _showMessageDialogWorker(mainWindow, dialogTitle, dialogText + " " + qsTr("Click Ok to reboot the vehicle now."),
                                 Dialog.Ok | Dialog.Cancel,
                                 function() {
                                     const vehicle = globals.activeVehicle
                                     if (vehicle && typeof vehicle.rebootVehicle === "function") {
                                         vehicle.rebootVehicle()
                                     }
                                 })
    }

    function _showMessageDialogWorker(owner, dialogTitle, dialogText, buttons, acceptFunction, closeFunction, bypassNavigationCheck) {
        const parentItem = (!owner || owner === mainWindow) ? mainWindow.contentItem : owner
        const dialog = simpleMessageDialogComponent.createObject(parentItem, {
            title: dialogTitle,
            text: dialogText,
            buttons: buttons === undefined ? Dialog.Ok : buttons,
            acceptFunction: acceptFunction ?? null,
            closeFunction: closeFunction ?? null,
            bypassNavigationCheck: bypassNavigationCheck === true
        })
        dialog.open()
        return dialog
    }

    Component {
        id: simpleMessageDialogComponent
        OBKSimpleMessageDialog {}
    }

    // Asked by the tool bar before Advanced Mode is switched; Yes switches it.
    function showAdvancedModeQuestion(enable) {
        const text = enable ? Orbisk.corePlugin.showAdvancedUIMessage : qsTr("Turn off Advanced Mode?")
        _showMessageDialogWorker(mainWindow, qsTr("Advanced Mode"), text, Dialog.Yes | Dialog.No,
                                 function() { Orbisk.corePlugin.showAdvancedUI = enable })
    }

    function showTouchAreasToggledNotice() {
        _showMessageDialogWorker(mainWindow, qsTr("Debug Touch Areas"), qsTr("Touch Area display toggled"))
    }

    // Vehicle text is shown as it came: a peer's STATUSTEXT cannot restyle the
    // popup or plant links in it.
    function showCriticalVehicleMessage(message) {
        if (suppressCriticalVehicleMessages) {
            return
        }
        if (criticalVehicleMessagePopup.opened || _videoFullScreen()) {
            criticalVehicleMessagePopup.additionalMessagesReceived = true
            return
        }
        criticalVehicleMessageText.text = message
        criticalVehicleMessagePopup.additionalMessagesReceived = false
        criticalVehicleMessagePopup.open()
    }

    function _criticalVehicleMessageClicked() {
        criticalVehicleMessagePopup.close()
        if (criticalVehicleMessagePopup.additionalMessagesReceived) {
            // The rest of the messages are in the Fly view's status tool.
            criticalVehicleMessagePopup.additionalMessagesReceived = false
            if (typeof flyView.dropMainStatusIndicatorTool === "function") {
                flyView.dropMainStatusIndicatorTool()
            } else {
                mainWindow.dropMainStatusIndicator()
            }
        } else if (globals.activeVehicle && typeof globals.activeVehicle.resetErrorLevelMessages === "function") {
            globals.activeVehicle.resetErrorLevelMessages()
        }
    }

    function _videoFullScreen() {
        return !!(Orbisk.videoManager && Orbisk.videoManager.fullScreen)
    }

    // ---- View switching ----

    function allowViewSwitch(previousValidationErrorCount, showErrorOnDisallow) {
        const previousCount = previousValidationErrorCount === undefined ? 0 : previousValidationErrorCount
        const showError = showErrorOnDisallow === undefined ? true : showErrorOnDisallow
        if (globals.navigationBlockedReason !== "") {
            if (showError) {
                _showValidationToast(globals.navigationBlockedReason)
            }
            return false
        }
        // A fact field being edited is validated now, so its error counts.
        const focusItem = mainWindow.activeFocusItem
        if (focusItem && focusItem.fact !== undefined && typeof focusItem.editingFinished === "function") {
            focusItem.editingFinished()
        }
        if (validationErrorCount <= previousCount) {
            return true
        }
        if (showError) {
            _showValidationToast(qsTr("Please correct the invalid value before continuing"))
        }
        return false
    }

    function _showValidationToast(text) {
        validationToast.close()
        validationToast.text = text
        validationToast.open()
    }

    function showPlanView() {
        toolDrawer.visible = false
        flyView.visible = false
        planView.visible = true
    }

    function showFlyView() {
        toolDrawer.visible = false
        planView.visible = false
        flyView.visible = true
    }

    function showTool(toolTitle, toolSource, toolIcon) {
        toolDrawer.backIcon = flyView.visible ? "/qmlimages/PaperPlane.svg" : "/qmlimages/Plan.svg"
        toolDrawer.toolTitle = toolTitle
        toolDrawer.toolIcon = toolIcon
        toolDrawerLoader.source = toolSource
        toolDrawer.visible = true
    }

    function showAnalyzeTool() {
        showTool(qsTr("Analyze Tools"), "qrc:/qml/Orbisk/AnalyzeView/AnalyzeView.qml", "/qmlimages/Analyze.svg")
    }

    function showVehicleFiles() {
        showTool(qsTr("Vehicle Files"), "qrc:/qml/Orbisk/Controls/FTPFileBrowser.qml", "/qmlimages/Gears.svg")
    }

    function showJoystickSetup() {
        showTool(qsTr("Joystick"), "qrc:/qml/Orbisk/VehicleSetup/JoystickComponent.qml", "/qmlimages/Gears.svg")
    }

    function showFirmwareSetup() {
        showTool(qsTr("Firmware"), "qrc:/qml/Orbisk/VehicleSetup/FirmwareUpgrade.qml", "/qmlimages/Gears.svg")
    }

    function showVehicleConfig() {
        showTool(qsTr("Vehicle Configuration"), "qrc:/qml/Orbisk/VehicleSetup/VehicleConfigView.qml", "/qmlimages/Gears.svg")
    }

    function showVehicleConfigParametersPage() {
        showVehicleConfig()
        if (toolDrawerLoader.item && toolDrawerLoader.item.showParametersPanel) {
            toolDrawerLoader.item.showParametersPanel()
        }
    }

    function showKnownVehicleComponentConfigPage(component) {
        showVehicleConfig()
        const vehicle = globals.activeVehicle
        if (!vehicle || !vehicle.autopilotPlugin) {
            return
        }
        const vehicleComponent = vehicle.autopilotPlugin.findKnownVehicleComponent(component)
        if (vehicleComponent && toolDrawerLoader.item && toolDrawerLoader.item.showVehicleComponentPanel) {
            toolDrawerLoader.item.showVehicleComponentPanel(vehicleComponent)
        }
    }

    function showSettingsTool(settingsPage) {
        showTool(qsTr("Application Settings"), "qrc:/qml/Orbisk/Controls/AppSettings.qml", "/res/OBKLogoWhite.svg")
        if (settingsPage && toolDrawerLoader.item) {
            toolDrawerLoader.item.showSettingsPage(settingsPage)
        }
    }

    function showToolSelectDialog() {
        if (allowViewSwitch()) {
            showIndicatorDrawer(toolSelectComponent, null)
        }
    }

    function showIndicatorDrawer(drawerComponent, indicatorItem) {
        indicatorDrawer.indicatorItem = indicatorItem
        indicatorDrawer.sourceComponent = drawerComponent
        indicatorDrawer.open()
    }

    function closeIndicatorDrawer() {
        indicatorDrawer.close()
    }

    // Opens the main status indicator's page under that indicator.
    function dropMainStatusIndicator() {
        const indicator = mainToolBar.mainStatusIndicator
        showIndicatorDrawer(indicator.pageComponent, indicator)
    }

    // ---- Analyze pages: owned by the window so they outlive the Analyze view ----

    function createAnalyzePage(source) {
        destroyInPanelAnalyzePage()
        const component = Qt.createComponent(source)
        if (component.status !== Component.Ready) {
            console.warn("createAnalyzePage failed source:", source, "errorString:", component.errorString())
            return null
        }
        _inPanelAnalyzePage = component.createObject(mainWindow.contentItem)
        return _inPanelAnalyzePage
    }

    function destroyInPanelAnalyzePage() {
        if (_inPanelAnalyzePage) {
            _inPanelAnalyzePage.destroy()
            _inPanelAnalyzePage = null
        }
    }

    function analyzePageMovedToPopup() {
        _inPanelAnalyzePage = null
    }

    function createWindowedAnalyzePage(title, source, requiresVehicle, existingItem) {
        const window = windowedAnalyzePageComponent.createObject(mainWindow, {
            title: title,
            pageSource: existingItem ? "" : source,
            requiresVehicle: requiresVehicle
        })
        if (existingItem) {
            window.adopt(existingItem)
        }
        window.show()
        return window
    }

    Component {
        id: windowedAnalyzePageComponent

        Window {
            id: analyzeWindow

            property string pageSource
            property bool requiresVehicle: false
            property var _adoptedItems: []

            width: ScreenTools.defaultFontPixelWidth * 100
            height: ScreenTools.defaultFontPixelHeight * 40
            color: _palette.window

            function adopt(item) {
                item.parent = analyzeWindow.contentItem
                item.anchors.fill = analyzeWindow.contentItem
                if (item.popped !== undefined) {
                    item.popped = true
                }
                _adoptedItems.push(item)
            }

            onClosing: {
                for (const item of _adoptedItems) {
                    item.destroy()
                }
                _adoptedItems = []
                analyzeWindow.destroy()
            }

            Connections {
                target: Orbisk.multiVehicleManager
                enabled: analyzeWindow.requiresVehicle
                function onActiveVehicleChanged() { analyzeWindow.close() }
            }

            Loader {
                anchors.fill: parent
                source: analyzeWindow.pageSource
            }
        }
    }

    // ---- Closing ----

    onClosing: (close) => {
        if (_forceClose) {
            close.accepted = true
            return
        }
        if (_reentrantCloseGuard) {
            close.accepted = false
            return
        }
        _closeChecksToSkip = 0
        close.accepted = _runCloseChecks()
    }

    // True when every check passes; otherwise the first failing check asks the
    // operator and the close waits for the answer.
    function _runCloseChecks() {
        if (!(_closeChecksToSkip & _skipUnsavedMissionCheck) && _unsavedMission()) {
            _askBeforeClosing(_skipUnsavedMissionCheck, qsTr("Unsaved Mission"),
                              qsTr("You have a mission edit in progress which has not been saved/uploaded. If you close you will lose changes. Are you sure you want to close?"))
            return false
        }
        if (!(_closeChecksToSkip & _skipPendingParameterWritesCheck) && _pendingParameterWrites()) {
            _askBeforeClosing(_skipPendingParameterWritesCheck, qsTr("Pending Parameter Updates"),
                              qsTr("You have pending parameter updates to a vehicle. If you close you will lose changes. Are you sure you want to close?"))
            return false
        }
        if (!(_closeChecksToSkip & _skipActiveConnectionsCheck) && globals.activeVehicle) {
            _askBeforeClosing(_skipActiveConnectionsCheck, qsTr("Active Vehicle Connections"),
                              qsTr("There are still active connections to vehicles. Are you sure you want to exit?"))
            return false
        }
        _finishClose()
        return true
    }

    function _unsavedMission() {
        const plan = planView.planMasterController
        return !!plan && plan.dirtyForSave && (plan.dirtyForUpload || !globals.activeVehicle)
    }

    function _pendingParameterWrites() {
        const vehicles = Orbisk.multiVehicleManager.vehicles
        for (let i = 0; i < vehicles.count; i++) {
            const vehicle = vehicles.get(i)
            if (vehicle && vehicle.parameterManager && vehicle.parameterManager.pendingWrites) {
                return true
            }
        }
        return false
    }

    function _askBeforeClosing(checkBit, title, text) {
        _reentrantCloseGuard = true
        let answeredYes = false
        _showMessageDialogWorker(mainWindow, title, text, Dialog.Yes | Dialog.No,
                                 function() {
                                     answeredYes = true
                                     _reentrantCloseGuard = false
                                     _closeChecksToSkip |= checkBit
                                     if (_runCloseChecks()) {
                                         mainWindow.close()
                                     }
                                 },
                                 function() {
                                     if (!answeredYes) {
                                         _reentrantCloseGuard = false
                                     }
                                 },
                                 true)
    }

    function _finishClose() {
        _forceClose = true
        firstRunPromptManager.disconnectCurrentDialog()
        Orbisk.linkManager.shutdown()
        if (Orbisk.videoManager && typeof Orbisk.videoManager.stopVideo === "function") {
            Orbisk.videoManager.stopVideo()
        }
        // The program ends with this window: a page popped out of the Analyze view, still
        // open, would otherwise keep the event loop going with no main window.
        Qt.quit()
    }

    // ---- Views: the Fly and Plan views arrive with their areas ----

    FlyView {
        id: flyView
        objectName: "mainView_fly"
        anchors.fill: parent
    }

    // Problems of the update service, over the views just under the window's top edge.
    AppUpdateBanner {
        id: appUpdateBanner
        objectName: "appUpdateBanner"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: ScreenTools.defaultFontPixelWidth
        height: implicitHeight
        z: 100
        onDetailsRequested: appUpdateDialogFactory.open()
    }

    OBKPopupDialogFactory {
        id: appUpdateDialogFactory
        dialogComponent: Component { AppUpdateDialog { } }
    }

    PlanView {
        id: planView
        objectName: "mainView_plan"
        anchors.fill: parent
        visible: false
    }

    // ---- Tool drawer ----

    Rectangle {
        id: toolDrawer
        objectName: "toolDrawer"
        anchors.fill: parent
        visible: false
        color: _palette.window
        z: 100

        property string backIcon
        property string toolTitle
        property string toolIcon

        onVisibleChanged: {
            if (!visible) {
                toolDrawerLoader.source = ""
            }
        }

        // Nothing under the drawer takes a click.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            preventStealing: true
            onWheel: (wheel) => wheel.accepted = true
        }

        Rectangle {
            id: toolDrawerToolBar
            width: parent.width
            height: ScreenTools.toolbarHeight
            color: _palette.toolbarBackground

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: ScreenTools.defaultFontPixelWidth
                spacing: ScreenTools.defaultFontPixelWidth

                ToolButton {
                    objectName: "toolDrawerLogoButton"
                    Layout.fillHeight: true
                    icon.source: "/res/OBKLogoWhite.svg"
                    // Drawn white: tinted with the text colour it stays seen on the light tool bar.
                    icon.color: _palette.text
                    onClicked: mainWindow.showToolSelectDialog()
                }

                OBKLabel {
                    text: toolDrawer.toolTitle
                    font.pointSize: ScreenTools.largeFontPointSize
                    Layout.fillWidth: true
                }
            }
        }

        Loader {
            id: toolDrawerLoader
            anchors.top: toolDrawerToolBar.bottom
            // A page's first row of buttons otherwise meets the tool bar's logo square, and in the
            // dark palette the two read as one block. The page starts on a whole pixel: a chart is
            // drawn as one picture placed pixel for pixel, and half a pixel down it lost rows (the
            // tops of its title).
            anchors.topMargin: Math.round(toolDrawerToolBar.height + ScreenTools.defaultFontPixelHeight / 4) - toolDrawerToolBar.height
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }

        // A tool whose page is not built yet.
        OBKLabel {
            objectName: "toolDrawerPlaceholder"
            anchors.centerIn: toolDrawerLoader
            visible: toolDrawerLoader.status === Loader.Error
            text: qsTr("%1 is not available yet").arg(toolDrawer.toolTitle)
            font.pointSize: ScreenTools.largeFontPointSize
        }
    }

    Component {
        id: toolSelectComponent
        SelectViewDropdown {}
    }

    // ---- Indicator drawer ----

    Popup {
        id: indicatorDrawer
        objectName: "indicatorDrawer"

        property var sourceComponent
        property var indicatorItem: null
        readonly property real _margin: ScreenTools.defaultFontPixelHeight / 4

        // The content item starts below the main tool bar; the tool drawer's bar lies inside it.
        y: (mainToolBar.visible ? 0 : ScreenTools.toolbarHeight) + _margin
        x: {
            if (!indicatorItem) {
                return _margin
            }
            const centre = indicatorItem.mapToItem(mainWindow.contentItem, indicatorItem.width / 2, 0).x
            return Math.max(_margin, Math.min(centre - width / 2, mainWindow.width - width - _margin))
        }
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        onClosed: sourceComponent = undefined

        background: Rectangle {
            color: Qt.rgba(_palette.window.r, _palette.window.g, _palette.window.b, 0.85)
            radius: ScreenTools.defaultFontPixelHeight / 4
        }

        contentItem: Item {
            // The expand button stands in a column of its own beside the page: over the page's
            // top-right corner it covered the value of a one-row page (the flight mode's).
            implicitWidth: (drawerLoader.item ? drawerLoader.item.implicitWidth : 0)
                           + (_expandButton.visible ? _expandButton.width + ScreenTools.defaultFontPixelWidth / 2 : 0)
            implicitHeight: Math.max(drawerLoader.item ? drawerLoader.item.implicitHeight : 0,
                                     _expandButton.visible ? _expandButton.height : 0)

            Loader {
                id: drawerLoader
                sourceComponent: indicatorDrawer.sourceComponent
                onLoaded: {
                    if (item.drawer !== undefined) {
                        item.drawer = indicatorDrawer
                    }
                }
            }

            OBKRoundButton {
                id: _expandButton
                objectName: "indicatorExpandButton"
                anchors.right: parent.right
                anchors.top: parent.top
                visible: !!drawerLoader.item && drawerLoader.item.showExpand === true && !drawerLoader.item.expanded
                radius: ScreenTools.defaultFontPixelHeight / 2
                buttonImage: "/InstrumentValueIcons/cheveron-right.svg"
                onClicked: drawerLoader.item.expanded = true
            }
        }
    }

    // ---- Toasts and popups ----

    ToolTip {
        id: validationToast
        objectName: "validationToast"
        x: (mainWindow.width - width) / 2
        y: mainWindow.height - height - globals.defaultTextHeight * 3
        timeout: 3000
        closePolicy: Popup.NoAutoClose
        contentItem: OBKLabel {
            text: validationToast.text
            color: _palette.alertText
        }
        background: Rectangle {
            color: _palette.alertBackground
            border.color: _palette.alertBorder
            radius: ScreenTools.defaultBorderRadius
        }
    }

    Popup {
        id: criticalVehicleMessagePopup
        objectName: "criticalVehicleMessagePopup"

        property bool additionalMessagesReceived: false

        x: (mainWindow.width - width) / 2
        y: (mainToolBar.visible ? 0 : ScreenTools.toolbarHeight) + ScreenTools.defaultFontPixelHeight
        width: mainWindow.width * 0.55
        modal: false
        focus: false
        // Only a click on it closes it: it must not vanish with a stray key or press.
        closePolicy: Popup.NoAutoClose
        padding: ScreenTools.defaultFontPixelWidth

        background: Rectangle {
            color: _palette.alertBackground
            border.color: _palette.alertBorder
            border.width: 2
            radius: ScreenTools.defaultBorderRadius

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.top
                width: vehicleErrorTab.implicitWidth + ScreenTools.defaultFontPixelWidth
                height: vehicleErrorTab.implicitHeight
                color: _palette.alertBackground
                border.color: _palette.alertBorder
                radius: ScreenTools.defaultBorderRadius
                OBKLabel {
                    id: vehicleErrorTab
                    anchors.centerIn: parent
                    text: qsTr("Vehicle Error")
                    font.pointSize: ScreenTools.smallFontPointSize
                    color: _palette.alertText
                }
            }

            Rectangle {
                objectName: "additionalErrorsTab"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.bottom
                visible: criticalVehicleMessagePopup.additionalMessagesReceived
                width: additionalErrorsLabel.implicitWidth + ScreenTools.defaultFontPixelWidth
                height: additionalErrorsLabel.implicitHeight
                color: _palette.alertBackground
                border.color: _palette.alertBorder
                radius: ScreenTools.defaultBorderRadius
                OBKLabel {
                    id: additionalErrorsLabel
                    anchors.centerIn: parent
                    text: qsTr("Additional errors received")
                    font.pointSize: ScreenTools.smallFontPointSize
                    color: _palette.alertText
                }
            }
        }

        contentItem: Item {
            implicitHeight: criticalVehicleMessageText.implicitHeight

            OBKLabel {
                id: criticalVehicleMessageText
                objectName: "criticalVehicleMessageText"
                width: parent.width
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                color: _palette.alertText
            }

            MouseArea {
                objectName: "criticalVehicleMessageArea"
                anchors.fill: parent
                onClicked: mainWindow._criticalVehicleMessageClicked()
            }
        }
    }
}
