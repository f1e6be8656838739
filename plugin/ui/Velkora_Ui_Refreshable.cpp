/*
 * Binds the shared references from the refresher before registering, so the base members are ready
 * once the refresher holds the pointer; destruction withdraws it.
 */
#include "Velkora_Ui_Refreshable.h"

#include "Velkora_Ui_Refresher.h"

namespace velkora
{
Velkora_Ui_Refreshable::Velkora_Ui_Refreshable(Velkora_Ui_Refresher& owner)
    : refresher(owner)
    , look_and_feel(owner.look_and_feel)
    , midi_learn_router(owner.midi_learn_router)
    , synth_data(owner.synth_data)
    , voice(owner.voice)
{
    refresher.add(this);
}

Velkora_Ui_Refreshable::~Velkora_Ui_Refreshable()
{
    refresher.remove(this);
}
}  // namespace velkora
