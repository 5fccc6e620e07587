/* snes-twin: the SNES machine of the emulator image, run headless on the host.
     snes-twin ROM --frames N --out DIR [--map lorom|hirom|exhirom] [--sram BYTES] [--pal] [--keys FILE]
   Writes DIR/wram.bin, vram.bin, cgram.bin, oam.bin, sram.bin (with --sram), cpu.txt and
   frames.txt (each frame's number and the FNV-1a hash of WRAM, VRAM, CGRAM and OAM). */
#include "snes.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <direct.h>
#define make_dir(path) _mkdir(path)
#else
#define make_dir(path) mkdir(path, 0777)
#endif

/* From `frame` on, `buttons` is the whole set held down, not a change to the set before. */
typedef struct {
    unsigned frame;
    uint16_t buttons;
} KeyChange;

static void usage(void) {
    fprintf(stderr, "usage: snes-twin ROM --frames N --out DIR [--map lorom|hirom|exhirom] [--sram BYTES] "
                    "[--pal] [--keys FILE]\n");
    exit(2);
}

/* Reads errno for the reason, so call it before anything else can change errno. Exit status 1
   marks a failed run, 2 a wrong command line. */
static void fail(const char* what, const char* path) {
    fprintf(stderr, "snes-twin: %s %s: %s\n", what, path, strerror(errno));
    exit(1);
}

/* Returns a malloc'd buffer the caller frees. An empty file gives size 0 and still a buffer, as
   the first pass allocates before it reads. */
static uint8_t* read_file(const char* path, uint32_t* size) {
    FILE* f = fopen(path, "rb");
    if (!f) fail("can't read", path);
    uint8_t* data = NULL;
    size_t used = 0, capacity = 0, got;
    do {
        /* Growing before each read leaves fread room for at least one byte, so a result of 0 means
           end of file or an error, never a full buffer. Capacity goes 1 MiB, 2 MiB, 4 MiB and so
           on. */
        if (used == capacity) {
            capacity = capacity ? capacity * 2 : 1 << 20;
            data = realloc(data, capacity);
            if (!data) fail("out of memory reading", path);
        }
        got = fread(data + used, 1, capacity - used, f);
        used += got;
    } while (got > 0);
    if (ferror(f)) fail("can't read", path);
    fclose(f);
    *size = (uint32_t)used;
    return data;
}

static void write_file(const char* dir, const char* name, const void* data, size_t size) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    FILE* f = fopen(path, "wb");
    /* Buffered bytes may reach the disk only at fclose, so its result counts as part of the write. */
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) fail("can't write", path);
}

/* Names match exactly, in upper case. Several names in the key file are ORed into one button word. */
static const struct {
    const char* name;
    uint16_t bit;
} buttonNames[] = {
    {"B", SNES_PAD_B},   {"Y", SNES_PAD_Y},       {"SELECT", SNES_PAD_SELECT}, {"START", SNES_PAD_START},
    {"UP", SNES_PAD_UP}, {"DOWN", SNES_PAD_DOWN}, {"LEFT", SNES_PAD_LEFT},     {"RIGHT", SNES_PAD_RIGHT},
    {"A", SNES_PAD_A},   {"X", SNES_PAD_X},       {"L", SNES_PAD_L},           {"R", SNES_PAD_R},
};

/* Key file: "FRAME BUTTONS" a line, BUTTONS "-" or names joined with "+"; # comments. */
static KeyChange* read_keys(const char* path, size_t* count) {
    FILE* f = fopen(path, "r");
    if (!f) fail("can't read", path);
    KeyChange* keys = NULL;
    size_t n = 0;
    char line[1024];
    unsigned lineNo = 0;
    while (fgets(line, sizeof line, f)) {
        lineNo++;
        char* p = line;
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p == '#' || *p == '\n' || *p == '\r' || *p == 0) continue;
        char* end;
        unsigned long frame = strtoul(p, &end, 10);
        if (end == p) goto bad;
        p = end;
        while (*p == ' ' || *p == '\t')
            p++;
        char* token = p;
        /* Cuts the button word at the first blank or line end, so anything after it on the line is
           ignored. A line with only a frame number leaves an empty word, which means no buttons,
           like "-". */
        while (*p && *p != '\n' && *p != '\r' && *p != ' ' && *p != '\t')
            p++;
        *p = 0;
        uint16_t buttons = 0;
        if (strcmp(token, "-") != 0) {
            /* "A+B" is split in place into "A" and "B"; strtok skips empty parts, so "A++B" reads
               the same. */
            for (char* name = strtok(token, "+"); name; name = strtok(NULL, "+")) {
                size_t i = 0;
                while (i < sizeof buttonNames / sizeof buttonNames[0] &&
                       strcmp(buttonNames[i].name, name) != 0)
                    i++;
                if (i == sizeof buttonNames / sizeof buttonNames[0]) goto bad;
                buttons |= buttonNames[i].bit;
            }
        }
        keys = realloc(keys, (n + 1) * sizeof *keys);
        if (!keys) fail("out of memory reading", path);
        keys[n].frame = (unsigned)frame;
        keys[n].buttons = buttons;
        n++;
        continue;
    /* Reached only by goto, since the continue above ends each good line. It stays inside the
       loop, where lineNo still names the faulty line. */
    bad:
        fprintf(stderr, "snes-twin: %s:%u: expected FRAME BUTTONS\n", path, lineNo);
        exit(1);
    }
    fclose(f);
    *count = n;
    return keys;
}

