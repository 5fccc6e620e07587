#!/usr/bin/env python3
"""Generates the CPU exerciser: ROMs (as ca65 sources) that run thousands of seeded pseudo-random
65816 instructions, each from a seeded start state (A, X, Y, D, DB, P, E, S and the memory it
touches), and store each result in WRAM (see runtime.inc for the entry and record layouts).

  exerciser.py --parts N --out DIR   writes DIR/exerciser_K.s, exerciser_K.txt (one line per case:
                                     its record's address, the instruction, the start state) and
                                     DIR/exerciser.cfg, for K = 1..N

Every opcode runs in emulation mode and in native mode with every m/x width (each in turn, about
7 times each), with the other flags seeded (decimal mode too).
Left out, because their result cannot be stored deterministically:
  - STP and WAI: the CPU stops (until reset, or an interrupt none of the cases raises).
  - Accesses outside work RAM: effective addresses are solved to land in the scratch parts of
    WRAM, never on I/O registers (side effects, open bus) or on the exerciser's own memory.
  - MVN/MVP move at most 8 bytes; the stack pointer of TCS/TXS lands in scratch memory.
The same seed gives the same ROMs."""
import argparse
import os
import random

SEED = 0x5EED65816
CASES_PER_PART = 1900
RECORDS = 0x7F0100
RECORD_SIZE = 32
BANK_SIZE = 0x8000
BANKS = 8

# Where an instruction may read and write: WRAM offsets ($7E:0000 = 0), inclusive. $0200-$03FF
# holds the program's and the runtime's variables, $1E00-$1FFF the native stack, $7F:0100 on the
# records. Page 1 is the emulation-mode stack, seeded per case.
SCRATCH = [(0x0000, 0x01FF), (0x0400, 0x1DFF), (0x2000, 0x100FF)]

# opcode -> (mnemonic, mode)
OPCODES = {}


