#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <functional>

class ComplexMissionItem;
class PlanCreator;
class PlanMasterController;
class QJsonObject;
class Vehicle;

// What plans ask of the application: the plug-in's say before and after a plan file is written
// or read, the pattern kinds it offers and makes, and its plan templates. Installed by the core
// plug-in at start-up; without it a plan has no patterns and no templates.
namespace PlanHooks {

using JsonHook = std::function<void(PlanMasterController *, QJsonObject &)>;

struct Hooks
{
    JsonHook beforePlanSave;
    JsonHook afterPlanSave;
    JsonHook beforeMissionSave;
    JsonHook afterMissionSave;
    JsonHook beforePlanLoad;
    JsonHook afterPlanLoad;
    // Maps of "canonicalName" and "translatedName".
    std::function<QVariantList(Vehicle *)> complexMissionItemNames;
    // Null for a name it does not know; the caller takes the item over.
    std::function<ComplexMissionItem *(const QString &itemName, PlanMasterController *, bool flyView,
                                       const QString &kmlOrShpFile)>
        createComplexMissionItem;
    // New templates, children of the controller.
    std::function<QList<PlanCreator *>(PlanMasterController *)> planCreators;
    // Presets the patterns offer that the operator may not delete.
    std::function<QStringList()> surveyBuiltInPresetNames;
};

void setHooks(Hooks hooks);
const Hooks &hooks();
// Runs `hook` on `json` when it is installed.
void run(const JsonHook &hook, PlanMasterController *controller, QJsonObject &json);

} // namespace PlanHooks
