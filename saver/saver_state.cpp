// The saver's process-wide objects.
#include "saver/saver_state.h"

#include "saver/saver_settings.h"
#include "saver/system_source.h"

// Holds the saver's shared state; creation fills only null pointers, so a repeated call keeps the
// existing objects, and release nulls them so creation can follow again.
CSaverDocument* g_Document = nullptr;
std::string StatusText;
std::int32_t SystemIndex = 1;
std::int32_t FramesShown = 0;
std::string CacheFolderPath;

void CreateGlobals()
{
    if (!g_Document) g_Document = new CSaverDocument;
    if (!g_Settings) g_Settings = new CSaverSettings;
}

void ReleaseGlobals()
{
    // Goes first because a pending download, once taken up, is read into g_Document.
    AbandonArchiveDownload(std::chrono::milliseconds(500));
    delete g_Document;
    g_Document = nullptr;
    delete g_Settings;
    g_Settings = nullptr;
    // Empty makes the next GetCacheFolder call work the folder out again.
    CacheFolderPath = "";
    StatusText = "";
}
