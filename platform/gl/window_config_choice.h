// The rule both window bindings (GLX and EGL) use to pick a configuration
// for an X11 visual from the ones that meet their attribute list.
#pragma once

// Index of the configuration to use among `count`, or -1: the one whose
// visual is visualId; with visualId 0, the first with a visual and no alpha
// (a window of ours then gets an ordinary depth-24 visual), else the first
// with a visual. visualOf(i) and alphaOf(i) read configuration i.
template <typename VisualOf, typename AlphaOf>
int ChooseWindowConfig(int count, unsigned long visualId, VisualOf visualOf, AlphaOf alphaOf)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            const unsigned long visual = visualOf(i);
            const bool match = visualId != 0 ? visual == visualId : visual != 0 && (pass == 1 || alphaOf(i) == 0);
            if (match) return i;
        }
    }
    return -1;
}
