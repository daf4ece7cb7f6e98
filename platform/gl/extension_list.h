// Whether a blank-separated extension list (EGL's, GLX's, WGL's) names an
// extension: the whole name, not the start of a longer one.
#pragma once

#include <cstring>

inline bool ExtensionListHas(const char* list, const char* name)
{
    if (list == nullptr) return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == '\0' || p[length] == ' ';
        if (startsWord && endsWord) return true;
    }
    return false;
}
