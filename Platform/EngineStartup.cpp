#include "EngineStartup.hpp"

#include "FileWatcher.hpp"
#include "MaterialImpl.hpp"
#include "Mesh.hpp"
#include "ModelImpl.hpp"
#include "TextureImpl.hpp"

void EngineStartup::ConnectEngineUnits()
{
    FileWatcher::Instance().SetReloaders(&ModelImpl::Reload, &TextureImpl::Reload);
    Mesh::SetDefaultMaterial(&MaterialImpl::Default());
}

namespace
{
// Only the material's address is taken here, so it need not be built yet.
struct AtLibraryLoad
{
    AtLibraryLoad() { EngineStartup::ConnectEngineUnits(); }
} const atLibraryLoad;
}
