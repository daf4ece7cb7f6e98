// Temporary folders and environment variables for tests.
#include "tests/saver/support/temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

// Gives a test a folder of its own and, with the second class, environment variables that point
// into it. Both undo their work in the destructor, so a variable declared after its folder is
// restored before the folder goes.
CTempFolder::CTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zelmora-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

CTempFolder::~CTempFolder()
{
    std::error_code ignored;
    // The error_code overload reports failure without throwing, as an exception leaving a
    // destructor ends the program.
    std::filesystem::remove_all(m_path, ignored);
}

void CTempFolder::WriteFile(const std::string& name, const std::string& bytes) const
{
    std::ofstream out(*this / name, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + name);
}

std::string CTempFolder::ListFolder(const std::string& relative) const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(relative.empty() ? m_path : *this / relative))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order.
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

CScopedEnvironment::CScopedEnvironment(const char* name, const std::string& value) : m_name(name)
{
    // The old value is copied before setenv can invalidate getenv's pointer. m_had tells an empty
    // variable from an unset one.
    if (const char* old = std::getenv(name)) {
        m_had = true;
        m_old = old;
    }
    setenv(name, value.c_str(), 1);
}

CScopedEnvironment::~CScopedEnvironment()
{
    if (m_had) setenv(m_name.c_str(), m_old.c_str(), 1);
    else unsetenv(m_name.c_str());
}
