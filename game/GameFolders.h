// The folder, under the common documents folder, that holds the player's
// files ("configmode.cfg", "data.sav" and the extracted "e.txt").
#pragma once

inline constexpr char kUserDataFolder[] = "Torvik";
