// Game paths use '\' and were written for a case-insensitive file system.
// Every file the game opens goes through these helpers: '\' becomes '/', and
// when a path component does not exist as spelled, the first entry of its
// folder that matches it case-insensitively is used instead.
#pragma once

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

// The host path for a game path. Components that match nothing are kept as
// spelled (so a file about to be created gets the caller's name).
std::string ResolveGamePath(std::string_view gamePath);

// fopen / fstream open on the resolved path.
std::FILE* OpenGameFile(std::string_view gamePath, const char* mode);
bool OpenGameStream(std::ifstream& stream, std::string_view gamePath,
                    std::ios::openmode mode = std::ios::in);
bool OpenGameStream(std::ofstream& stream, std::string_view gamePath,
                    std::ios::openmode mode = std::ios::out | std::ios::trunc);

// The whole file into `bytes`. False, with the reason in *reason (when
// given), when it cannot be opened or read, is not a regular file (a
// folder, a pipe, a device: refused unread, never waited on) or holds more
// than maxBytes.
bool ReadGameFile(std::string_view gamePath, std::size_t maxBytes, std::vector<unsigned char>& bytes,
                  std::string* reason = nullptr);
