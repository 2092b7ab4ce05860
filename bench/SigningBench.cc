// Cost of MAVLink 2 signing: per sent frame (goal under 5 us), per received signed frame while
// a link that does not sign yet tries all 64 stored keys (goal under 100 us), and the pass
// phrase derivation of addKey on the main thread (above 1 s the key page needs a busy state).
// Sent-frame cost is the difference to packing the same frames unsigned, measured in the same
// run.
//
//   bench_Signing [frames]

#include "MAVLink/MAVLinkCodec.h"
#include "MAVLink/Signing/MAVLinkSigningKeys.h"
#include "MAVLink/Signing/SigningController.h"
#include "MAVLink/Signing/SigningKeyVault.h"
#include "QmlControls/QmlObjectListModel.h"
#include "mavlink_msg_attitude.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QStandardPaths>

#include <cstdio>
#include <cstdlib>

namespace {

double packFrames(int frames, SigningController *signer)
{
    QElapsedTimer timer;
    timer.start();
    mavlink_message_t msg;
    for (int i = 0; i < frames; ++i) {
        mavlink_msg_attitude_pack_chan(255, 190, MAVLINK_COMM_1, &msg, uint32_t(i), 0.1f, 0.2f, 0.3f, 0, 0, 0);
        if (signer) {
            signer->signOutgoingMessage(msg);
        }
    }
    return double(timer.nsecsElapsed()) / frames / 1000.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("OBKBench"));
    QCoreApplication::setApplicationName(QStringLiteral("SigningBench"));
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200000;

    MAVLinkSigningKeys::setVault(SigningKeyVault());
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    keys->removeAllKeys();

    QElapsedTimer derivation;
    derivation.start();
    (void)keys->addKey(QStringLiteral("derived"), QStringLiteral("a pass phrase of the operator"));
    const double derivationMs = double(derivation.nsecsElapsed()) / 1e6;

    for (int i = keys->keys()->count(); i < MAVLinkSigningKeys::maxKeys; ++i) {
        (void)keys->addRawKey(QStringLiteral("k%1").arg(i), keys->generateRandomHexKey());
    }

    SigningController sender(MAVLINK_COMM_1);
    const auto key = keys->keyBytes(QStringLiteral("k10")).value();
    (void)sender.installDetectedKey(QByteArrayView(key.data(), 32), QStringLiteral("k10"));

    // Unsigned baseline on the same channel: the codec's own work.
    mavlink_set_channel_signing(MAVLINK_COMM_1, nullptr, nullptr);
    const double baselineUs = packFrames(frames, nullptr);
    (void)sender.installDetectedKey(QByteArrayView(key.data(), 32), QStringLiteral("k10"));
    const double signedUs = packFrames(frames, &sender);

    // A frame signed with a key the store does not hold: every stored key is tried.
    mavlink_message_t foreign;
    mavlink_msg_attitude_pack_chan(1, 1, MAVLINK_COMM_1, &foreign, 1, 0, 0, 0, 0, 0, 0);
    foreign.signature[12] ^= 0x5a;
    SigningController detector(MAVLINK_COMM_3);
    const int detections = std::max(1, frames / 100);
    QElapsedTimer detect;
    detect.start();
    for (int i = 0; i < detections; ++i) {
        (void)keys->tryDetectKey(&detector, foreign);
    }
    const double detectUs = double(detect.nsecsElapsed()) / detections / 1000.0;

    std::printf("frames %d\n", frames);
    std::printf("pack unsigned          %8.3f us/frame (baseline)\n", baselineUs);
    std::printf("pack and sign          %8.3f us/frame (%.2fx baseline)\n", signedUs, signedUs / baselineUs);
    std::printf("signing cost           %8.3f us/frame (goal < 5 us: %s)\n", signedUs - baselineUs,
                signedUs - baselineUs < 5.0 ? "met" : "NOT met");
    std::printf("detect over 64 keys    %8.3f us/frame (goal < 100 us: %s)\n", detectUs,
                detectUs < 100.0 ? "met" : "NOT met");
    std::printf("addKey derivation      %8.1f ms (busy state needed above 1000 ms: %s)\n", derivationMs,
                derivationMs > 1000.0 ? "yes" : "no");
    keys->removeAllKeys();
    return 0;
}
