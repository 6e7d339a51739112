// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// How many cells of a row the terminal type moves at once with the delete-character and
// insert-character sequences the frame writer sends (CSI n P, CSI n @), by the terminal
// database: up to ROW_SHIFT_CELLS_MAX where the type's dch and ich are those, one where
// only its dch1 and ich1 are, none where it lacks either or the database does not know it
// (the BBS clients' ANSI.SYS set has neither).
int terminfoShiftCells(const char* term);
