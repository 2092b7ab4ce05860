/*
 * Declares the data behind one tool strip button as QML properties with change signals. A page
 * sets the values, the setters announce changes, and the button follows through its bindings. The
 * class performs no action itself: it carries the state and a signal that others emit and handle.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// A forward declaration is enough here because the class handles the component only through a
// pointer. It keeps the heavier QML header out of the files that include this one.
class QQmlComponent;
// The code generated by moc needs the complete type for the pointer property, so the header is
// pulled in there only.
Q_MOC_INCLUDE(<QtQml/QQmlComponent>)

// One button of a tool strip, declared by a page. Only stores values; the
// strip's button reads them and writes `checked` back.
class ToolStripAction : public QObject
{
    Q_OBJECT

    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(bool checkable READ checkable WRITE setCheckable NOTIFY checkableChanged)
    Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY checkedChanged)
    Q_PROPERTY(bool showAlternateIcon READ showAlternateIcon WRITE setShowAlternateIcon NOTIFY showAlternateIconChanged)
    Q_PROPERTY(bool biColorIcon READ biColorIcon WRITE setBiColorIcon NOTIFY biColorIconChanged)
    Q_PROPERTY(bool fullColorIcon READ fullColorIcon WRITE setFullColorIcon NOTIFY fullColorIconChanged)
    Q_PROPERTY(bool nonExclusive READ nonExclusive WRITE setNonExclusive NOTIFY nonExclusiveChanged)
    Q_PROPERTY(int toolStripIndex READ toolStripIndex WRITE setToolStripIndex NOTIFY toolStripIndexChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString iconSource READ iconSource WRITE setIconSource NOTIFY iconSourceChanged)
    Q_PROPERTY(QString alternateIconSource READ alternateIconSource WRITE setAlternateIconSource NOTIFY alternateIconSourceChanged)
    Q_PROPERTY(QQmlComponent *dropPanelComponent READ dropPanelComponent WRITE setDropPanelComponent NOTIFY dropPanelComponentChanged)

public:
    // Takes no parent; an action created by QML is managed by the engine.
    ToolStripAction();

    // The getters return the stored members and have no side effects, so bindings may read them as
    // often as they like.
    bool enabled() const { return _enabled; }
    bool visible() const { return _visible; }
    bool checkable() const { return _checkable; }
    bool checked() const { return _checked; }
    bool showAlternateIcon() const { return _showAlternateIcon; }
    bool biColorIcon() const { return _biColorIcon; }
    bool fullColorIcon() const { return _fullColorIcon; }
    bool nonExclusive() const { return _nonExclusive; }
    int toolStripIndex() const { return _toolStripIndex; }
    QString text() const { return _text; }
    QString iconSource() const { return _iconSource; }
    QString alternateIconSource() const { return _alternateIconSource; }
    // May be null, which is the state until a page assigns a component.
    QQmlComponent *dropPanelComponent() const { return _dropPanelComponent; }

    // From here to setAlternateIconSource, writing the value already held is silent; a handler can
    // rely on its signal meaning a change.
    void setEnabled(bool enabled);
    void setVisible(bool visible);
    void setCheckable(bool checkable);
    void setChecked(bool checked);
    void setShowAlternateIcon(bool showAlternateIcon);
    void setBiColorIcon(bool biColorIcon);
    void setFullColorIcon(bool fullColorIcon);
    void setNonExclusive(bool nonExclusive);
    void setToolStripIndex(int toolStripIndex);
    void setText(const QString &text);
    void setIconSource(const QString &iconSource);
    void setAlternateIconSource(const QString &alternateIconSource);
    // Always signals: a page may hand the same component again to reload the panel.
    void setDropPanelComponent(QQmlComponent *dropPanelComponent);

    // Also registers ToolStripActionList, so one call covers both types.
    static void registerQmlTypes();

signals:
    void enabledChanged(bool enabled);
    void visibleChanged(bool visible);
    void checkableChanged(bool checkable);
    void checkedChanged(bool checked);
    void showAlternateIconChanged(bool showAlternateIcon);
    void biColorIconChanged(bool biColorIcon);
    void fullColorIconChanged(bool fullColorIcon);
    void nonExclusiveChanged(bool nonExclusive);
    void toolStripIndexChanged(int toolStripIndex);
    void textChanged(const QString &text);
    void iconSourceChanged(const QString &iconSource);
    void alternateIconSourceChanged(const QString &alternateIconSource);
    // No setter emits this one: it stands for the use of the button rather than a change of state.
    // The argument tells the handler which object set it off.
    void triggered(QObject *source);
    // Carries no argument, so a handler reads the component back through the property.
    void dropPanelComponentChanged();

private:
    // A page that sets nothing gets an enabled, visible button that is neither checkable nor
    // checked. Writing one of these defaults explicitly emits no signal.
    bool _enabled = true;
    bool _visible = true;
    bool _checkable = false;
    bool _checked = false;
    bool _showAlternateIcon = false;
    bool _biColorIcon = false;
    bool _fullColorIcon = false;
    bool _nonExclusive = false;
    // -1 lies outside the valid positions of a list, so it can mark an action that has no index
    // yet.
    int _toolStripIndex = -1;
    QString _text;
    QString _iconSource;
    QString _alternateIconSource;
    QQmlComponent *_dropPanelComponent = nullptr;
};
