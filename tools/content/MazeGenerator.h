// The maze generator: the text mazes of the levels after the hand-made first
// ones, from a fixed seed per level. Its output is kept in
// tools/content/levels/ (torvik-content --write-mazes), so every maze can be
// read and changed by hand; a test checks that the kept files are still what
// the generator makes.
//
// Each level brings in at most one new thing (a monster kind, a trap, a
// vehicle, the teleporters), in the order of the schedule below; after the
// schedule the mazes grow, and so do the monster counts and the trap density.
// Every fifth level is a bonus level: an open garden without monsters.
#pragma once

#include <string>

namespace content {

constexpr int kFirstGeneratedLevel = 9;

// What the level brings in first, as a maze character ("0".."7" monster
// kinds, "O" "T" "D" "G" "C" "L" "R" traps, "B0" "B1" "B2" sliding blocks of
// variant 0..2, "f" "c" "k" "u" vehicles, "@" teleporters, "!" danger floor,
// "e" stars and monsters, "bonus"), or "" when it brings nothing new.
std::string IntroducedAt(int level);

// The maze text of a generated level (kFirstGeneratedLevel..60).
std::string GenerateMaze(int level);

// Writes the generated mazes first..last into folder; false with a message.
bool WriteGeneratedMazes(const std::string& folder, int first, int last, std::string& error);

} // namespace content
