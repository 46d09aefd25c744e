// The tutorial's page numbers and the levels it speaks on.
//
// CMyD3DApplication::m_tutorialPage holds the page the window shows next:
// kIntroductionPage (the introduction page of m_introIndex), a tutorial page
// 1..27 (an item's sprite index - 1; the window raises only the teleporter,
// exit and vehicle pages, the others are hints), a bonus description page
// -1..-kLastBonusPage (page k = -m_tutorialPage), or kNoTutorialPage.
#pragma once

#include "game/TextTables.h"

constexpr int kIntroductionPage = 0;
constexpr int kNoTutorialPage = kTutorialPageCount;  // 28: nothing to show
constexpr int kIntroPageCount = 6;                   // introduction pages 0..5 (m_introIndex)
constexpr int kIntroShooting = 2;                    // raised again by the first star shots taken
constexpr int kIntroFrozenMonster = 3;               // raised by the first frozen monster, never by a level start
constexpr int kLastBonusPage = 18;                   // bonus pages 1..18
constexpr int kFirstMonsterBonusPage = 11;           // pages 11..18 describe the monster kinds 0..7
constexpr int kFirstBonusPageLevel = 6;              // bonus pages from level 6; before, the introduction
constexpr int kLastTutorialLevel = 6;                // the frame raises introductions up to level 6

// Theme of each bonus description page 0..18; a page shows only in its theme.
extern const int g_BonusPageTheme[kLastBonusPage + 1];
