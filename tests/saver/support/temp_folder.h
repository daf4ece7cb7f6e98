// A fresh temporary folder for one test, removed with everything in it when
// the object goes away.
#pragma once

#include <string>

class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    // The folder's path, without a final "/".
    const std::string& Path() const { return m_path; }
    // Path() + "/" + name.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    // Writes a file below the folder (its parent folders must exist).
    void WriteFile(const std::string& name, const std::string& bytes) const;
    // Names of the entries directly in a folder below this one, sorted.
    std::string ListFolder(const std::string& relative = "") const;

private:
    std::string m_path;
};

// Sets an environment variable for the life of the object.
class CScopedEnvironment {
public:
    CScopedEnvironment(const char* name, const std::string& value);
    ~CScopedEnvironment();
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
    std::string m_name;
    bool m_had = false;
    std::string m_old;
};
