/* The sound CPU's four ports, answered without a sound CPU, so that games pass their sound
   upload and go on, silent.

   The rule, as the sound CPU's boot ROM behaves:
   - After power-on or reset, $2140 reads $AA and $2141 $BB ($2142/$2143 read 0) until the CPU
     writes $CC to $2140: the boot ROM's "ready" signature and the CPU's kick.
   - Every value the CPU writes to $2140 from then on is echoed on $2140, as the boot ROM does for
     each byte it receives (the byte's index) and for each command.
   - A command is a write to $2140 that is not the next byte's index (the kick, or the last index
     plus 2 or more). With $2141 non-zero it starts a new block (the next index is 0); with $2141
     zero it is the jump to the uploaded program.
   - After the jump no program runs: each port reads back the last value the CPU wrote to it, which
     is what a driver waiting for its command's echo expects. A driver with another protocol waits
     for ever; the sound is silent in any case.
   The ports are evaluated when the CPU next reads one, by which time a 16-bit write has set both
   $2140 and $2141. */
#include "snes_internal.h"

void snes_apu_power(Snes* s) {
    __builtin_memset(s->apuIn, 0, sizeof s->apuIn);
    s->apuOut[0] = 0xAA;
    s->apuOut[1] = 0xBB;
    s->apuOut[2] = s->apuOut[3] = 0;
    s->apuState = SNES_APU_BOOT;
    s->apuIndex = 0;
    s->apuCommand = false;
}

static void apu_answer(Snes* s) {
    if (!s->apuCommand) return;
    s->apuCommand = false;
    uint8_t port0 = s->apuIn[0];
    switch (s->apuState) {
    case SNES_APU_BOOT:
        if (port0 != 0xCC) return;
        break;
    case SNES_APU_UPLOAD:
        if (port0 == s->apuIndex) {
            s->apuOut[0] = port0;
            s->apuIndex++;
            return;
        }
        /* An index behind the expected one is a stale write: the boot ROM keeps waiting. */
        if ((int8_t)(port0 - s->apuIndex) < 0) return;
        break;
    default:
        return;
    }
    s->apuOut[0] = port0;
    s->apuIndex = 0;
    s->apuState = s->apuIn[1] ? SNES_APU_UPLOAD : SNES_APU_RUNNING;
}

uint8_t snes_apu_read(Snes* s, unsigned port) {
    apu_answer(s);
    return s->apuOut[port];
}

void snes_apu_write(Snes* s, unsigned port, uint8_t value) {
    s->apuIn[port] = value;
    if (s->apuState == SNES_APU_RUNNING) s->apuOut[port] = value;
    if (port == 0) s->apuCommand = true;
}
