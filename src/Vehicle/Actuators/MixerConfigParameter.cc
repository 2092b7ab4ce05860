/*
 * Stores the fact, label and advanced flag that describe one setting.
 */
#include "MixerConfigParameter.h"

#include "FactSystem/Fact.h"

namespace Mixer {

ConfigParameter::ConfigParameter(QObject *parent, Fact *fact, const QString &label, bool advanced)
    : QObject(parent)
    , _fact(fact)
    , _label(label)
    , _advanced(advanced)
{
}

} // namespace Mixer
