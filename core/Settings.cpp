/*
 * Reads two settings from the environment once each, at first call, falling back to a built-in
 * value when a variable is unset or empty.
 */
#include "core/Settings.h"

#include <cstdlib>

namespace {
std::string FromEnvironment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return (value && *value) ? std::string(value) : std::string(fallback);
}
}

const char* ArchivePassword()
{
    static const std::string password = FromEnvironment("TORVIK_ARCHIVE_PASSWORD", "mbt..r");
    return password.c_str();
}

const std::string& MapsDir()
{
    static const std::string dir = FromEnvironment("TORVIK_MAPS_DIR", "H:\\quake\\tmpquark\\maps\\");
    return dir;
}
