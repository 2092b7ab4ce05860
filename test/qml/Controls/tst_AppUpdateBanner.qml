import QtQuick
import QtTest

import Orbisk
import Orbisk.Controls

Item {
    id: root
    width: 800
    height: 200

    Component { id: bannerComponent; AppUpdateBanner { width: root.width } }
    OBKPalette { id: palette }

    TestCase {
        name: "AppUpdateBanner"
        when: windowShown

        function cleanup() {
            testAppUpdate.reset()
        }

        function heading(banner) { return findChild(banner, "appUpdateBannerHeading").text }
        function message(banner) { return findChild(banner, "appUpdateBannerMessage").text }
        function accent(banner) { return findChild(banner, "appUpdateBannerAccent").color }

        // One row per manager state; the first matching problem wins.
        function test_states_data() {
            const unsupported = "This version of Orbisk is older than the minimum supported version 5.2.0. Update as soon as possible."
            const onHold = "A critical update is ready. It will not be installed while a vehicle is connected - disconnect the vehicle, then quit Orbisk to apply it."
            return [
                { tag: "up to date", state: AppUpdateManager.UpToDate },
                { tag: "update available", state: AppUpdateManager.UpdateAvailable, critical: true },
                { tag: "downloading", state: AppUpdateManager.Downloading },
                { tag: "critical update ready, no vehicle", state: AppUpdateManager.ReadyToApply, critical: true },
                { tag: "ordinary update held back", state: AppUpdateManager.DeferredBySafetyGate },
                { tag: "notify-only fallback keeps its reason quiet", state: AppUpdateManager.UpToDate,
                  error: "policy rejected: expired" },
                { tag: "error without a text", state: AppUpdateManager.Error },
                { tag: "unsupported version", state: AppUpdateManager.UpToDate, minimum: "5.2.0", unsatisfied: true,
                  heading: "Unsupported version", message: unsupported, accent: "colorRed" },
                { tag: "unsupported wins over a failure", state: AppUpdateManager.Error, error: "update download failed: 404",
                  minimum: "5.2.0", unsatisfied: true, heading: "Unsupported version", message: unsupported, accent: "colorRed" },
                { tag: "critical update on hold", state: AppUpdateManager.DeferredBySafetyGate, critical: true,
                  banner: true, heading: "Critical update on hold", message: onHold, accent: "colorOrange" },
                { tag: "critical update held without the banner flag", state: AppUpdateManager.DeferredBySafetyGate,
                  critical: true },
                { tag: "critical update needing the operator", state: AppUpdateManager.UpdateAvailable, critical: true,
                  banner: true, heading: "Critical update",
                  message: "A critical update is available. Open the details to install it.", accent: "colorOrange" },
                { tag: "failure", state: AppUpdateManager.Error, error: "update download failed: 404",
                  heading: "Update failed", message: "update download failed: 404", accent: "warningText", dismissible: true },
            ]
        }

        function test_states(data) {
            testAppUpdate.set(data.state, data.critical === true, data.unsatisfied !== true, data.minimum || "",
                              data.error || "", data.banner === true)
            const banner = createTemporaryObject(bannerComponent, root)
            compare(banner.visible, data.heading !== undefined)
            if (!banner.visible) {
                compare(banner.implicitHeight, 0)
                return
            }
            verify(banner.implicitHeight > 0)
            compare(heading(banner), data.heading)
            compare(message(banner), data.message)
            verify(Qt.colorEqual(accent(banner), palette[data.accent]), data.accent)
            compare(findChild(banner, "appUpdateBannerDismiss").visible, data.dismissible === true)
        }

        function test_followsTheManager() {
            const banner = createTemporaryObject(bannerComponent, root)
            verify(!banner.visible)
            testAppUpdate.set(AppUpdateManager.DeferredBySafetyGate, true, true, "", "", true)
            verify(banner.visible)
            compare(heading(banner), "Critical update on hold")
            // The vehicle disconnects: the update is ready and the banner goes.
            testAppUpdate.set(AppUpdateManager.ReadyToApply, true, true, "", "", false)
            verify(!banner.visible)
        }

        function test_detailsRequested() {
            testAppUpdate.set(AppUpdateManager.Error, false, true, "", "release feed check failed: timeout")
            const banner = createTemporaryObject(bannerComponent, root)
            const spy = createTemporaryObject(signalSpyComponent, root, { target: banner, signalName: "detailsRequested" })
            mouseClick(findChild(banner, "appUpdateBannerDetails"))
            compare(spy.count, 1)
            verify(banner.visible)
        }

        function test_dismissLastsUntilTheErrorChanges() {
            testAppUpdate.set(AppUpdateManager.Error, false, true, "", "update download failed: 404")
            const banner = createTemporaryObject(bannerComponent, root)
            verify(banner.visible)
            mouseClick(findChild(banner, "appUpdateBannerDismiss"))
            verify(!banner.visible)
            compare(banner.implicitHeight, 0)

            // A change of state alone keeps it dismissed.
            testAppUpdate.set(AppUpdateManager.Checking, false, true, "", "update download failed: 404")
            testAppUpdate.set(AppUpdateManager.Error, false, true, "", "update download failed: 404")
            verify(!banner.visible)

            // A new check clears the text, so its failure shows even with the same text.
            testAppUpdate.set(AppUpdateManager.Checking, false, true, "", "")
            testAppUpdate.set(AppUpdateManager.Error, false, true, "", "update download failed: 404")
            verify(banner.visible)
            mouseClick(findChild(banner, "appUpdateBannerDismiss"))
            verify(!banner.visible)

            testAppUpdate.set(AppUpdateManager.Error, false, true, "", "update download failed: 500")
            verify(banner.visible)
            compare(message(banner), "update download failed: 500")
        }
    }

    Component { id: signalSpyComponent; SignalSpy { } }
}
