#!/usr/bin/env python3
"""Turns a setup page's VehicleConfig JSON file into the page's QML file at build time.

usage: vehicle-config-page.py <input .VehicleConfig.json> <output .qml>

Texts are translated in the context of the JSON file's name. Each section becomes a
ConfigSection shown while its "showWhen" holds and the page's section filter lets it through.
Constants are page properties named "_" + the constant. Repeated sections (batteries and the like) become a Repeater over the instances the vehicle
has; inside them `p("ENDING")` is the instance's Fact of that name ending (null when missing)
and `instanceLabel` its number or letter. An "emptyText" is shown when no section shows.
"""

import json
import os
import sys

HEADER = "// This file is auto-generated. Do not edit.\n"


def q(text):
    """A JavaScript string literal."""
    return json.dumps(text, ensure_ascii=False)


class Writer:
    def __init__(self, context):
        self.lines = []
        self.context = context
        self.depth = 0
        self.ids = 0

    def new_id(self, base):
        self.ids += 1
        return "%s%d" % (base, self.ids)

    def line(self, text=""):
        self.lines.append(("    " * self.depth + text) if text else "")

    def open(self, text):
        self.line(text + " {")
        self.depth += 1

    def close(self, suffix=""):
        self.depth -= 1
        self.line("}" + suffix)

    def tr(self, text):
        return "qsTranslate(%s, %s)" % (q(self.context), q(text))


def fact_expr(control, repeated):
    name = control.get("param", "")
    if not name:
        return None
    if "setting" in control:
        return None
    if repeated:
        return "p(%s)" % q(name)
    return "_page._fact(%s)" % q(name)


def search_terms(section):
    terms = [section.get("title", "")]
    terms += section.get("title", "").split()
    terms += section.get("keywords", [])
    for control in section.get("controls", []):
        if control.get("label"):
            terms.append(control["label"])
        if control.get("param"):
            terms.append(control["param"])
    seen = []
    for term in terms:
        if term and term not in seen:
            seen.append(term)
    return seen


