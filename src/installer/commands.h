// The installer's command set: one handler per command code, called by the main loop with the
// expanded text after the code; the conditions of IF, WHILE and branch blocks; key input and the
// choice; colours, cursor and sound.
#pragma once
#include <cstdint>
#include <string_view>

#include "installer/interpreter.h"
#include "platform/input.h"

// Runs the command of a code with its text (variant letter first where it takes one). Codes
// without a handler do nothing.
void RunCommand(char code, std::string_view text);

// A condition: condition code, then its operands.
bool TestCondition(std::string_view text);

// Waits for a key, at most limit_s seconds when limit_s is not 0 (then 0 on timeout). Register G
// takes the scan code. A Ctrl-C asks the abort question first; declined, it is the key.
RawKey WaitKey(unsigned limit_s);

// The key of a choice-list entry at list[pos] (pos moves behind it): a character, or a scan code
// for the special keys and the German letters.
struct ChoiceKey {
  uint8_t ch;    // compared as a capital when scan is 0
  uint8_t scan;  // compared when not 0
};
ChoiceKey ChoiceEntry(std::string_view list, std::size_t& pos);

// The note table: phase increments of notes 1 to 29 for the speed factor of register K.
void BuildNoteTable();
// The frequency in Hz of a note (1 to 29, 0 a rest) at the speed factor.
unsigned NoteFrequency(int note);

// Gives a list loop's value block back to DOS memory and frees its slot.
void FreeLoopBlock(LoopSlot& slot);