def _table():
    alu = [('ORA', 0x00), ('AND', 0x20), ('EOR', 0x40), ('ADC', 0x60), ('STA', 0x80), ('LDA', 0xA0),
           ('CMP', 0xC0), ('SBC', 0xE0)]
    for name, base in alu:
        for low, mode in [(0x01, 'dpxi'), (0x03, 'sr'), (0x05, 'dp'), (0x07, 'dpil'), (0x09, 'immm'),
                          (0x0D, 'abs'), (0x0F, 'long'), (0x11, 'dpiy'), (0x12, 'dpi'), (0x13, 'sriy'),
                          (0x15, 'dpx'), (0x17, 'dpily'), (0x19, 'absy'), (0x1D, 'absx'), (0x1F, 'longx')]:
            if name == 'STA' and mode == 'immm':
                continue
            OPCODES[base + low] = (name, mode)
    rmw = [('ASL', 0x00), ('ROL', 0x20), ('LSR', 0x40), ('ROR', 0x60), ('DEC', 0xC0), ('INC', 0xE0)]
    for name, base in rmw:
        OPCODES[base + 0x06] = (name, 'dp')
        OPCODES[base + 0x0E] = (name, 'abs')
        OPCODES[base + 0x16] = (name, 'dpx')
        OPCODES[base + 0x1E] = (name, 'absx')
    OPCODES.update({
        0x0A: ('ASL', 'acc'), 0x2A: ('ROL', 'acc'), 0x4A: ('LSR', 'acc'), 0x6A: ('ROR', 'acc'),
        0x1A: ('INC', 'acc'), 0x3A: ('DEC', 'acc'),
        0x00: ('BRK', 'brk'), 0x02: ('COP', 'brk'), 0x42: ('WDM', 'imm8'),
        0x04: ('TSB', 'dp'), 0x0C: ('TSB', 'abs'), 0x14: ('TRB', 'dp'), 0x1C: ('TRB', 'abs'),
        0x24: ('BIT', 'dp'), 0x2C: ('BIT', 'abs'), 0x34: ('BIT', 'dpx'), 0x3C: ('BIT', 'absx'),
        0x89: ('BIT', 'immm'),
        0x64: ('STZ', 'dp'), 0x74: ('STZ', 'dpx'), 0x9C: ('STZ', 'abs'), 0x9E: ('STZ', 'absx'),
        0x84: ('STY', 'dp'), 0x8C: ('STY', 'abs'), 0x94: ('STY', 'dpx'),
        0x86: ('STX', 'dp'), 0x8E: ('STX', 'abs'), 0x96: ('STX', 'dpy'),
        0xA0: ('LDY', 'immx'), 0xA4: ('LDY', 'dp'), 0xAC: ('LDY', 'abs'), 0xB4: ('LDY', 'dpx'),
        0xBC: ('LDY', 'absx'),
        0xA2: ('LDX', 'immx'), 0xA6: ('LDX', 'dp'), 0xAE: ('LDX', 'abs'), 0xB6: ('LDX', 'dpy'),
        0xBE: ('LDX', 'absy'),
        0xC0: ('CPY', 'immx'), 0xC4: ('CPY', 'dp'), 0xCC: ('CPY', 'abs'),
        0xE0: ('CPX', 'immx'), 0xE4: ('CPX', 'dp'), 0xEC: ('CPX', 'abs'),
        0x08: ('PHP', 'imp'), 0x28: ('PLP', 'imp'), 0x48: ('PHA', 'imp'), 0x68: ('PLA', 'imp'),
        0x5A: ('PHY', 'imp'), 0x7A: ('PLY', 'imp'), 0xDA: ('PHX', 'imp'), 0xFA: ('PLX', 'imp'),
        0x0B: ('PHD', 'imp'), 0x2B: ('PLD', 'imp'), 0x4B: ('PHK', 'imp'), 0x8B: ('PHB', 'imp'),
        0xAB: ('PLB', 'imp'),
        0x18: ('CLC', 'imp'), 0x38: ('SEC', 'imp'), 0x58: ('CLI', 'imp'), 0x78: ('SEI', 'imp'),
        0xB8: ('CLV', 'imp'), 0xD8: ('CLD', 'imp'), 0xF8: ('SED', 'imp'),
        0xC2: ('REP', 'imm8'), 0xE2: ('SEP', 'imm8'), 0xFB: ('XCE', 'imp'), 0xEA: ('NOP', 'imp'),
        0xEB: ('XBA', 'imp'),
        0x1B: ('TCS', 'tcs'), 0x3B: ('TSC', 'imp'), 0x5B: ('TCD', 'imp'), 0x7B: ('TDC', 'imp'),
        0x8A: ('TXA', 'imp'), 0x98: ('TYA', 'imp'), 0x9A: ('TXS', 'txs'), 0x9B: ('TXY', 'imp'),
        0xA8: ('TAY', 'imp'), 0xAA: ('TAX', 'imp'), 0xBA: ('TSX', 'imp'), 0xBB: ('TYX', 'imp'),
        0x88: ('DEY', 'imp'), 0xC8: ('INY', 'imp'), 0xCA: ('DEX', 'imp'), 0xE8: ('INX', 'imp'),
        0x10: ('BPL', 'rel8'), 0x30: ('BMI', 'rel8'), 0x50: ('BVC', 'rel8'), 0x70: ('BVS', 'rel8'),
        0x90: ('BCC', 'rel8'), 0xB0: ('BCS', 'rel8'), 0xD0: ('BNE', 'rel8'), 0xF0: ('BEQ', 'rel8'),
        0x80: ('BRA', 'rel8'), 0x82: ('BRL', 'rel16'),
        0x4C: ('JMP', 'jabs'), 0x5C: ('JML', 'jlong'), 0x6C: ('JMP', 'jind'), 0x7C: ('JMP', 'jindx'),
        0xDC: ('JML', 'jindl'), 0x20: ('JSR', 'jabs'), 0x22: ('JSL', 'jlong'), 0xFC: ('JSR', 'jindx'),
        0x60: ('RTS', 'rts'), 0x6B: ('RTL', 'rtl'), 0x40: ('RTI', 'rti'),
        0xF4: ('PEA', 'pea'), 0xD4: ('PEI', 'dp'), 0x62: ('PER', 'per'),
        0x54: ('MVN', 'bm'), 0x44: ('MVP', 'bm'),
    })


