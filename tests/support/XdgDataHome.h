// Points XDG_DATA_HOME at a folder for the lifetime of the object and
// restarts the registry store on both ends, so it reads that folder.
#pragma once

#include "platform/registry/registry.h"
#include "support/SavedEnvironmentVariable.h"

#include <cstdlib>
#include <string>

namespace testsupport {

class XdgDataHome {
public:
    explicit XdgDataHome(const std::string& folder)
    {
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
        RegistryRestart();
    }
    ~XdgDataHome()
    {
        m_saved.Restore();
        RegistryRestart();
    }
    XdgDataHome(const XdgDataHome&) = delete;
    XdgDataHome& operator=(const XdgDataHome&) = delete;

private:
    SavedEnvironmentVariable m_saved{"XDG_DATA_HOME"};
};

}  // namespace testsupport
