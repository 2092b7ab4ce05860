/*
 * Reaches the output-function facts by walking three nested list models, and tells QML when notes
 * or visibility may have changed. Both fact queries go through the same visitor, so they agree on
 * which cells count.
 */
#include "ActuatorOutput.h"

#include "ActuatorOutputChannel.h"
#include "ActuatorOutputChannelConfig.h"
#include "ActuatorOutputChannelConfigInstance.h"
#include "ActuatorOutputConfigParameter.h"
#include "ActuatorOutputSubgroup.h"
#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"

namespace ActuatorOutputs {

ActuatorOutput::ActuatorOutput(QObject *parent, const QString &label, const Condition &groupsVisibleCondition)
    : QObject(parent)
    , _label(label)
    , _groupsVisibleCondition(groupsVisibleCondition)
    , _subgroups(new QmlObjectListModel(this))
    , _configParams(new QmlObjectListModel(this))
{
    // A condition may have no parameter, and then there is nothing to watch. Otherwise each change
    // of the raw value makes QML read groupsVisible again, even if the result stays the same.
    if (Fact *fact = _groupsVisibleCondition.parameter()) {
        (void)connect(fact, &Fact::rawValueChanged, this, &ActuatorOutput::groupsVisibleChanged);
    }
}

void ActuatorOutput::setEnableParam(ConfigParameter *parameter)
{
    delete _enableParam;
    _enableParam = parameter;
}

void ActuatorOutput::clearNotes()
{
    _notes.clear();
    emit notesChanged();
}

void ActuatorOutput::addNote(const QString &note)
{
    // Each note emits its own signal, so adding three notes after a clear notifies QML four times.
    _notes.append(note);
    emit notesChanged();
}

void ActuatorOutput::visitOutputFunctionFacts(const FunctionFactVisitor &visitor) const
{
    for (int s = 0; s < _subgroups->count(); ++s) {
        auto *subgroup = _subgroups->value<ActuatorOutputSubgroup *>(s);
        QmlObjectListModel *channels = subgroup->channels();
        for (int c = 0; c < channels->count(); ++c) {
            QmlObjectListModel *cells = channels->value<ActuatorOutputChannel *>(c)->configInstances();
            for (int i = 0; i < cells->count(); ++i) {
                auto *cell = cells->value<ChannelConfigInstance *>(i);
                // A cell exists even where the vehicle lacks the parameter, and its fact is then
                // null. Checking this first means visitors can use the fact without a test of
                // their own.
                if (cell->fact() && cell->channelConfig()->function() == ChannelFunction::OutputFunction) {
                    visitor(subgroup, cell, cell->fact());
                }
            }
        }
    }
}

bool ActuatorOutput::hasExistingOutputFunctionParams() const
{
    bool found = false;
    // The visitor has no way to stop early, so the walk runs to the end even after the first hit.
    visitOutputFunctionFacts([&found](ActuatorOutputSubgroup *, ChannelConfigInstance *, Fact *) { found = true; });
    return found;
}

void ActuatorOutput::getAllChannelFunctions(QList<Fact *> &facts) const
{
    visitOutputFunctionFacts([&facts](ActuatorOutputSubgroup *, ChannelConfigInstance *, Fact *fact) { facts.append(fact); });
}

} // namespace ActuatorOutputs
