// The idle watcher's loop (GLib's main loop): the idle source, the
// inhibitors, the saver it runs.
#include "platform/idle/idle_watch.h"

#include "platform/idle/idle_rule.h"
#include "platform/idle/idle_sources.h"
#include "platform/idle/screensaver_service.h"

#include <gio/gio.h>
#include <glib-unix.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the watcher as a cycle around Evaluate: it reads the source and the inhibitors, lets
// DecideIdle choose, and then starts the saver, arms the one timer or waits for an event. The
// timer, the source's callback, the service's callbacks and the saver's end lead back to it
// through the main loop. m_timer, m_soon and m_saver are zero when there is no such timer, queued
// evaluation or child. Run must set up the loop and the source before the first Evaluate, which
// uses both without a check.
constexpr const char* AlreadyRunning = "zelmora: an idle watch already runs in this session; this one ends\n";

// The program that runs now: after an upgrade replaced its file, the new one.
std::string ProgramPath()
{
    char path[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "zelmora";
    std::string program(path, static_cast<std::size_t>(length));
    // Linux adds this to the link's target once the file is unlinked: "/usr/bin/zelmora (deleted)"
    // becomes "/usr/bin/zelmora" again, where the new file lies.
    const std::string deleted = " (deleted)";
    if (program.size() > deleted.size() && program.compare(program.size() - deleted.size(), deleted.size(), deleted) == 0)
        program.resize(program.size() - deleted.size());
    return program;
}

class CIdleWatch {
public:
    // Keeps a reference to the command line, which must outlive the watcher. The seconds are
    // widened before the multiplication, so it is not done in int.
    explicit CIdleWatch(const SCommandLine& commandLine)
        : m_commandLine(commandLine), m_thresholdMs(static_cast<long long>(commandLine.IdleSeconds) * 1000),
          m_service([this] { OnFloor(); }, [this] { OnFloor(); })
    {
    }
    ~CIdleWatch();
    int Run();

private:
    void Evaluate();
    void Schedule(long long ms);
    void OnFloor();
    bool StartSaver();
    std::vector<std::string> SaverArguments() const;
    static gboolean OnTimer(gpointer data);
    static gboolean OnEvaluateSoon(gpointer data);
    static void OnSaverEnded(GPid pid, gint status, gpointer data);
    static gboolean OnEndingSignal(gpointer data);

    const SCommandLine& m_commandLine;
    long long m_thresholdMs;
    GMainLoop* m_loop = nullptr;
    GDBusConnection* m_bus = nullptr;
    std::unique_ptr<CIdleSource> m_source;
    CScreenSaverService m_service;
    gint64 m_floor = 0;  // monotonic microseconds
    guint m_timer = 0;
    guint m_soon = 0;
    GPid m_saver = 0;
    int m_status = 0;
};

// The source goes while the loop still exists, since its destructor may remove a watch from it.
// m_service is destroyed after this body and holds its own reference to the bus.
CIdleWatch::~CIdleWatch()
{
    if (m_timer) g_source_remove(m_timer);
    if (m_soon) g_source_remove(m_soon);
    m_source.reset();
    if (m_bus) g_object_unref(m_bus);
    if (m_loop) g_main_loop_unref(m_loop);
}

// The floor of the idle time moves to now (see idle_rule.h).
void CIdleWatch::OnFloor()
{
    m_floor = g_get_monotonic_time();
    // Evaluating later, from the loop, lets the D-Bus handler that called this answer first, as
    // Evaluate may block on calls of its own. m_soon folds several requests into one.
    if (!m_soon) m_soon = g_idle_add(OnEvaluateSoon, this);
}

gboolean CIdleWatch::OnEvaluateSoon(gpointer data)
{
    auto* self = static_cast<CIdleWatch*>(data);
    // Cleared before Evaluate, so that a change during it can queue another evaluation.
    self->m_soon = 0;
    self->Evaluate();
    return G_SOURCE_REMOVE;
}

gboolean CIdleWatch::OnTimer(gpointer data)
{
    auto* self = static_cast<CIdleWatch*>(data);
    // This timer is already firing; with the id cleared, Schedule arms a new one without removing
    // it.
    self->m_timer = 0;
    self->Evaluate();
    return G_SOURCE_REMOVE;
}

// Replaces a pending timer, so at most one is armed. The cap of a day keeps the value within
// guint; after a longer wait is cut short, Evaluate simply schedules the rest. A wait of 300000 ms
// becomes 300020.
void CIdleWatch::Schedule(long long ms)
{
    if (m_timer) g_source_remove(m_timer);
    // A little late rather than early: the source's count must have got there.
    m_timer = g_timeout_add(static_cast<guint>(std::min<long long>(ms, 24LL * 3600 * 1000) + 20), OnTimer, this);
}

void CIdleWatch::Evaluate()
{
    if (!m_source->Alive()) {
        std::fprintf(stderr, "zelmora: %s is gone; the idle watch ends\n", m_source->Name());
        m_status = 1;
        g_main_loop_quit(m_loop);
        return;
    }
    SIdleState state;
    state.SaverRunning = m_saver != 0;
    // DecideIdle looks at SaverRunning first, so the other fields can keep their defaults and the
    // blocking queries are spared.
    if (!state.SaverRunning) {
        state.Inhibited = m_service.Inhibited();
        state.SessionIdleMs = m_source->IdleMs();
        state.SinceFloorMs = (g_get_monotonic_time() - m_floor) / 1000;
    }
    const SIdleDecision decision = DecideIdle(state, m_thresholdMs);
    if (decision.StartSaver && !StartSaver()) {
        // The saver could not start: try again after a threshold.
        m_floor = g_get_monotonic_time();
        Schedule(m_thresholdMs);
        return;
    }
    if (decision.CheckAgainInMs) Schedule(*decision.CheckAgainInMs);
    else if (m_timer) {
        // Reached also after a successful start: OnSaverEnded, not a timer, brings the next
        // evaluation.
        g_source_remove(m_timer);
        m_timer = 0;
    }
}

// The first entry is the file to run and the second its argv[0], as G_SPAWN_FILE_AND_ARGV_ZERO in
// StartSaver expects. Just the options that were given are passed on: 3 frames and -fps give "/s
// --frames 3 -fps" after those two.
std::vector<std::string> CIdleWatch::SaverArguments() const
{
    std::vector<std::string> arguments = {ProgramPath(), "zelmora", "/s"};
    const SSettingsOverrides& o = m_commandLine.Overrides;
    if (o.Folder) arguments.insert(arguments.end(), {"--folder", *o.Folder});
    if (o.ArchiveServer) arguments.insert(arguments.end(), {"--archive", *o.ArchiveServer});
    if (o.FramesPerSystem) arguments.insert(arguments.end(), {"--frames", std::to_string(*o.FramesPerSystem)});
    if (!m_commandLine.Display.empty()) arguments.insert(arguments.end(), {"-display", m_commandLine.Display});
    if (m_commandLine.ShowFps) arguments.push_back("-fps");
    return arguments;
}

bool CIdleWatch::StartSaver()
{
    std::vector<std::string> arguments = SaverArguments();
    std::vector<char*> argv;
    // argv points into the strings of `arguments`, which must stay unchanged until the spawn
    // returns.
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would leave no child for the watch below to wait for.
    if (!g_spawn_async(nullptr, argv.data(), nullptr,
                       static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_FILE_AND_ARGV_ZERO), nullptr,
                       nullptr, &m_saver, &error)) {
        std::fprintf(stderr, "zelmora: cannot start the saver: %s\n", error->message);
        g_error_free(error);
        m_saver = 0;
        return false;
    }
    g_child_watch_add(m_saver, OnSaverEnded, this);
    m_service.SetSaverActive(true);
    return true;
}

