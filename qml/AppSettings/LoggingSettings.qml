import Orbisk.AppSettings

PlaceholderPage {
    pageName: qsTranslate("SettingsPages.json", "App Logging")
}
