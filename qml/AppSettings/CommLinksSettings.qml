import Orbisk.AppSettings

PlaceholderPage {
    pageName: qsTranslate("SettingsPages.json", "Comm Links")
}