_table()
EXCLUDED = {0xDB: 'STP', 0xCB: 'WAI'}
assert len(OPCODES) == 254 and not set(OPCODES) & set(EXCLUDED)

SPECIAL16 = [0x0000, 0xFFFF, 0x8000, 0x7FFF, 0x00FF, 0x0080, 0x007F, 0x0100, 0xFF00, 0x0001]


def wram_offset(address):
    """The WRAM offset a 24-bit address reaches, or None outside WRAM."""
    bank, low = address >> 16, address & 0xFFFF
    if bank in (0x7E, 0x7F):
        return (bank - 0x7E) << 16 | low
    if (bank & 0x7F) < 0x40 and low < 0x2000:
        return low
    return None


def in_scratch(address, length=8):
    first = wram_offset(address)
    last = wram_offset((address + length - 1) & 0xFFFFFF)
    if first is None or last is None or last - first != length - 1:
        return False
    return any(lo <= first and last <= hi for lo, hi in SCRATCH)


def dp_address(d, dp, index, e):
    """Bank-0 address of a direct-page operand: in emulation mode with D's low byte 0 the index
    wraps within the page."""
    if e and d & 0xFF == 0:
        return (d & 0xFF00) | ((dp + index) & 0xFF)
    return (d + dp + index) & 0xFFFF


# The modes each opcode runs in, in turn: emulation, then native with m/x = 00, 01, 10, 11.
MODES = [(True, 0x30), (False, 0x00), (False, 0x10), (False, 0x20), (False, 0x30)]