def write_control(w, control, repeated):
    kind = control.get("control", "")
    fact = fact_expr(control, repeated)
    label = control.get("label", "")
    conditions = []
    if fact and (control.get("optional") or repeated):
        conditions.append("!!(%s)" % fact)
    if control.get("showWhen"):
        conditions.append("(%s)" % control["showWhen"])
    visible = " && ".join(conditions) if conditions else "true"
    enabled = control.get("enableWhen", "true")
    indent = "ScreenTools.defaultFontPixelWidth * 2" if control.get("indent") else "0"

    def common(fill=True):
        w.line("visible: %s" % visible)
        w.line("enabled: %s" % enabled)
        if fill:
            w.line("Layout.fillWidth: true")
        w.line("Layout.leftMargin: %s" % indent)

    if kind == "label":
        w.open("OBKLabel")
        common()
        w.line("wrapMode: Text.WordWrap")
        w.line("text: %s" % w.tr(label))
        if control.get("warning"):
            w.line("color: _palette.warningText")
        if control.get("smallFont"):
            w.line("font.pointSize: ScreenTools.smallFontPointSize")
        w.close()
    elif kind == "combobox" and control.get("enumValues"):
        values = control["enumValues"]
        w.open("LabelledComboBox")
        common()
        w.line("label: %s" % w.tr(label))
        w.line("readonly property var _fact: %s" % fact)
        w.line("readonly property var _values: %s" % json.dumps([v["value"] for v in values]))
        w.line("model: [%s]" % ", ".join(w.tr(v["label"]) for v in values))
        w.line("currentIndex: _fact ? _values.indexOf(_fact.rawValue) : -1")
        w.line("onActivated: (index) => { if (_fact) _fact.rawValue = _values[index] }")
        w.close()
    elif kind == "combobox":
        w.open("LabelledFactComboBox")
        common()
        if label:
            w.line("label: %s" % w.tr(label))
        w.line("fact: %s" % fact)
        w.line("indexModel: false")
        w.close()
    elif kind == "checkbox":
        w.open("FactCheckBoxSlider")
        common()
        w.line("text: %s" % w.tr(label))
        w.line("fact: %s" % fact)
        w.close()
    elif kind == "toggleCheckbox":
        toggle = control.get("toggleCheckbox", {})
        w.open("OBKCheckBoxSlider")
        common()
        w.line("text: %s" % w.tr(label))
        w.line("checked: %s" % toggle.get("checked", "false"))
        w.line("onClicked: { if (checked) { %s } else { %s } }" % (toggle.get("onChecked", ""), toggle.get("onUnchecked", "")))
        w.close()
    elif kind in ("bitmask", "bitmaskCheckbox"):
        if kind == "bitmaskCheckbox":
            w.open("FactBitMaskCheckBoxSlider")
            common()
            w.line("text: %s" % w.tr(label))
            w.line("fact: %s" % fact)
            w.line("bitMask: %d" % int(control.get("bitMask", 1)))
            w.close()
        else:
            w.open("ColumnLayout")
            common()
            w.line("OBKLabel { text: %s }" % w.tr(label))
            w.line("FactBitmask { fact: %s; firstEntryIsAll: %s }" % (fact, "true" if control.get("firstEntryIsAll") else "false"))
            w.close()
    elif kind == "radiogroup":
        w.open("ColumnLayout")
        common()
        # A group without a label of its own (its question stands in a label above it) gets none:
        # an empty one left a blank line between the question and its choices.
        if label:
            w.line("OBKLabel { text: %s }" % w.tr(label))
        for option in control.get("options", []):
            # "valueExpr" and "checkedWhen" (expressions) stand in for a fixed "value" where the
            # value written or the test for the choice depends on the vehicle; "checked" is the whole
            # test (a range of values rather than the option's own).
            value = option.get("valueExpr", json.dumps(option.get("value")))
            if "checked" in option:
                checked = option["checked"]
            else:
                checked = "!!(%s) && (%s)" % (fact, option.get("checkedWhen", "(%s).rawValue === %s" % (fact, value)))
            w.line("OBKRadioButton { text: %s; checked: %s; onClicked: (%s).rawValue = %s }"
                   % (w.tr(option["label"]), checked, fact, value))
        w.close()
    elif kind in ("slider", "factslider"):
        w.open("FactTextFieldSlider" if kind == "slider" else "FactSlider")
        common()
        if label:
            w.line("label: %s" % w.tr(label))
        w.line("fact: %s" % fact)
        bounds = (("sliderFrom", "sliderMin"), ("sliderTo", "sliderMax")) if kind == "slider" else \
            (("sliderFrom", "from"), ("sliderTo", "to"), ("majorTickStepSize", "majorTickStepSize"),
             ("decimalPlaces", "decimalPlaces"))
        for key, prop in bounds:
            if key in control:
                w.line("%s: %s" % (prop, json.dumps(control[key])))
        # Without a user range in the metadata, the parameter's own range bounds the slider.
        if kind == "slider" and control.get("allowUsingMinMax"):
            w.line("allowUsingMinMax: true")
        write_also_write(w, control, fact)
        w.close()
        write_description(w, control, common)
    elif kind == "dialogButton":
        dialog = control.get("dialogButton", {})
        w.open("RowLayout")
        common()
        w.line("layoutDirection: %s" % ("Qt.RightToLeft" if dialog.get("buttonAfter") else "Qt.LeftToRight"))
        w.open("OBKButton")
        w.line("objectName: %s" % q("dialogButton_" + control.get("param", dialog.get("text", ""))))
        w.line("text: %s" % w.tr(dialog.get("text", "")))
        factory = w.new_id("_dialogFactory")
        w.line("onClicked: %s.open(%s)" % (factory, dialog.get("dialogParams", "({})")))
        w.close()
        w.open("OBKPopupDialogFactory")
        w.line("id: %s" % factory)
        w.line("dialogComponent: Component { %s { } }" % dialog.get("dialogComponent", "Item"))
        w.close()
        # A button of its own (no parameter) has no field beside it.
        if fact:
            w.open("LabelledFactTextField")
            w.line("Layout.fillWidth: true")
            w.line("label: %s" % w.tr(label))
            w.line("fact: %s" % fact)
            w.close()
        w.close()
    elif kind == "actionButton":
        action = control.get("actionButton", {})
        w.open("OBKButton")
        common(False)
        w.line("text: %s" % w.tr(action.get("text", label)))
        w.line("onClicked: { %s }" % action.get("onClicked", ""))
        w.close()
    elif kind == "component":
        w.open(control.get("component", "Item"))
        common()
        w.close()
    else:
        w.open("LabelledFactTextField")
        common()
        if label:
            w.line("label: %s" % w.tr(label))
        w.line("fact: %s" % fact)
        w.close()
        # A field's note says what its special values mean (a capacity of -1 turns counting off):
        # without it "-1 mAh" read as a broken value.
        write_description(w, control, common)


