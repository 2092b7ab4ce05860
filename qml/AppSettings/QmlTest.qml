import Orbisk.AppSettings

PlaceholderPage {
    pageName: qsTranslate("SettingsPages.json", "Palette Test")
}
