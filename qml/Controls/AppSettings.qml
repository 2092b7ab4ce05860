import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.AppSettings

// The settings view: a searchable list of pages (expandable into their
// sections) on the left, the chosen page on the right.
Rectangle {
    id: root
    objectName: "settingsView"
    color: _palette.window
    z: Orbisk.zOrderTopMost

    property string _selectedKey: ""
    property int _selectedSection: -1
    // Keys of the pages expanded by the operator (search expands matches itself).
    property var _expandedKeys: ({})
    readonly property string _query: _searchField.text.toLowerCase().trim()
    readonly property bool _searching: _query !== ""

    // Chooses the page with that key (untranslated page name).
    function showSettingsPage(nameKey) {
        for (let i = 0; i < _pagesModel.count; i++) {
            if (_pagesModel.get(i).nameKey === nameKey) {
                _choose(nameKey, -1)
                return
            }
        }
    }

    function _urlFor(nameKey) {
        for (let i = 0; i < _pagesModel.count; i++) {
            const entry = _pagesModel.get(i)
            if (entry.nameKey === nameKey) {
                return entry.url
            }
        }
        return ""
    }

    function _choose(nameKey, section) {
        if (typeof mainWindow !== "undefined" && mainWindow.allowViewSwitch && !mainWindow.allowViewSwitch()) {
            return
        }
        const url = _urlFor(nameKey)
        if (_selectedKey !== nameKey || _rightPanel.source.toString() !== url) {
            // The new page first: the entry marked next asks it (not the old one) which sections show.
            _selectedSection = section
            _rightPanel.source = url
            _selectedKey = nameKey
        } else {
            _selectedSection = section
            _applySectionFilter()
        }
    }

    function _applySectionFilter() {
        if (_rightPanel.item && _rightPanel.item.sectionFilter !== undefined) {
            _rightPanel.item.sectionFilter = _selectedSection
        }
    }

    // One page is open in the list at a time: pages left open as the operator went from page to
    // page made the list grow past the bottom of the window.
    function _setExpanded(nameKey, expanded) {
        const keys = {}
        if (expanded) {
            keys[nameKey] = true
        }
        _expandedKeys = keys
    }

    function _parse(text, what) {
        try {
            const value = JSON.parse(text)
            return Array.isArray(value) ? value : []
        } catch (error) {
            console.warn("AppSettings: JSON parse error in " + what + ":", error)
            return []
        }
    }

    // Section titles of a page: the translated first term of each entry, or
    // the plain headings when there are no translatable terms.
    function _sectionTitles(entry) {
        const terms = _parse(entry.translatableTerms, "translatableTerms")
        if (terms.length > 0) {
            return terms.map(t => qsTranslate(t.context, t.terms[0]))
        }
        return _parse(entry.sections, "pageSections")
    }

    // The side column is as wide as the widest page name or section title of the whole list, not
    // of what is expanded now: sized to what was shown it changed width from page to page and moved
    // the pages under the pointer.
    readonly property real _sideColumnWidth: {
        const pad = ScreenTools.defaultFontPixelWidth * 0.75 * 2
        const gap = ScreenTools.defaultFontPixelWidth
        const entryExtra = pad + ScreenTools.defaultFontPixelHeight + gap
                           + ScreenTools.defaultFontPixelHeight * 0.75 + gap
        const sectionExtra = pad + ScreenTools.defaultFontPixelWidth * 3
        let widest = 0
        for (let i = 0; i < _pagesModel.count; i++) {
            const entry = _pagesModel.get(i)
            if (entry.name === "Divider") {
                continue
            }
            widest = Math.max(widest, _buttonMetrics.advanceWidth(qsTranslate("SettingsPages.json", entry.name)) + entryExtra)
            for (const title of _sectionTitles(entry)) {
                widest = Math.max(widest, _buttonMetrics.advanceWidth(title) + sectionExtra)
            }
        }
        return Math.ceil(widest + gap)
    }

    FontMetrics {
        id: _buttonMetrics
        font.pointSize: ScreenTools.defaultFontPointSize
        font.family: ScreenTools.normalFontFamily
    }

    // Indexes of the sections matching the query (all of them without one).
    function _matchingSections(entry) {
        const titles = _sectionTitles(entry)
        if (!_searching) {
            return titles.map((t, i) => i)
        }
        const matches = []
        const searchTerms = _parse(entry.searchTerms, "searchTerms")
        for (const term of searchTerms) {
            if (term.terms.indexOf(_query) >= 0 && matches.indexOf(term.section) < 0) {
                matches.push(term.section)
            }
        }
        const translatable = _parse(entry.translatableTerms, "translatableTerms")
        for (const term of translatable) {
            if (matches.indexOf(term.section) >= 0) {
                continue
            }
            for (const word of term.terms) {
                if (qsTranslate(term.context, word).toLowerCase().indexOf(_query) >= 0) {
                    matches.push(term.section)
                    break
                }
            }
        }
        return matches.sort((a, b) => a - b)
    }

    Component.onCompleted: {
        if (typeof globals !== "undefined" && globals.commingFromRIDIndicator) {
            globals.commingFromRIDIndicator = false
            _choose("Remote ID", -1)
        } else {
            _choose("General", -1)
        }
    }

    OBKPalette { id: _palette; colorGroupEnabled: true }

    SettingsPagesModel { id: _pagesModel }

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
            Layout.preferredWidth: Math.max(ScreenTools.defaultFontPixelWidth * 22, root._sideColumnWidth)
            spacing: ScreenTools.defaultFontPixelHeight / 2

            OBKTextField {
                id: _searchField
                objectName: "settings_searchField"
                Layout.fillWidth: true
                placeholderText: qsTr("Search settings...")
            }

            OBKFlickable {
                objectName: "settings_buttonList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: _buttonColumn.height
                contentWidth: width
                clip: true

                ColumnLayout {
                    id: _buttonColumn
                    width: parent.width
                    spacing: 0

                    Repeater {
                        model: _pagesModel

                        ColumnLayout {
                            id: _entry
                            required property string name
                            required property var nameKey
                            required property var iconUrl
                            required property var sections
                            required property var searchTerms
                            required property var translatableTerms
                            required property var pageVisible
                            required property var url
                            readonly property var entry: ({ nameKey: nameKey, iconUrl: iconUrl, sections: sections,
                                                            searchTerms: searchTerms, translatableTerms: translatableTerms })
                            readonly property bool divider: name === "Divider"
                            readonly property var sectionTitles: divider ? [] : root._sectionTitles(entry)
                            readonly property var matches: divider ? [] : root._matchingSections(entry)
                            readonly property bool expandable: sectionTitles.length > 1
                            readonly property bool expanded: root._searching || root._expandedKeys[entry.nameKey] === true
                            readonly property bool selected: root._selectedKey === (divider ? "" : entry.nameKey)
                            // The page loaded for this entry, never the one of the page chosen next: for a
                            // moment the loader holds the new page while the old entry is still selected,
                            // and asked about its own sections the new page threw TypeErrors.
                            readonly property var loadedPage: !divider && _rightPanel.status === Loader.Ready
                                                              && _rightPanel.source.toString() === url
                                                              ? _rightPanel.item : null
                            readonly property bool pageShown: !divider && pageVisible()
                                                              && (!root._searching || matches.length > 0)

                            Layout.fillWidth: true
                            spacing: 0
                            visible: divider ? !root._searching : pageShown

                            Item {
                                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight / 2
                                visible: _entry.divider
                            }

                            SettingsButton {
                                objectName: "settingsButton_" + (_entry.entry.nameKey || _entry.name)
                                Layout.fillWidth: true
                                visible: !_entry.divider
                                text: qsTranslate("SettingsPages.json", _entry.name)
                                icon.source: _entry.divider ? "" : _entry.entry.iconUrl
                                autoExclusive: false
                                checked: _entry.selected
                                expandable: _entry.expandable
                                expanded: _entry.expanded
                                onToggleExpand: {
                                    const nowExpanded = !_entry.expanded
                                    root._setExpanded(_entry.entry.nameKey, nowExpanded)
                                    if (!nowExpanded && _entry.selected) {
                                        root._choose(_entry.entry.nameKey, -1)
                                    }
                                }
                                onClicked: {
                                    checked = Qt.binding(() => _entry.selected)
                                    const key = _entry.entry.nameKey
                                    if (_entry.expandable) {
                                        if (_entry.selected && _entry.expanded) {
                                            root._setExpanded(key, false)
                                        } else if (!_entry.expanded) {
                                            root._setExpanded(key, true)
                                        }
                                    } else {
                                        root._setExpanded(key, false)
                                    }
                                    root._choose(key, -1)
                                }
                            }

                            Repeater {
                                model: _entry.expandable && _entry.expanded ? _entry.sectionTitles : []

                                SettingsButton {
                                    required property int index
                                    required property string modelData
                                    objectName: "settingsSection_" + _entry.entry.nameKey + "_" + index
                                    Layout.fillWidth: true
                                    Layout.leftMargin: ScreenTools.defaultFontPixelWidth * 3
                                    visible: _entry.matches.indexOf(index) >= 0
                                             && (!_entry.loadedPage || !_entry.loadedPage.sectionVisible
                                                 || _entry.loadedPage.sectionVisible(index))
                                    text: modelData
                                    font.pointSize: ScreenTools.defaultFontPointSize * 0.9
                                    autoExclusive: false
                                    checked: _entry.selected && root._selectedSection === index
                                    onClicked: {
                                        checked = Qt.binding(() => _entry.selected && root._selectedSection === index)
                                        root._choose(_entry.entry.nameKey, index)
                                    }
                                }
                            }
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

        Loader {
            id: _rightPanel
            objectName: "settings_rightPanel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            onLoaded: root._applySectionFilter()
        }
    }
}
