#include "gui/framework/EditorContext.h"

#include "engine/model/Multi.h"

namespace SamplerGUI
{

SamplerEngine::Part* EditorContext::getCurrentPartObject()
{
    return getMulti().getPart (getCurrentPart());
}

} // namespace SamplerGUI