class Case:
    def __init__(self, rng, opcode, mode_index):
        self.rng = rng
        self.opcode = opcode
        self.forced_e, self.forced_mx = MODES[mode_index % len(MODES)]
        self.name, self.mode = OPCODES[opcode]
        self.operand = []      # bytes after the opcode: ints or ca65 expressions
        self.text = ''         # the operand as written
        self.backward = False  # the taken pad sits before the instruction
        self.table = False     # a ROM word holding the pad follows the case

    def r16(self):
        if self.rng.random() < 0.3:
            return self.rng.choice(SPECIAL16)
        return self.rng.randrange(0x10000)

    def index(self, value):
        return value & 0xFF if self.x else value

    def start(self):
        rng = self.rng
        self.e = self.forced_e
        p = (rng.randrange(256) & ~0x30) | self.forced_mx
        self.p = p
        self.m = bool(p & 0x20)
        self.x = bool(p & 0x10)
        self.a = self.r16()
        self.xr = self.index(self.r16())
        self.yr = self.index(self.r16())
        self.d = self.r16()
        self.db = rng.randrange(256)
        if self.e:
            self.s = 0x0100 | rng.randrange(0x08, 0xF8)
        else:
            self.s = rng.randrange(0x0408, 0x1DF0)
        self.data_at = self.scratch_address()
        self.data = [rng.randrange(256) for _ in range(8)]
        self.pointer_at = self.scratch_address()
        self.pointer = [rng.randrange(256) for _ in range(8)]
        self.stack = [rng.randrange(256) for _ in range(8)]
        self.stack[3] = self.p

    def scratch_address(self, bank0=False):
        """A random address whose 8 bytes are scratch WRAM, sometimes at a page or bank edge."""
        rng = self.rng
        while True:
            kind = rng.randrange(6 if not bank0 else 3)
            if kind == 0:
                address = rng.randrange(0x0400, 0x1DF8)
            elif kind == 1:
                address = rng.randrange(0x0000, 0x00F8)
            elif kind == 2:
                address = rng.randrange(0x04, 0x1D) << 8 | rng.choice([0xF8, 0xFC, 0xFE, 0xFF, 0x00])
            elif kind == 3:
                address = 0x7E0000 | rng.randrange(0x2000, 0x10000)
            elif kind == 4:
                address = rng.choice([0x7EFFFF, 0x7EFFFE, 0x7EFFF9, 0x7F0000, 0x7F0080, 0x7E20FF])
            else:
                bank = rng.choice(list(range(0x00, 0x40)) + list(range(0x80, 0xC0)))
                address = bank << 16 | rng.randrange(0x0400, 0x1DF8)
            if in_scratch(address):
                return address

    def solve_dp(self, target, index):
        """D and the operand byte so that the direct-page operand (indexed by `index`) is at the
        bank-0 address `target`; None when the model puts it elsewhere."""
        rng = self.rng
        if rng.random() < 0.3:
            d = target & 0xFF00
            dp = (target - index) & 0xFF
        else:
            dp = rng.randrange(256)
            d = (target - dp - index) & 0xFFFF
        if dp_address(d, dp, index, self.e) != target:
            return None
        return d, dp

    def solve_bank0(self):
        while True:
            target = self.scratch_address(bank0=True)
            if target < 0x2000:
                return target

    def generate(self):
        rng = self.rng
        mode = self.mode
        for _ in range(1000):
            self.start()
            if self.build(mode):
                return
        raise RuntimeError('no start state for %s %s' % (self.name, mode))

    def build(self, mode):
        rng = self.rng
        m_bytes = 1 if self.m else 2
        x_bytes = 1 if self.x else 2
        if mode in ('imp', 'acc'):
            self.text = 'A' if mode == 'acc' else ''
        elif mode in ('immm', 'immx', 'imm8'):
            size = {'immm': m_bytes, 'immx': x_bytes, 'imm8': 1}[mode]
            value = rng.randrange(1 << (8 * size))
            self.operand = [value & 0xFF, value >> 8][:size]
            self.text = '#$%0*X' % (2 * size, value)
        elif mode in ('dp', 'dpx', 'dpy'):
            index = {'dp': 0, 'dpx': self.xr, 'dpy': self.yr}[mode]
            target = self.solve_bank0()
            solved = self.solve_dp(target, index)
            if not solved:
                return False
            self.d, dp = solved
            if self.e and self.d & 0xFF == 0 and (dp + index) & 0xFF == 0xFF and self.name == 'PEI':
                return False
            self.data_at = 0x7E0000 | target
            self.operand = [dp]
            self.text = '$%02X' % dp + {'dp': '', 'dpx': ',X', 'dpy': ',Y'}[mode]
        elif mode in ('dpi', 'dpxi', 'dpiy', 'dpil', 'dpily'):
            index = self.xr if mode == 'dpxi' else 0
            where = self.solve_bank0()
            solved = self.solve_dp(where, index)
            if not solved:
                return False
            self.d, dp = solved
            long_pointer = mode in ('dpil', 'dpily')
            if self.e and self.d & 0xFF == 0 and (dp + index) & 0xFF >= (0xFE if long_pointer else 0xFF):
                return False
            target = self.scratch_address()
            base = target - (self.yr if mode in ('dpiy', 'dpily') else 0)
            if base < 0:
                return False
            if long_pointer:
                pointer = base
            else:
                self.db = base >> 16
                pointer = base & 0xFFFF
            self.pointer_at = 0x7E0000 | where
            self.pointer[0:3] = [pointer & 0xFF, (pointer >> 8) & 0xFF, pointer >> 16]
            self.data_at = target
            self.operand = [dp]
            self.text = {'dpi': '($%02X)', 'dpxi': '($%02X,X)', 'dpiy': '($%02X),Y', 'dpil': '[$%02X]',
                         'dpily': '[$%02X],Y'}[mode] % dp
        elif mode in ('abs', 'absx', 'absy', 'long', 'longx'):
            index = {'abs': 0, 'absx': self.xr, 'absy': self.yr, 'long': 0, 'longx': self.xr}[mode]
            target = self.scratch_address()
            base = target - index
            if base < 0:
                return False
            self.data_at = target
            if mode.startswith('long'):
                self.operand = [base & 0xFF, (base >> 8) & 0xFF, base >> 16]
                self.text = '$%06X' % base + (',X' if mode == 'longx' else '')
            else:
                self.db = base >> 16
                self.operand = [base & 0xFF, (base >> 8) & 0xFF]
                self.text = '$%04X' % (base & 0xFFFF) + {'abs': '', 'absx': ',X', 'absy': ',Y'}[mode]
        elif mode in ('sr', 'sriy'):
            offset = rng.randrange(256)
            where = (self.s + offset) & 0xFFFF
            if not in_scratch(0x7E0000 | where):
                return False
            self.operand = [offset]
            if mode == 'sr':
                self.data_at = 0x7E0000 | where
                self.text = '$%02X,S' % offset
            else:
                target = self.scratch_address()
                base = target - self.yr
                if base < 0:
                    return False
                self.db = base >> 16
                self.pointer_at = 0x7E0000 | where
                self.pointer[0:2] = [base & 0xFF, (base >> 8) & 0xFF]
                self.data_at = target
                self.text = '($%02X,S),Y' % offset
        elif mode == 'rel8':
            self.backward = rng.random() < 0.3
            self.operand = [(-12) & 0xFF if self.backward else 10]
            self.text = 'taken pad (%s)' % ('back' if self.backward else 'ahead')
        elif mode == 'rel16':
            self.backward = rng.random() < 0.3
            rel = (-13) & 0xFFFF if self.backward else 10
            self.operand = [rel & 0xFF, rel >> 8]
            self.text = 'taken pad (%s)' % ('back' if self.backward else 'ahead')
        elif mode == 'jabs':
            self.operand = ['<PAD', '>PAD']
            self.text = 'taken pad'
        elif mode == 'jlong':
            self.operand = ['<PAD', '>PAD', '^PAD']
            self.text = 'taken pad'
        elif mode in ('jind', 'jindl'):
            where = self.solve_bank0()
            self.pointer_at = 0x7E0000 | where
            self.pointer[0:3] = ['<PAD', '>PAD', '^PAD']
            self.operand = [where & 0xFF, where >> 8]
            self.text = ('($%04X)' if mode == 'jind' else '[$%04X]') % where
        elif mode == 'jindx':
            if not self.x and self.xr >= 0x4000:
                self.xr &= 0x3FFF
            self.table = True
            self.operand = ['<(TABLE-$%04X)' % self.xr, '>(TABLE-$%04X)' % self.xr]
            self.text = '(table-$%04X,X)' % self.xr
        elif mode in ('rts', 'rtl', 'rti'):
            if mode == 'rti':
                self.stack[4:8] = [rng.randrange(256), '<PAD', '>PAD', '^PAD']
                if self.e:
                    self.stack[7] = rng.randrange(256)
            else:
                self.stack[4:7] = ['<(PAD-1)', '>(PAD-1)', '^PAD']
        elif mode == 'brk':
            signature = rng.randrange(256)
            self.operand = [signature]
            self.text = '#$%02X' % signature
        elif mode == 'pea':
            value = self.r16()
            self.operand = [value & 0xFF, value >> 8]
            self.text = '$%04X' % value
        elif mode == 'per':
            value = self.r16()
            self.operand = [value & 0xFF, value >> 8]
            self.text = '*+3%+d' % (value - 0x10000 if value & 0x8000 else value)
        elif mode == 'bm':
            count = rng.randrange(8)
            self.a = count
            forward = self.name == 'MVN'
            if self.x:
                banks = [0x7E, 0x7F, 0x00]
                low, high = 0x0000, 0x00FF - count
            else:
                banks = [0x7E]
                low, high = 0x2000, 0xFFF7 - count
            source_bank, dest_bank = rng.choice(banks), rng.choice(banks)
            source = rng.randrange(low, high + 1)
            dest = rng.randrange(low, high + 1)
            if not forward:
                source += count
                dest += count
            self.xr, self.yr = source, dest
            dest_start = (dest if forward else dest - count)
            source_start = (source if forward else source - count)
            self.data_at = dest_bank << 16 | dest_start
            self.pointer_at = source_bank << 16 | source_start
            if dest_bank == 0x00:
                self.data_at |= 0x7E0000
            if source_bank == 0x00:
                self.pointer_at |= 0x7E0000
            if not in_scratch(self.data_at) or not in_scratch(self.pointer_at):
                return False
            self.operand = [dest_bank, source_bank]
            self.text = '$%02X,$%02X' % (source_bank, dest_bank)
        elif mode == 'tcs':
            if not self.e:
                self.a = rng.randrange(0x0408, 0x1DF0)
        elif mode == 'txs':
            if not self.e and not self.x:
                self.xr = rng.randrange(0x0408, 0x1DF0)
        else:
            raise ValueError(mode)
        return self.blocks_apart()

    def blocks_apart(self):
        """The seed blocks do not overlap (else one would change the other's seeds)."""
        spans = []
        for address in (self.data_at, self.pointer_at, self.stack_at()):
            first = wram_offset(address)
            spans.append((first, first + 7))
        for i in range(3):
            for j in range(i + 1, 3):
                if spans[i][0] <= spans[j][1] and spans[j][0] <= spans[i][1]:
                    return False
        return True

    def stack_at(self):
        return 0x7E0000 | (self.s - 3)

    def s_load(self):
        """S before the runtime's PLP, which pulls the start P from S."""
        if self.e:
            return 0x0100 | ((self.s - 1) & 0xFF)
        return self.s - 1

    def flags(self):
        letters = 'NVMXDIZC' if not self.e else 'NV1BDIZC'
        return ''.join(letter if self.p & (0x80 >> i) else '-' for i, letter in enumerate(letters))

    def describe(self):
        def block(values):
            return ' '.join('%02X' % v if isinstance(v, int) else v.replace('PAD', 'pad') for v in values)
        instruction = ('%s %s' % (self.name, self.text)).strip()
        return ('%s (opcode $%02X) in %s, m=%d x=%d; start A=$%04X X=$%04X Y=$%04X S=$%04X D=$%04X DB=$%02X '
                'P=$%02X (%s); data $%06X: %s; stack $%06X: %s; pointer $%06X: %s' % (
                    instruction, self.opcode, 'emulation mode' if self.e else 'native mode', self.m or self.e,
                    self.x or self.e, self.a, self.xr, self.yr, self.s, self.d, self.db, self.p, self.flags(),
                    self.data_at, block(self.data), self.stack_at(), block(self.stack), self.pointer_at,
                    block(self.pointer)))

    def size(self):
        return 51 + (10 if self.backward else 0) + 1 + len(self.operand) + 20 + (2 if self.table else 0)

    def source(self, label, next_label):
        pad = label + ('_back' if self.backward else '_pad')

        def expr(values):
            return ', '.join(('$%02X' % v) if isinstance(v, int) else
                             v.replace('PAD', pad).replace('TABLE', label + '_table') for v in values)
        lines = [
            '%s:' % label,
            '    .faraddr %s' % next_label,
            '    .word $%04X, $%04X, $%04X, $%04X, $%04X' % (self.a, self.xr, self.yr, self.s_load(), self.d),
            '    .byte $%02X, %d' % (self.db, self.e),
            '    .faraddr %s_instr' % label,
            '    .faraddr $%06X' % self.data_at, '    .byte %s' % expr(self.data),
            '    .faraddr $%06X' % self.stack_at(), '    .byte %s' % expr(self.stack),
            '    .faraddr $%06X' % self.pointer_at, '    .byte %s' % expr(self.pointer),
        ]
        if self.backward:
            lines += ['%s_back:' % label, '    TAKEN']
        lines += ['%s_instr:' % label, '    .byte %s' % expr([self.opcode] + self.operand), '    FALLTHROUGH',
                  '%s_pad:' % label, '    TAKEN']
        if self.table:
            lines += ['%s_table:' % label, '    .word .loword(%s)' % pad]
        return '\n'.join(lines) + '\n'