def write_description(w, control, common):
    """The control's "description", in small type under it, shown with it."""
    if not control.get("description"):
        return
    w.open("OBKLabel")
    common()
    w.line("wrapMode: Text.WordWrap")
    w.line("font.pointSize: ScreenTools.smallFontPointSize")
    w.line("text: %s" % w.tr(control["description"]))
    w.close()


def write_also_write(w, control, fact):
    """"alsoWrite": other parameters that follow the operator's edits of this one, each as the
    edited value times its "scale"."""
    targets = control.get("alsoWrite", [])
    if not targets or not fact:
        return
    pairs = ", ".join("[%s, %s]" % (q(t["param"]), json.dumps(t.get("scale", 1))) for t in targets)
    w.open("Connections")
    w.line("target: %s" % fact)
    w.line("function onContainerRawValueChanged(value) { _page._alsoWrite([%s], value) }" % pairs)
    w.close()


def write_section(w, section, index, constants):
    title = section.get("title", "")
    terms = search_terms(section)
    show_when = section.get("showWhen", "true")
    repeat = section.get("repeat")
    terms_js = "[%s]" % ", ".join(w.tr(t) + ".toLowerCase(), " + q(t.lower()) for t in terms)
    if not repeat:
        w.open("ConfigSection")
        w.line("objectName: %s" % q("section_" + title.replace(" ", "")))
        w.line("Layout.fillWidth: true")
        w.line("heading: %s" % w.tr(title))
        if section.get("image"):
            w.line("iconSource: %s" % q(section["image"]))
        w.line("visible: (%s) && _page._filterPasses(%s, %s)" % (show_when, q(title), terms_js))
        w.open("ColumnLayout")
        w.line("Layout.fillWidth: true")
        for control in section.get("controls", []):
            write_control(w, control, False)
        w.close()
        w.close()
        return

    instances = "_page._instances%d" % index
    w.open("Repeater")
    w.line("model: %s" % instances)
    w.open("ConfigSection")
    w.line("id: _instance")
    w.line("required property var modelData")
    w.line("readonly property string instanceLabel: modelData.label")
    w.line("readonly property string sectionName: %s.length > 1 ? %s + \" \" + instanceLabel : %s"
           % (instances, q(title), q(title)))
    w.line("function p(ending) { return _page._fact(modelData.prefix + ending) }")
    w.line("objectName: \"section_\" + sectionName.replace(/ /g, \"\")")
    w.line("Layout.fillWidth: true")
    w.line("heading: %s.length > 1 ? %s + \" \" + instanceLabel : %s" % (instances, w.tr(title), w.tr(title)))
    if section.get("image"):
        w.line("iconSource: %s" % q(section["image"]))
    enabled = "true"
    if repeat.get("enableParam") and repeat.get("disabledParamValue"):
        enabled = "!_page._instanceDisabled(modelData, %s, %s)" % (q(repeat["enableParam"]), json.dumps(disabled_value(repeat, constants)))
    w.line("visible: %s && (%s) && _page._filterPasses(sectionName, %s)" % (enabled, show_when, terms_js))
    w.open("ColumnLayout")
    w.line("Layout.fillWidth: true")
    for control in section.get("controls", []):
        write_control(w, control, True)
    w.close()
    w.close()
    w.close()

    disabled = repeat.get("disabledSection")
    if disabled and repeat.get("enableParam"):
        heading = disabled.get("heading", "")
        enable_param = repeat["enableParam"]
        off = disabled_value(repeat, constants)
        on = constants.get(disabled.get("enabledParamValue", ""), 1)
        w.open("ConfigSection")
        w.line("objectName: %s" % q("section_" + heading.replace(" ", "")))
        w.line("Layout.fillWidth: true")
        w.line("heading: %s" % w.tr(heading))
        w.line("visible: %s.some(i => _page._instanceDisabled(i, %s, %s)) && _page._filterPasses(%s, [%s])"
               % (instances, q(enable_param), json.dumps(off), q(heading), w.tr(heading) + ".toLowerCase(), " + q(heading.lower())))
        w.open("Repeater")
        w.line("model: %s" % instances)
        w.open("OBKCheckBoxSlider")
        w.line("required property var modelData")
        w.line("readonly property var _enable: _page._fact(modelData.prefix + %s)" % q(enable_param))
        w.line("objectName: \"enable_\" + modelData.prefix + %s" % q(enable_param))
        w.line("Layout.fillWidth: true")
        w.line("visible: _page._instanceDisabled(modelData, %s, %s)" % (q(enable_param), json.dumps(off)))
        w.line("text: %s.length > 1 ? %s + \" \" + modelData.label : %s" % (instances, w.tr(title), w.tr(title)))
        w.line("checked: false")
        w.line("onClicked: { if (_enable) _enable.rawValue = checked ? %s : %s }" % (json.dumps(on), json.dumps(off)))
        w.close()
        w.close()
        w.close()