void CIdleWatch::OnSaverEnded(GPid pid, gint, gpointer data)
{
    auto* self = static_cast<CIdleWatch*>(data);
    g_spawn_close_pid(pid);
    // Must be zero before the evaluation that OnFloor queues, or DecideIdle would take the saver
    // as still running.
    self->m_saver = 0;
    self->m_service.SetSaverActive(false);
    // It may have ended without input (SIGTERM, a fault): a whole idle time
    // again before the next.
    self->OnFloor();
}

// GLib calls this from the main loop, not in signal context, so it may use the loop and members
// freely. Run waits for the saver after the loop.
gboolean CIdleWatch::OnEndingSignal(gpointer data)
{
    auto* self = static_cast<CIdleWatch*>(data);
    if (self->m_saver) kill(self->m_saver, SIGTERM);
    g_main_loop_quit(self->m_loop);
    return G_SOURCE_CONTINUE;
}

int CIdleWatch::Run()
{
    // The saver does not inherit this name, because exec sets the process name anew.
    prctl(PR_SET_NAME, IdleWatchProcessName);
    m_loop = g_main_loop_new(nullptr, FALSE);
    GError* error = nullptr;
    m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!m_bus) {
        std::fprintf(stderr, "zelmora: no session bus (%s): no program can inhibit the saver\n", error->message);
        g_error_free(error);
    } else if (!TakeBusName(m_bus, IdleWatchBusName)) {
        std::fputs(AlreadyRunning, stderr);
        return 0;
    }

    std::string why;
    // Unlike the service's callbacks, this one leaves the floor alone: a crossing asks for an
    // evaluation and must not restart the count.
    m_source = OpenIdleSource(m_bus, m_commandLine.Display, m_thresholdMs, [this] {
        if (!m_soon) m_soon = g_idle_add(OnEvaluateSoon, this);
    }, why);
    if (!m_source) {
        // Each source ends its reason with "; "; the last one is cut off.
        if (why.size() >= 2) why.resize(why.size() - 2);
        std::fprintf(stderr, "zelmora: cannot learn when this session is idle: %s\n", why.c_str());
        return 1;
    }
    if (!m_bus && !m_source->ClaimSession()) {
        std::fputs(AlreadyRunning, stderr);
        return 0;
    }
    m_service.Start(m_bus);
    if (m_commandLine.ShowFps)
        std::fprintf(stderr, "zelmora: watching for %d s of idle time through %s%s\n", m_commandLine.IdleSeconds,
                     m_source->Name(), m_service.Serving() ? ", serving org.freedesktop.ScreenSaver" : "");

    // A terminal that closes does not end it.
    std::signal(SIGHUP, SIG_IGN);
    for (int signal : {SIGTERM, SIGINT}) g_unix_signal_add(signal, OnEndingSignal, this);
    // A watcher started in a session that is already idle still waits a whole threshold.
    m_floor = g_get_monotonic_time();
    Evaluate();
    g_main_loop_run(m_loop);
    // With the loop ended OnSaverEnded can no longer run, so the child is reaped here, which holds
    // the watcher until the saver has ended.
    if (m_saver) {
        int status = 0;
        waitpid(m_saver, &status, 0);
    }
    return m_status;
}

}  // namespace

int RunIdleWatch(const SCommandLine& commandLine)
{
    CIdleWatch watch(commandLine);
    return watch.Run();
}