CONFIG = """# The CPU exerciser: LoROM, 8 banks of 32 KiB (256 KiB); the runtime in bank 0, the cases after it.
MEMORY {
    ZP:    start = $0000, size = $0100;
    RAM:   start = $0200, size = $0100;
%s}
SEGMENTS {
    ZEROPAGE: load = ZP,    type = zp;
    BSS:      load = RAM,   type = bss;
    CODE:     load = ROM0,  type = ro;
    RODATA:   load = ROM0,  type = ro;
    HEADER:   load = ROM0,  type = ro, start = $00FFC0;
%s}
"""


def write_config(path):
    memory = ''.join('    ROM%d:  start = $%02X8000, size = $8000, fill = yes, fillval = $00;\n' % (b, b)
                     for b in range(BANKS))
    segments = ''.join('    BANK%d:    load = ROM%d, type = ro, optional = yes;\n' % (b, b)
                       for b in range(1, BANKS))
    with open(path, 'w') as f:
        f.write(CONFIG % (memory, segments))


def write_part(rng, part, opcodes, out):
    cases = []
    for opcode, occurrence in opcodes:
        case = Case(rng, opcode, occurrence)
        case.generate()
        cases.append(case)
    source = ['; Generated by exerciser.py: part %d of the CPU exerciser.' % part,
              '.include "snes.inc"', '.include "runtime.inc"', 'HEADER_ROM_SIZE = $08', '']
    bank, used = 1, 0
    listing = []
    for i, case in enumerate(cases):
        if used + case.size() > BANK_SIZE - 16:
            bank, used = bank + 1, 0
            if bank >= BANKS:
                raise RuntimeError('part %d does not fit in %d banks' % (part, BANKS))
        if used == 0:
            source.append('.segment "BANK%d"' % bank)
        used += case.size()
        label = 'case_%d' % i
        next_label = 'case_%d' % (i + 1) if i + 1 < len(cases) else '0'
        if i == 0:
            source.append('first_case:')
        source.append(case.source(label, next_label))
        listing.append('%d $%06X %s' % (i, RECORDS + RECORD_SIZE * i, case.describe()))
    source.append('.include "header.inc"')
    with open(os.path.join(out, 'exerciser_%d.s' % part), 'w') as f:
        f.write('\n'.join(source) + '\n')
    with open(os.path.join(out, 'exerciser_%d.txt' % part), 'w') as f:
        f.write('\n'.join(listing) + '\n')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--parts', type=int, required=True)
    parser.add_argument('--out', required=True)
    args = parser.parse_args()
    rng = random.Random(SEED)
    opcodes = sorted(OPCODES)
    total = args.parts * CASES_PER_PART
    # every opcode as often as the others, each in every mode in turn, in a seeded order
    sequence = [(opcodes[i % len(opcodes)], i // len(opcodes)) for i in range(total)]
    rng.shuffle(sequence)
    write_config(os.path.join(args.out, 'exerciser.cfg'))
    for part in range(1, args.parts + 1):
        write_part(rng, part, sequence[(part - 1) * CASES_PER_PART:part * CASES_PER_PART], args.out)


if __name__ == '__main__':
    main()