def disabled_value(repeat, constants):
    text = repeat.get("disabledParamValue", "")
    if text in constants:
        return int(constants[text])
    try:
        return int(text)
    except ValueError:
        return 0


def instances_function(w, index, repeat):
    prefix = repeat.get("paramPrefix", "")
    postfix = repeat.get("probePostfix", "")
    w.open("readonly property var _instances%d:" % index)
    if repeat.get("indexing") == "apm_battery":
        w.line("const list = []")
        w.open("for (let i = 0; i < 16; i++)")
        w.line("const prefix = %s + (i === 0 ? \"\" : i <= 8 ? String(i + 1) : String.fromCharCode(56 + i)) + \"_\"" % q(prefix))
        w.line("if (!_page._exists(prefix + %s)) break" % q(postfix))
        w.line("list.push({ prefix: prefix, label: i <= 8 ? String(i + 1) : String.fromCharCode(56 + i), index: i })")
        w.close()
        w.line("if (list.length === 0) list.push({ prefix: %s, label: \"1\", index: 0 })" % q(prefix + "_"))
    else:
        start = int(repeat.get("startIndex", 1))
        omit = bool(repeat.get("firstIndexOmitsNumber", False))
        w.line("const list = []")
        w.open("for (let m = %d; m < %d + 64; m++)" % (start, start))
        w.line("const number = %s && m === %d ? \"\" : String(m)" % ("true" if omit else "false", start))
        w.line("if (!_page._exists(%s + number + %s)) break" % (q(prefix), q(postfix)))
        w.line("list.push({ prefix: %s + number, label: String(m), index: m - %d })" % (q(prefix), start))
        w.close()
        w.line("if (list.length === 0) list.push({ prefix: %s, label: %s, index: 0 })" % (q(prefix + ("" if omit else str(start))), q(str(start))))
    w.line("return list")
    w.close()


