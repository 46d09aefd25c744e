// Names and ids shared by the media code and the game: the game's two
// archives and its text file, the archives' password, and the texture ids of
// the particle pictures (set by the game when it loads them, read by the
// particle effects).
#pragma once

#include "platform/win32/base.h"

extern const char* g_szDataArchive;      // "data.tex": the game's textures
extern const char* g_szVersionArchive;   // "version.tex": front-end pictures and the text file
extern const char* g_szTextFile;         // "e.txt", inside "version.tex"
// The password of both archives, from the settings (never log it).
extern const char* g_szArchivePassword;

extern DWORD g_texParticle;              // "bonus/particule.dds"
extern DWORD g_texParticleAlpha;         // "bonus/particule_alpha.tga"
extern DWORD g_texStar;                  // "bonus/etoile2.tga"
