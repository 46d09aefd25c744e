// Points XDG_DATA_HOME at a folder for the lifetime of the object and
// restarts the registry store on both ends, so it reads that folder.
#pragma once

#include "platform/registry/registry.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

class XdgDataHome {
public:
    explicit XdgDataHome(const std::string& folder)
    {
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            m_old = old;
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
        RegistryRestart();
    }
    ~XdgDataHome()
    {
        if (m_old)
            ::setenv("XDG_DATA_HOME", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        RegistryRestart();
    }
    XdgDataHome(const XdgDataHome&) = delete;
    XdgDataHome& operator=(const XdgDataHome&) = delete;

private:
    std::optional<std::string> m_old;
};

}  // namespace testsupport