/* Takes the running hash and returns it extended, so hashing several blocks in turn equals hashing
   them joined together. The product wraps modulo 2^64. */
static uint64_t fnv1a(uint64_t hash, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; i++)
        hash = (hash ^ data[i]) * 0x100000001b3ull;
    return hash;
}

int main(int argc, char** argv) {
    const char *romPath = NULL, *outDir = NULL, *keysPath = NULL;
    long frames = -1, sramSize = 0;
    SnesCartridge cart = {0};
    cart.mapping = SNES_LOROM;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        /* An option that lacks its value fails this test and ends in the last branch, which prints
           the usage; so does a second ROM path. */
        if (!strcmp(arg, "--frames") && i + 1 < argc) {
            frames = strtol(argv[++i], NULL, 10);
        } else if (!strcmp(arg, "--out") && i + 1 < argc) {
            outDir = argv[++i];
        } else if (!strcmp(arg, "--map") && i + 1 < argc) {
            const char* map = argv[++i];
            if (!strcmp(map, "lorom"))
                cart.mapping = SNES_LOROM;
            else if (!strcmp(map, "hirom"))
                cart.mapping = SNES_HIROM;
            else if (!strcmp(map, "exhirom"))
                cart.mapping = SNES_EXHIROM;
            else
                usage();
        } else if (!strcmp(arg, "--sram") && i + 1 < argc) {
            sramSize = strtol(argv[++i], NULL, 10);
        } else if (!strcmp(arg, "--pal")) {
            cart.pal = true;
        } else if (!strcmp(arg, "--keys") && i + 1 < argc) {
            keysPath = argv[++i];
        } else if (arg[0] != '-' && !romPath) {
            romPath = arg;
        } else {
            usage();
        }
    }
    /* frames starts at -1, so leaving out --frames is caught here, while 0 is accepted and dumps
       the state right after power-on. */
    if (!romPath || !outDir || frames < 0 || sramSize < 0) usage();

    uint32_t romSize;
    uint8_t* rom = read_file(romPath, &romSize);
    cart.rom = rom;
    cart.romSize = romSize;
    uint8_t* sram = NULL;
    if (sramSize > 0) {
        sram = calloc(1, (size_t)sramSize);
        if (!sram) fail("out of memory for", "save RAM");
        /* The same buffer is dumped as sram.bin after the run, so it must stay allocated until
           then. */
        cart.sram = sram;
        cart.sramSize = (uint32_t)sramSize;
    }
    size_t keyCount = 0, nextKey = 0;
    KeyChange* keys = keysPath ? read_keys(keysPath, &keyCount) : NULL;
    /* An existing directory is fine, and files of the same names in it are overwritten. */
    if (make_dir(outDir) != 0 && errno != EEXIST) fail("can't make", outDir);

    Snes* s = malloc(sizeof *s);
    if (!s) fail("out of memory for", "the machine");
    snes_power(s, &cart);
    char framesPath[4096];
    snprintf(framesPath, sizeof framesPath, "%s/frames.txt", outDir);
    FILE* framesFile = fopen(framesPath, "w");
    if (!framesFile) fail("can't write", framesPath);
    for (long frame = 0; frame < frames; frame++) {
        /* Applies every change due by this frame before it runs; where several are due, the last
           one wins. With changes at frames 0 and 3, the first set is passed before frame 0 and the
           next before frame 3. */
        while (nextKey < keyCount && keys[nextKey].frame <= (unsigned long)frame) {
            snes_set_joypad(s, 0, keys[nextKey].buttons);
            nextKey++;
        }
        snes_run_frame(s);
        /* The 64-bit FNV-1a start value, set anew for each frame, so a line depends only on the
           memory after that frame. The block order is part of the result: changing it changes
           every hash. */
        uint64_t hash = 0xcbf29ce484222325ull;
        hash = fnv1a(hash, s->wram, sizeof s->wram);
        hash = fnv1a(hash, s->vram, sizeof s->vram);
        hash = fnv1a(hash, s->cgram, sizeof s->cgram);
        hash = fnv1a(hash, s->oam, sizeof s->oam);
        fprintf(framesFile, "%ld %016llx\n", frame, (unsigned long long)hash);
    }
    /* Closing flushes the last lines, so a full disk may show only here. */
    if (fclose(framesFile) != 0) fail("can't write", framesPath);

    write_file(outDir, "wram.bin", s->wram, sizeof s->wram);
    write_file(outDir, "vram.bin", s->vram, sizeof s->vram);
    write_file(outDir, "cgram.bin", s->cgram, sizeof s->cgram);
    write_file(outDir, "oam.bin", s->oam, sizeof s->oam);
    if (sram) write_file(outDir, "sram.bin", sram, (size_t)sramSize);
    char cpuText[128];
    const SnesCpu* c = &s->cpu;
    /* n counts the characters without the closing NUL, so cpu.txt holds just the line of text. The
       buffer has to stay larger than the longest line, as n is also the number of bytes written. */
    int n = snprintf(cpuText, sizeof cpuText,
                     "PB:PC=%02X:%04X A=%04X X=%04X Y=%04X S=%04X D=%04X DB=%02X P=%02X E=%u\n", c->pb, c->pc,
                     c->a, c->x, c->y, c->s, c->d, c->db, c->p, c->e);
    write_file(outDir, "cpu.txt", cpuText, (size_t)n);
    free(s);
    free(sram);
    free(keys);
    free(rom);
    return 0;
}
