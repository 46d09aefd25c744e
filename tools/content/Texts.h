// "e.txt": every text the game shows, in English, in the sections and with
// the limits the game's reader has. Texts that the game draws in pieces of
// 23 characters (the tutorial window) are laid out here so that every piece
// ends between words.
#pragma once

#include <string>

namespace content {

// The file's bytes (Windows-1252, here plain ASCII, "\n" line ends). Throws
// when a text breaks a limit of its section.
std::string MakeGameText(const std::string& recipe);

constexpr int kWindowPiece = 23; // characters per line of the tutorial window

} // namespace content
