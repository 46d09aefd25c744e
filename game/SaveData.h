// SaveData: the player's record, stored as "data.sav" exactly as it lies in
// memory (196 bytes, little-endian, no header) in the application folder.
//
// - Read takes the application folder's file, else the one in the working
//   directory. A file counts only when it holds a whole record whose identity
//   is ours; when neither does, the record keeps its contents except the
//   defaults (volumes 75, tutorial on) and Read answers false.
// - A record read is made sound: volumes held to 0..100, the tutorial flag 0
//   or 1, and key bindings that are not six different keys the key page can
//   bind replaced by the six default keys.
// - In memory highestLevel is the plain level; the file holds it XOR-ed with
//   the level key. Write stamps our identity into the record, caps the level
//   at 59, and replaces the file through a temporary file, so a failed write
//   leaves the previous record in place. A file in the way that is not a
//   whole record of ours is first kept beside it as "data.sav.unreadable"
//   (then ".unreadable.1", ".2"... never over an earlier one), said once on
//   standard error; when it cannot be kept, nothing is written over it.
//   A record that cannot be saved is said once per run on standard error.
// - names[i] is 10 bytes and need not end with a NUL: read them through
//   GetHighScoreName.
#pragma once

#include <cstddef>
#include <cstdint>

// Identifies a record as the game's own (stored scrambled, at most 31 characters).
extern const char g_szSaveIdentity[];

constexpr std::uint8_t kSaveIdentityKey = 0x5B;
constexpr std::uint8_t kSaveLevelKey = 0xA6;

constexpr int kHighScoreCount = 10;
constexpr int kHighScoreNameSize = 10;
constexpr int kKeyBindingCount = 6;   // up, down, left, right, jump, shoot
constexpr int kSaveIdentitySize = 32;
constexpr int kLevelCount = 60;

struct SaveData {
    std::int32_t musicVolume;          // 0..100 (users clamp)
    std::int32_t soundVolume;          // 0..100 (users clamp)
    char names[kHighScoreCount][kHighScoreNameSize]; // rank 0 first
    std::int32_t scores[kHighScoreCount];            // rank 0 = best
    std::uint8_t tutorial;             // 1: tutorial pages and hints on
    char identity[kSaveIdentitySize];  // scrambled identity text
    std::uint8_t highestLevel;         // 0..59 in memory
    std::uint8_t padding0[2];          // written as they are
    std::uint32_t reserved;            // unused; written back unchanged
    std::uint8_t keyBindings[kKeyBindingCount];      // DirectInput key codes
    std::uint8_t padding1[2];          // written as they are

    bool Read(const char* fileName, const char* expectedIdentity);
    // True when the record was stored.
    bool Write(const char* fileName);
    // Volumes to 0..100, the tutorial flag to 0 or 1, unusable key bindings
    // to the defaults (Read does this to every record it reads).
    void MakeSound();

    // Stores `score` at the first rank whose score is not above it and answers
    // that rank, or -1. The entries from that rank on move one rank down (the
    // last drops out); the new entry's name is empty until SetHighScoreName.
    int GetHighScoreRank(int score);
    // Copies exactly 10 bytes of `name` (which must have that many) into the
    // rank's entry; ranks outside 0..9 are ignored.
    void SetHighScoreName(const char* name, int rank);
    // The rank's name cut to 10 characters and NUL-terminated ("" for a rank
    // outside 0..9).
    void GetHighScoreName(int rank, char (&out)[kHighScoreNameSize + 1]) const;
    // Actions 6 and up are ignored.
    void SetKeyBinding(std::uint8_t action, std::uint8_t dikCode);

    // True when the first strlen(expected) bytes of the stored field match
    // `expected`, ignoring ASCII case.
    static bool CheckIdentity(const char* stored, const char* expected);
    // The 32 bytes of an identity field in place: lower-cased, then XOR-ed
    // with the identity key.
    static void ScrambleIdentity(char* field);
};

constexpr std::size_t kSaveDataSize = 196;
static_assert(sizeof(SaveData) == kSaveDataSize);
static_assert(offsetof(SaveData, musicVolume) == 0);
static_assert(offsetof(SaveData, soundVolume) == 4);
static_assert(offsetof(SaveData, names) == 8);
static_assert(offsetof(SaveData, scores) == 108);
static_assert(offsetof(SaveData, tutorial) == 148);
static_assert(offsetof(SaveData, identity) == 149);
static_assert(offsetof(SaveData, highestLevel) == 181);
static_assert(offsetof(SaveData, padding0) == 182);
static_assert(offsetof(SaveData, reserved) == 184);
static_assert(offsetof(SaveData, keyBindings) == 188);
static_assert(offsetof(SaveData, padding1) == 194);
