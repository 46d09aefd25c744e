// Remembers an environment variable and, when it goes (or on Restore), puts
// the old value back (or removes the variable when it was not set).
#pragma once

#include <cstdlib>
#include <string>

class SavedEnvironmentVariable {
public:
    explicit SavedEnvironmentVariable(const char* name) : m_name(name)
    {
        const char* value = std::getenv(name);
        m_wasSet = value != nullptr;
        if (value)
            m_value = value;
    }
    ~SavedEnvironmentVariable() { Restore(); }
    SavedEnvironmentVariable(const SavedEnvironmentVariable&) = delete;
    SavedEnvironmentVariable& operator=(const SavedEnvironmentVariable&) = delete;

    void Restore() const
    {
        if (m_wasSet)
            ::setenv(m_name.c_str(), m_value.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::string m_value;
    bool m_wasSet = false;
};
