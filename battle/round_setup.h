// Round set-up: the battle's sheets, an empty bomb table, four fresh
// players in the corners and a new random arena.
#pragma once

void g_Start();
