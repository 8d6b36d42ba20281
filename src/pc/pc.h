// The operations through which the system reaches the PC: I/O ports, the BIOS tick count,
// the console and the end of the program. They forward to the current platform
// (pc/platform.h), which is the Linux stand-in in a run and a virtual PC in the tests.
#pragma once

#include <cstdint>

uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);

// The BIOS tick count at 0040:006C: a 32-bit count growing about 18.2 times a second.
// `*Count55mS` reads it, as the DOS program read it through a far pointer.
uint32_t bios_tick_count();
struct TickCounter {
  uint32_t operator*() const { return bios_tick_count(); }
};

// Console: nonzero while a key waits; the next key code, waiting for one if none is there
// (an extended key arrives as 0 followed by its scan code).
int kbhit();
int getch();

// Ends the program with the given exit code (the DOS program's exit()).
[[noreturn]] void pc_exit(int code);
