#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/<target>/: small inputs of each format, made here."""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("latin-1"))


def png(width, height, colour_type, rows, palette=None, trns=None):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    if palette:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns:
        out += chunk(b"tRNS", bytes(trns))
    out += chunk(b"IDAT", zlib.compress(b"".join(b"\x00" + r for r in rows), 9))
    return out + chunk(b"IEND", b"")


def lz77_literals(data):
    out = struct.pack("<I", 0x10 | len(data) << 8)
    for i in range(0, len(data), 8):
        out += b"\x00" + data[i:i + 8]
    return out + b"\x00" * (-len(out) % 4)


def main():
    # Patch texts: two bytes of data length, then the text.
    for i, text in enumerate(["|1A2B=00FF,1C00=EA\n", "|100=AA 200=BB", "|100=AA,, 200=BB\n", "|FE=11223344,10=55",
                              "|-1=AA", "|100,200=BB", "|1a2b=00ff", "|100 xyz=AA\n", "|0x10=ABCDEF"]):
        put("patch_text", f"seed{i}", struct.pack("<H", 0x2000 if i != 3 else 0x100) + text.encode())

    # Database files.
    put("database", "records", "0123ABCD|Space Race Two|5|0|7E0100|0|64|FFFFFFF8\n"
                               "CBF43926|Big.Quest.III|1|2|3|4|5|6|1A2B=00FF,1C00=EA\n"
                               "0xdeadbeef|lower case|a|b|c|d|e|f\n")
    put("database", "odd_lines", "\n00000000|zero crc|1|2|3|4|5|6\nABCDEF prose line\n"
                                 "11111111||1|2|3|4|5|6|10=AA\n22222222|title|with|bar|1\r\n"
                                 "33333333|" + "x" * 40 + "|1|2|3|4|5|6|100=EE")
    put("database", "nul_and_cr", b"44444444|nul\x00inside|1|2\r\r\n55555555|t|1|2|3|4|5|6|7=AA\r\n")

    # Configuration text, section, key, value, second key.
    ini = "[config]\r\nsavelist=0\r\nromdir=C:\\roms\r\n[romlist]\r\ncount=3\r\n0=C:\\a\\b.smc\r\n2=x\\y.smc\r\n"
    put("config", "written", "\0".join([ini, "config", "romdir", "D:\\games", "savelist"]))
    put("config", "new_section", "\0".join(["; comment\n[other]\nk = v \n", "romlist", "count", "7", "k"]))
    put("config", "huge_count", "\0".join(["[romlist]\ncount=2147483647\n5=a\\b\n[config]\nsavelist=-12x\n",
                                           "config", "savelist", "1", "romdir"]))

    # ROM files: the odd form describes a length and the two candidate blocks.
    def block(map_mode, sram, country, reset_high):
        b = bytearray(48)
        b[5], b[8], b[9], b[45] = map_mode, sram, country, reset_high
        return bytes(b)
    for i, (length, lo, hi) in enumerate([(0x10000, block(0x20, 3, 2, 0x80), block(0, 0, 0, 0)),
                                          (0x10200, block(0x30, 0, 13, 0x80), block(0x21, 8, 20, 0xFF)),
                                          (0x10000, block(0x00, 0, 2, 0), block(0x31, 3, 2, 0x80)),
                                          (0x8001, block(0x20, 1, 21, 0x7F), block(0x21, 7, 1, 0x80))]):
        put("rom_entry", f"described{i}", bytes([1]) + struct.pack(">H", length // 4) + lo + hi)
    put("rom_entry", "raw_small", bytes([0]) + bytes(range(256)) * 3)
    put("rom_entry", "raw_509", bytes([0]) + b"\x55" * 509)

    # Cartridge images: an emulator image, four blocks behind length fields, the count, games.
    def game(title, data):
        header = title.upper().encode().ljust(32, b"\0") + struct.pack("<IIIIIIii", len(data), zlib.crc32(data),
                                                                         1, 0, 0x100, 0, 256, -8)
        return header + data
    blocks = [lz77_literals(b"\1\2\3\4"), lz77_literals(b"\0" * 8), lz77_literals(b"ab"), b"\xff\x7f" * 2]
    body = b"".join(struct.pack("<I", len(b)) + b for b in blocks)
    put("image_info", "two_games", b"EMU!" * 4 + body + struct.pack("<I", 2) + game("Space Race", b"ROM!" * 4) +
        game("Other", b"\x10\x20\x30\x40"))
    put("image_info", "no_games", b"EMU!" * 2 + body + struct.pack("<I", 0))

    # LZ77 streams.
    put("lz77", "literals", lz77_literals(b"hello, world!"))
    put("lz77", "reference", struct.pack("<I", 0x10 | 20 << 8) + b"\x40" + b"ab" + bytes([0xF0, 0x01]) + b"\0")
    put("lz77", "distance_one", struct.pack("<I", 0x10 | 10 << 8) + b"\x40" + b"a" + bytes([0x60, 0x00]) + b"\0\0\0")

    # PNG pictures: a background, a font sheet, a small RGBA picture.
    put("png", "background", png(240, 160, 3, [bytes([(x // 30) for x in range(240)]) for _ in range(160)],
                                 palette=[(i * 30, 255 - i * 30, 0) for i in range(8)]))
    put("png", "font", png(256, 128, 3, [bytes([(x // 16 + y // 16) % 2 for x in range(256)]) for y in range(128)],
                           palette=[(0, 0, 0), (255, 255, 255)], trns=[0]))
    put("png", "rgba", png(4, 4, 6, [bytes([x * 60, y * 60, 0, 255 if x else 0] * 1)[:4] * 4 for y in range(4)
                                     for x in [y]]))


if __name__ == "__main__":
    main()
