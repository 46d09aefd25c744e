/*
 * Defines the shared archive and text-file names, the archive password taken from the settings,
 * and the particle texture ids, which start at 0.
 */
#include "media/MediaGlobals.h"

#include "core/Settings.h"

const char* g_szDataArchive = "data.tex";
const char* g_szVersionArchive = "version.tex";
const char* g_szTextFile = "e.txt";
const char* g_szArchivePassword = ArchivePassword();

DWORD g_texParticle = 0;
DWORD g_texParticleAlpha = 0;
DWORD g_texStar = 0;
