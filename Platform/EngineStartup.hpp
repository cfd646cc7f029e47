#ifndef TROVANE_ENGINESTARTUP_HPP
#define TROVANE_ENGINESTARTUP_HPP

// The application's start-up, done when the engine library is loaded:
// connects the file watcher to the model and texture reloads and gives
// meshes the default material.
namespace EngineStartup
{
void ConnectEngineUnits();
}

#endif
