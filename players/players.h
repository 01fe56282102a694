// Player control: keys and steps, what stops a step, and the end of a round.
#pragma once

// Once per frame for each player p (1-4), right before it is drawn: Esc,
// the step pace, the bomb key, and one step, which is then handed to the
// item pick-up (chkItem) and to chkBlock.
void KeyCheck(int p);
// Keeps, undoes or redirects the step player p has just taken: the modes
// that walk through things, the kick, walls and bombs, and the wall a
// DAIKU player leaves behind.
void chkBlock(int p);
// Once per frame after the players: ends the round with a win or a draw
// once the deaths are complete, counts it into the tally and hands over to
// the menu.
void WinCheck();