def generate(source, target):
    with open(source, encoding="utf-8") as f:
        page = json.load(f)
    context = os.path.basename(source)
    w = Writer(context)
    constants = page.get("constants", {})
    sections = page.get("sections", [])

    w.lines.append(HEADER.rstrip("\n"))
    for module in ["QtQuick", "QtQuick.Controls", "QtQuick.Layouts", "OBK", "Orbisk", "Orbisk.Controls",
                   "Orbisk.FactControls"] + page.get("imports", []):
        w.line("import %s" % module)
    w.line()
    w.open("SetupPage")
    w.line("id: _root")
    w.line("objectName: %s" % q(context.replace(".VehicleConfig.json", "")))
    w.line("pageComponent: _pageComponent")
    w.line()
    w.open("Component")
    w.line("id: _pageComponent")
    w.open("ColumnLayout")
    w.line("id: _page")
    w.line("width: _root.availableWidth")
    w.line("spacing: ScreenTools.defaultFontPixelHeight")
    w.line("property string sectionNameFilter: \"\"")
    w.line("readonly property var controller: _controller")
    # QML property names cannot begin with a capital: constants are "_" + their name.
    for name, value in constants.items():
        w.line("readonly property var _%s: %s" % (name, json.dumps(value)))
    w.line("%s { id: _controller }" % page.get("controllerType", "FactPanelController"))
    w.line("OBKPalette { id: _palette }")
    for alias, spec in page.get("params", {}).items():
        if isinstance(spec, str):
            spec = {"name": spec}
        if spec.get("existsOnly"):
            w.line("readonly property bool %s: _exists(%s)" % (alias, q(spec["name"])))
        else:
            w.line("readonly property var %s: _exists(%s) || %s ? _controller.getParameterFact(-1, %s, %s) : null"
                   % (alias, q(spec["name"]), "true" if spec.get("required") else "false", q(spec["name"]),
                      "true" if spec.get("required") else "false"))
    for alias, expression in page.get("bindings", {}).items():
        w.line("readonly property var %s: %s" % (alias, expression))
    w.line("function _exists(name) { return _controller.parameterExists(-1, name) }")
    w.line("function _fact(name) { return _exists(name) ? _controller.getParameterFact(-1, name, false) : null }")
    w.line("function _alsoWrite(targets, value) {")
    w.line("    for (const target of targets) {")
    w.line("        const fact = _fact(target[0])")
    w.line("        if (fact) fact.rawValue = value * target[1]")
    w.line("    }")
    w.line("}")
    w.line("function _instanceDisabled(instance, ending, off) {")
    w.line("    const fact = _fact(instance.prefix + ending)")
    w.line("    return !!fact && fact.rawValue === off")
    w.line("}")
    w.line("function _filterPasses(title, terms) {")
    w.line("    if (sectionNameFilter === \"\" || sectionNameFilter === title) return true")
    w.line("    const filter = sectionNameFilter.toLowerCase()")
    w.line("    return terms.some(term => term.indexOf(filter) >= 0)")
    w.line("}")
    titles = {}
    for index, section in enumerate(sections):
        if section.get("title"):
            titles.setdefault(section["title"], []).append("(%s)" % section.get("showWhen", "true"))
    w.line("function sectionVisible(title) {")
    w.line("    const base = title.replace(/ ([0-9]+|[A-Z])$/, \"\")")
    w.line("    switch (base) {")
    for title, conditions in titles.items():
        w.line("    case %s: return %s" % (q(title), " || ".join(conditions)))
    w.line("    }")
    w.line("    return true")
    w.line("}")
    for index, section in enumerate(sections):
        if section.get("repeat"):
            instances_function(w, index, section["repeat"])
    for index, section in enumerate(sections):
        if section.get("title"):
            write_section(w, section, index, constants)
    if page.get("emptyText"):
        # Said when no section shows for this vehicle, rather than a page with nothing on it.
        w.open("OBKLabel")
        w.line("id: _emptyText")
        w.line("objectName: \"vehicleConfigPage_emptyText\"")
        w.line("Layout.fillWidth: true")
        w.line("wrapMode: Text.WordWrap")
        w.line("visible: {")
        w.line("    const items = _page.children")
        w.line("    for (let i = 0; i < items.length; ++i) {")
        # A repeater is an item too, visible and empty: only a child taking room counts.
        w.line("        if (items[i] && items[i] !== _emptyText && items[i].visible && items[i].height > 0) return false")
        w.line("    }")
        w.line("    return true")
        w.line("}")
        w.line("text: %s" % w.tr(page["emptyText"]))
        w.close()
    w.close()
    w.close()
    w.close()

    text = "\n".join(w.lines) + "\n"
    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    generate(sys.argv[1], sys.argv[2])
