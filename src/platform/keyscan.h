// Scan codes of typed characters. The terminal gives a typed key only as its character; the PC
// BIOS also delivers the scan code of the key that produced it. These are the keys of a German
// PC keyboard (QWERTZ: Ä on scan code 28h, Ö 27h, Ü 1Ah, ß 0Ch, Z on 15h, Y on 2Ch).
#pragma once
#include <cstdint>

#include "platform/input.h"

// The scan code of the key that types a CP437 character (Enter 1Ch, Esc 01h, Backspace 0Eh, Tab
// 0Fh, Ctrl with a letter the letter's key), 0 for characters no key types directly.
uint8_t ScanCodeOfChar(uint8_t ch);

// A raw key with the scan code filled in when the terminal left it 0; keys without a character
// are returned as they are.
RawKey WithScanCode(RawKey key);
