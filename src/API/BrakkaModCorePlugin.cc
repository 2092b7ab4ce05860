/*
 * Holds the instrument panel pages as a constant table and copies a chosen page into a grid, cell
 * by cell. A name from instrumentPresetNames comes back to applyInstrumentPreset, which finds the
 * page, sizes the grid, resolves the battery group for the vehicle and binds each cell to its
 * fact. A name that matches no page falls back to the base class's default layout or is refused.
 * Apart from that, the code replaces one palette colour. The table is the only state here, and it
 * doesn't change once built.
 */
#include "BrakkaModCorePlugin.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroupWithId.h"
#include "QmlControls/FactValueGrid.h"
#include "QmlControls/InstrumentValueData.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/Vehicle.h"

#include <QtGui/QColor>

OBK_LOGGING_CATEGORY(BrakkaModCorePluginLog, "API.BrakkaModCorePlugin")

namespace {
// The pointers are meant for string literals, which live as long as the program, so cells can be
// copied freely without owning anything.
struct InstrumentPageCell
{
    // Either a group name handed on as it stands or the battery placeholder, which is replaced
    // when the page is applied.
    const char *factGroupName;
    const char *factName;
    const char *icon;
    const char *text; // UTF-8; empty shows the fact's short description
    bool showUnits;
};

struct InstrumentPage
{
    const char *name; // UTF-8
    // Outer list is columns, inner list is the rows from top to bottom. The grid's row count is
    // taken from the first column alone, so give every column of a page the same number of cells.
    QList<QList<InstrumentPageCell>> columns;
};

// "Battery" stands for the vehicle's first battery group.
constexpr const char *batteryPlaceholder = "Battery";

const QList<InstrumentPage> &instrumentPages()
{
    // Built on the first call and then kept, so references and iterators into it stay valid. Page
    // names are matched exactly and aren't translated.
    static const QList<InstrumentPage> pages{
        {"Мінімум",
         {
             {{"Vehicle", "AltitudeRelative", "arrow-thick-up.svg", "", true}},
             {{"Vehicle", "GroundSpeed", "arrow-simple-right.svg", "", true}},
         }},
        {"Коптер",
         {
             {{"Vehicle", "AltitudeRelative", "arrow-thick-up.svg", "Висота (відн.)", true},
              {"Vehicle", "DistanceToHome", "bookmark copy 3.svg", "Відстань до дому", true}},
             {{"Vehicle", "ClimbRate", "arrow-simple-up.svg", "Вертикальна швидкість", true},
              {"Vehicle", "GroundSpeed", "arrow-simple-right.svg", "Шляхова швидкість", true}},
             {{"Vehicle", "FlightTime", "timer.svg", "Час польоту", false},
              {"Vehicle", "FlightDistance", "travel-walk.svg", "Пройдена відстань", true}},
             {{"Gps", "Count", "", "Кількість супутників", true}, {"Gps", "Hdop", "", "HDOP", true}},
             {{"Vehicle", "Pitch", "", "Тангаж", true}, {"Vehicle", "Roll", "", "Крен", true}},
             {{"Battery", "Voltage", "", "Напруга", true}, {"Battery", "Current", "", "Струм", true}},
             {{"Battery", "MahConsumed", "", "Спожито", true}, {"Battery", "InstantPower", "", "Вати", true}},
             {{"Temperature", "Temperature1", "", "Температура", true},
              {"Vehicle", "ThrottlePct", "", "Тяга %", true}},
             {{"Gps", "Lat", "", "Широта", true}, {"Gps", "Lon", "", "Довгота", true}},
         }},
        {"Літак",
         {
             {{"Vehicle", "AltitudeRelative", "arrow-thick-up.svg", "Висота (відн.)", true},
              {"Vehicle", "AltitudeAMSL", "", "Висота (АМСЛ)", true}},
             {{"Vehicle", "AirSpeed", "", "Повітряна швидкість", true},
              {"Vehicle", "GroundSpeed", "arrow-simple-right.svg", "Шляхова швидкість", true}},
             {{"Vehicle", "ClimbRate", "arrow-simple-up.svg", "Вертикальна швидкість", true},
              {"Vehicle", "ThrottlePct", "", "Тяга %", true}},
             {{"Vehicle", "DistanceToHome", "bookmark copy 3.svg", "Відстань до дому", true},
              {"Vehicle", "TimeToHome", "", "Час до дому", true}},
             {{"Vehicle", "FlightTime", "timer.svg", "Час польоту", false},
              {"Vehicle", "FlightDistance", "travel-walk.svg", "Пройдена відстань", true}},
             {{"Wind", "Speed", "", "Швидкість вітру", true}, {"Wind", "Direction", "", "Напрямок вітру", true}},
             {{"Battery", "Voltage", "", "Напруга", true}, {"Battery", "Current", "", "Струм", true}},
             {{"Battery", "MahConsumed", "", "Спожито", true}, {"Battery", "InstantPower", "", "Вати", true}},
             {{"Gps", "Count", "", "Кількість супутників", true}, {"Gps", "Hdop", "", "HDOP", true}},
         }},
        {"Ровер",
         {
             {{"Vehicle", "GroundSpeed", "arrow-simple-right.svg", "Шляхова швидкість", true},
              {"Vehicle", "Heading", "", "Курс", true}},
             {{"Vehicle", "DistanceToHome", "bookmark copy 3.svg", "Відстань до дому", true},
              {"Vehicle", "TimeToHome", "", "Час до дому", true}},
             {{"Vehicle", "DistanceToNextWP", "target.svg", "Відстань до точки", true},
              {"Vehicle", "HeadingToNextWP", "", "Курс на точку", true}},
             {{"Vehicle", "FlightTime", "timer.svg", "Час у русі", false},
              {"Vehicle", "FlightDistance", "travel-car.svg", "Пройдена відстань", true}},
             {{"Battery", "Voltage", "", "Напруга", true}, {"Battery", "Current", "", "Струм", true}},
             {{"Battery", "MahConsumed", "", "Спожито", true}, {"Battery", "PercentRemaining", "", "Заряд %", true}},
             {{"Vehicle", "ThrottlePct", "", "Тяга %", true}, {"Vehicle", "RcRSSI", "", "RC RSSI", true}},
             {{"Gps", "Count", "", "Кількість супутників", true}, {"Gps", "Hdop", "", "HDOP", true}},
             {{"Gps", "Lat", "", "Широта", true}, {"Gps", "Lon", "", "Довгота", true}},
         }},
    };
    return pages;
}

// "Battery<id>" of the vehicle's first battery group, "Battery0" without one.
QString batteryGroupName(const Vehicle *vehicle)
{
    // The group name carries the battery's own id, not its place in the list: if the first entry
    // has id 2, the result is "Battery2". Zero remains when there is no vehicle, no battery or no
    // usable entry.
    uint id = 0;
    if (vehicle && !vehicle->batteries()->isEmpty()) {
        if (auto *battery = vehicle->batteries()->value<FactGroupWithId *>(0)) {
            id = battery->id()->rawValue().toUInt();
        }
    }
    return QStringLiteral("Battery%1").arg(id);
}
} // namespace

