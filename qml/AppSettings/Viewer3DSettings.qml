import Orbisk.AppSettings

PlaceholderPage {
    pageName: qsTranslate("SettingsPages.json", "3D View")
}
