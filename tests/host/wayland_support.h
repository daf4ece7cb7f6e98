// Test support for the Wayland host: a private Weston compositor (headless,
// with the pixman renderer, or nested in another Weston to get several
// outputs or a scale) in a runtime folder of its own, and its screenshots.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/host/x11_support.h"

// An RGB picture (alpha dropped: the headless output keeps the clients'
// alpha, which no screen shows).
struct SPicture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb;  // 3 bytes a pixel, rows top to bottom

    // Pixels of the rectangle whose brightest channel exceeds `level`.
    int CountLit(int x, int y, int width, int height, int level = 40) const;
    // Runs of lit pixels along the rows of the rectangle (brightest channel
    // over 120), and how many of them start at an odd column or have an odd
    // length: a picture blown up twice from half its pixels has none such.
    void CountRuns(int x, int y, int width, int height, int& runs, int& uneven) const;
    // Pixels of the rectangle neither dark (40 or under) nor bright (150 or
    // over): the soft edges of a picture blown up with filtering.
    int CountHalfLit(int x, int y, int width, int height) const;
    // Rows from the first to the last that have a lit pixel (over 40) in the
    // rectangle; 0 when none has.
    int LitRowsSpan(int x, int y, int width, int height) const;
    bool Save(const std::string& path) const;
};

// Reads a PNG file into the picture; false when it cannot.
bool ReadPicture(const std::string& path, SPicture& picture);

// The system the desktop tests show: a lit sun in the middle and no stars,
// so that what is lit elsewhere is the status text (bottom left) or
// something that is not the saver.
inline const char* const SunSystem =
    "Environment Settings\r\nStarsNumber\t0\r\n\r\n"
    "Planet\r\nName\t\"Sun\"\r\nRadius\t3\r\nMass\t10\r\nLightSource\t1\r\nPosition\t0,0,0\r\n";

// Whether the rectangle (x, y, w, h) of the picture shows the saver on
// SunSystem: a black sky over most of it (a desktop is lit all over), the
// sun lit in the middle, the status text lit in the bottom-left corner.
bool ShowsSaver(const SPicture& p, int x, int y, int w, int h);

// Runs a program (in `folder` unless it is empty) with the environment (an
// empty value unsets a variable) and what it writes to standard output
// (dropped when `output` is null); its exit status, or -1 when it did not
// end within the time (it is killed then).
int RunCommand(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
               double seconds, std::string* output = nullptr, const std::string& folder = "");

class CWeston {
public:
    // A headless Weston (with XWayland when asked) in a new private
    // XDG_RUNTIME_DIR; throws when it does not come up.
    CWeston(int width, int height, bool xwayland);
    // A Weston nested in `parent` (its outputs are windows there) with
    // `outputs` outputs of width x height units at `scale`; shares the
    // parent's runtime folder.
    CWeston(const CWeston& parent, int width, int height, int outputs, int scale);
    // A Weston on the X server `xDisplay` (its X11 back end: one output, a
    // window there, with a seat that xdotool drives), without panel or
    // lock, whose output sleeps after `idleSeconds` without input (0: never);
    // input wakes it.
    CWeston(const std::string& xDisplay, int width, int height, int idleSeconds);
    ~CWeston();
    CWeston(const CWeston&) = delete;
    CWeston& operator=(const CWeston&) = delete;

    const std::string& RuntimeDir() const { return m_runtimeDir; }
    const std::string& Socket() const { return m_socket; }
    const std::string& XDisplay() const { return m_xDisplay; }  // ":N" with XWayland
    std::string Log() { return m_process->ErrorOutput(); }

    // The environment of a client of this compositor (plus `more`).
    std::map<std::string, std::string> ClientEnvironment(std::map<std::string, std::string> more = {}) const;

    // A screenshot of every output through weston-screenshooter; false when
    // none could be had within the time.
    bool Screenshot(SPicture& picture, double seconds = 20);

private:
    void WaitUntilUp(bool xwayland);
    std::string m_runtimeDir;
    bool m_ownsRuntimeDir = false;
    std::string m_socket;
    std::string m_xDisplay;
    std::unique_ptr<CProcess> m_process;
};
