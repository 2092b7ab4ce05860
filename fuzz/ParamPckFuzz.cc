// The packed parameter file a vehicle serves as @PARAM/param.pck.

#include "FuzzSupport.h"

#include "Vehicle/ParameterManager.h"

#include <QtCore/QBuffer>
#include <QtCore/QDataStream>

#include <algorithm>

namespace {

// Writes the magic, the entry count twice, then the entries, each name stored as the part that
// differs from the one before. BAT1_N_CELLS after BAT1_CAPACITY shares "BAT1_", 5 characters, and
// adds "N_CELLS", 7, so its length byte is (6 << 4) | 5 = 0x65.
QByteArray packedFile(quint16 magic, const QList<std::tuple<QByteArray, int, bool>> &entries)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    // Without this QDataStream writes a float as an 8-byte double.
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    stream << magic << quint16(entries.size()) << quint16(entries.size());
    QByteArray previous;
    for (const auto &[name, type, withDefault] : entries) {
        int common = 0;
        // Stops one character short of the full name because the rest is stored as its length
        // minus one and so cannot be empty; 15 is the most the low four bits hold.
        while (common < previous.size() && common < name.size() - 1 && common < 15 && previous[common] == name[common]) {
            ++common;
        }
        const QByteArray rest = name.mid(common);
        // Padding zeros between entries are allowed and skipped.
        stream << quint8(0) << quint8(type | (withDefault ? 0x10 : 0)) << quint8(((rest.size() - 1) << 4) | common);
        // Raw, since streaming a QByteArray with << would put a length before it.
        stream.writeRawData(rest.constData(), int(rest.size()));
        // An entry with a default carries two values of its type, the second one larger: type 1
        // writes -3, then -2.
        for (int value = 0; value < (withDefault ? 2 : 1); ++value) {
            switch (type) {
            case 1: stream << qint8(-3 + value); break;
            case 2: stream << qint16(1200 + value); break;
            case 3: stream << qint32(-70000 + value); break;
            default: stream << float(0.25f + value); break;
            }
        }
        previous = name;
    }
    return out;
}

} // namespace

std::vector<QByteArray> OBKFuzz::seeds()
{
    const QList<std::tuple<QByteArray, int, bool>> entries = {
        {"BAT1_CAPACITY", 4, true}, {"BAT1_N_CELLS", 3, false}, {"BAT1_V_CHARGED", 4, false},
        {"COM_ARM_WO_GPS", 1, true}, {"MPC_XY_VEL_MAX", 4, true}, {"SYS_AUTOSTART", 3, true},
        {"SYS_HITL", 2, false}, {"SENS_BOARD_ROT", 2, true}, {"A_SIXTEEN_CHARS_", 1, false}};
    // Entries without a name were applied under "": a first entry keeping two characters of no
    // previous name, and a name of NUL bytes.
    const QByteArray header = QByteArray::fromHex("1c67" "0100" "0100");
    // In the two handmade files the count is 1. The byte 02 after the type means one new character
    // and two shared ones; 20 means three new characters, here all NUL, and none shared.
    return {packedFile(0x671C, entries), packedFile(0x671B, entries.mid(0, 3)), packedFile(0x671C, {}),
            header + QByteArray::fromHex("0102" "41" "05"), header + QByteArray::fromHex("0120" "000000" "05")};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The buffer works on bytes without owning it, so bytes is declared first and outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Stays at -1 if no count is reported, which the check below treats as 0: then no entry may
    // have been applied. A refused file may apply fewer entries than announced, an accepted one
    // exactly as many.
    int announced = -1;
    int applied = 0;
    const bool accepted = ParameterManager::parseParamFile(
        &buffer,
        [&applied](const ParameterManager::ParamFileEntry &entry) {
            ++applied;
            if (entry.name.isEmpty() || entry.name.size() > 16 || entry.ptype < 1 || entry.ptype > 4
                || !entry.value.isValid()) {
                OBKFuzz::fail("a parameter entry outside what the format can hold was applied");
            }
        },
        &announced);
    // The count is known once the header was read; nothing is applied before.
    if (applied > std::max(announced, 0) || (accepted && applied != announced)) {
        OBKFuzz::fail("the applied entries differ from the count the file announced");
    }
    return 0;
}
