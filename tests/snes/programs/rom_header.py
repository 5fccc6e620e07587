#!/usr/bin/env python3
"""Fills in the checksum of a SNES ROM's internal header: rom_header.py ROM HEADER_OFFSET.

The checksum is the 16-bit sum of every byte of the ROM as the machine sees it: a size that is
not a power of two counts its last part repeated up to the next power of two. The complement is
its ones' complement."""
import sys


def checksum(rom):
    size = 1
    while size * 2 <= len(rom):
        size *= 2
    total = sum(rom[:size])
    rest = rom[size:]
    if rest:
        total += sum(rest) * (size // len(rest))
    return total & 0xFFFF


def main():
    path, offset = sys.argv[1], int(sys.argv[2], 0)
    rom = bytearray(open(path, 'rb').read())
    rom[offset + 0x1C:offset + 0x20] = b'\xff\xff\x00\x00'
    value = checksum(rom)
    rom[offset + 0x1C:offset + 0x20] = bytes([~value & 0xFF, (~value >> 8) & 0xFF, value & 0xFF, value >> 8])
    open(path, 'wb').write(rom)


if __name__ == '__main__':
    main()
