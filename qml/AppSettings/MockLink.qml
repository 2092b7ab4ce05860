import Orbisk.AppSettings

PlaceholderPage {
    pageName: qsTranslate("SettingsPages.json", "Mock Link")
}