BrakkaModCorePlugin::BrakkaModCorePlugin() = default;

BrakkaModCorePlugin::~BrakkaModCorePlugin() = default;

void BrakkaModCorePlugin::adjustPaletteColor(const QString &colorName, OBKPalette::PaletteColorInfo_t &colorInfo)
{
    // One shared colour for every theme and state. All other palette names return below with their
    // colours unchanged.
    static const QColor brandingBlue(QStringLiteral("#005bbb"));
    if (colorName != QLatin1String("brandingPurple")) {
        return;
    }
    // Both loops go by reference; with copies the palette would keep its old colours.
    for (auto &theme : colorInfo) {
        for (QColor &color : theme) {
            color = brandingBlue;
        }
    }
}

// The default comes first, then the pages in table order. These exact strings are what
// applyInstrumentPreset compares against.
QStringList BrakkaModCorePlugin::instrumentPresetNames(FactValueGrid *grid)
{
    Q_UNUSED(grid)
    QStringList names{OBKCorePlugin::tr("Default")};
    for (const InstrumentPage &page : instrumentPages()) {
        names.append(QString::fromUtf8(page.name));
    }
    return names;
}

// Expects a grid without columns: it appends new ones but fills from column 0. Each false return
// comes before the first change, so a refused preset leaves the grid as it was.
bool BrakkaModCorePlugin::applyInstrumentPreset(FactValueGrid *grid, const QString &name)
{
    if (!grid) {
        return false;
    }
    const QList<InstrumentPage> &pages = instrumentPages();
    const auto page = std::find_if(pages.cbegin(), pages.cend(),
                                   [&name](const InstrumentPage &p) { return QString::fromUtf8(p.name) == name; });
    if (page == pages.cend()) {
        // Translated in the base class's context, as in instrumentPresetNames, so that both give
        // the same text in any one language.
        if (name == OBKCorePlugin::tr("Default")) {
            createDefaultInstrumentLayout(grid);
            return true;
        }
        return false;
    }
    if (page->columns.isEmpty() || page->columns.first().isEmpty()) {
        return false;
    }

    // A vehicle tied to the grid's card wins over the current one, so the battery id belongs to
    // the vehicle being shown.
    const QString batteryGroup = batteryGroupName(grid->specificVehicleForCard() ? grid->specificVehicleForCard()
                                                                                 : grid->currentVehicle());
    // Columns come before rows. The page "Коптер" has nine columns of two cells, so nine columns
    // are appended and then rows until the grid has two.
    for (qsizetype column = 0; column < page->columns.size(); ++column) {
        grid->appendColumn();
    }
    while (grid->rowCount() < page->columns.first().size()) {
        grid->appendRow();
    }

    for (qsizetype column = 0; column < page->columns.size(); ++column) {
        auto *gridColumn = grid->columns()->value<QmlObjectListModel *>(column);
        const QList<InstrumentPageCell> &cells = page->columns.at(column);
        for (qsizetype row = 0; row < cells.size(); ++row) {
            auto *value = gridColumn ? gridColumn->value<InstrumentValueData *>(row) : nullptr;
            if (!value) {
                continue;
            }
            const InstrumentPageCell &cell = cells.at(row);
            // Compares the characters, as equal literals needn't share an address.
            const QString group = (qstrcmp(cell.factGroupName, batteryPlaceholder) == 0)
                                      ? batteryGroup
                                      : QString::fromLatin1(cell.factGroupName);
            // Group and fact name must both be set before _bindFact, which looks the fact up by
            // them and returns the short description used when the cell has no text.
            value->setFactGroupName(group);
            value->setFactName(QString::fromLatin1(cell.factName));
            const QString shortDescription = value->_bindFact();
            value->setIcon(QString::fromUtf8(cell.icon));
            const QString text = QString::fromUtf8(cell.text);
            value->setText(text.isEmpty() ? shortDescription : text);
            value->setShowUnits(cell.showUnits);
        }
    }
    qCDebug(BrakkaModCorePluginLog) << "preset" << name << "with" << batteryGroup;
    return true;
}
