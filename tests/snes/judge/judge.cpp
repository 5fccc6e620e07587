/*
 * Runs a ROM in a libretro core loaded at run time and brings back what the machine did: frame
 * size, region, frame count and memory contents. Judge::open finds and binds the core once, and
 * Judge::run takes it through a whole life from init to deinit. While it runs, the core calls
 * plain functions for video and input, which find the current run through g_session. That shared
 * state allows one run at a time.
 */
#include "judge.h"

#include <libretro.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

// The core seeds the machine's power-on memory from the time of day; a fixed time makes every
// run the same. Exported from the program (-rdynamic), so that the core binds to it.
extern "C" time_t time(time_t* t) {
    const time_t fixed = 1700000000;
    if (t) *t = fixed;
    return fixed;
}

// Leaks inside the core are not ours to find: the sanitizer builds' leak check leaves them out.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:bsnes_mercury_accuracy_libretro.so\n";
}

namespace faldrane::snes {

namespace {

// The leak suppression above names the same file, so the two must change together.
constexpr const char* kCoreFile = "bsnes_mercury_accuracy_libretro.so";

// The core's entry points.
struct CoreApi {
    void (*init)();
    void (*deinit)();
    void (*setEnvironment)(retro_environment_t);
    void (*setVideoRefresh)(retro_video_refresh_t);
    void (*setAudioSample)(retro_audio_sample_t);
    void (*setAudioSampleBatch)(retro_audio_sample_batch_t);
    void (*setInputPoll)(retro_input_poll_t);
    void (*setInputState)(retro_input_state_t);
    void (*setControllerPortDevice)(unsigned, unsigned);
    bool (*loadGame)(const retro_game_info*);
    void (*unloadGame)();
    void (*run)();
    unsigned (*getRegion)();
    void* (*getMemoryData)(unsigned);
    size_t (*getMemorySize)(unsigned);
};

// What the callbacks see while a ROM runs: they are plain functions, so it is one static.
struct Session {
    const JudgeRun* run = nullptr;
    JudgeResult* result = nullptr;
    int frame = 0;
};
Session g_session;

// The core's messages say how it took the ROM; they are not ours to print.
void quietLog(retro_log_level, const char*, ...) {}

bool environment(unsigned cmd, void* data) {
    switch (cmd) {
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        // Accepting only this format is what lets videoRefresh read each pixel as 32 bits.
        return *static_cast<const retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        static_cast<retro_log_callback*>(data)->log = quietLog;
        return true;
    // False tells the core not to send a null picture for a repeated frame, so onFrame gets pixels
    // for those as well.
    case RETRO_ENVIRONMENT_GET_CAN_DUPE:
        *static_cast<bool*>(data) = false;
        return true;
    default:
        return false;
    }
}

// Records the size as the core gave it, even without pixels or onFrame, while the Picture handed
// on is halved where needed. A 512 x 448 frame leaves frameWidth at 512 but makes a 256 x 224
// picture.
void videoRefresh(const void* data, unsigned width, unsigned height, size_t pitch) {
    JudgeResult& result = *g_session.result;
    result.frameWidth = static_cast<int>(width);
    result.frameHeight = static_cast<int>(height);
    if (!data || !g_session.run->onFrame) return;
    // Wide frames carry each pixel twice, tall ones two fields: take one of each pair. The second
    // of a pixel pair is the main screen's (the first of the leftmost pair differs).
    const unsigned stepX = width >= 512 ? 2 : 1;
    const unsigned stepY = height >= 448 ? 2 : 1;
    Picture picture;
    picture.width = static_cast<int>(width / stepX);
    picture.height = static_cast<int>(height / stepY);
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; y++) {
        // pitch counts bytes and may be larger than the visible row, so the row's start is worked
        // out on a byte pointer before the cast.
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data) + y * stepY * pitch);
        // With stepX 2, x = 0 reads column 1 and x = 255 reads column 511; with stepX 1 the column
        // is x itself. The mask clears the unused top byte of XRGB8888.
        for (int x = 0; x < picture.width; x++)
            picture.pixels[static_cast<size_t>(y) * picture.width + x] =
                row[x * stepX + stepX - 1] & 0xFFFFFF;
    }
    g_session.run->onFrame(g_session.frame, picture);
}

void audioSample(int16_t, int16_t) {}
size_t audioSampleBatch(const int16_t*, size_t frames) {
    // Claims all frames as consumed, so the core has no reason to send them again.
    return frames;
}
void inputPoll() {}

int16_t inputState(unsigned port, unsigned device, unsigned, unsigned id) {
    if (port != 0 || device != RETRO_DEVICE_JOYPAD || id > RETRO_DEVICE_ID_JOYPAD_R) return 0;
    // The libretro ids 0 (B) to 11 (R) follow the order of the SNES joypad register from its top
    // bit down, so B is bit 15 and R is bit 4.
    return (g_session.run->keys.buttonsAt(g_session.frame) >> (15 - id)) & 1;
}

// Copies the bytes, because the core's own memory is not to be used after the game is unloaded.
// Memory the core does not offer becomes an empty vector.
std::vector<uint8_t> memory(const CoreApi& api, unsigned id) {
    const auto* data = static_cast<const uint8_t*>(api.getMemoryData(id));
    size_t size = api.getMemorySize(id);
    return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

} // namespace

struct Judge::Core {
    void* handle = nullptr;
    CoreApi api{};
};

std::vector<std::string> Judge::corePaths() {
    // A path from the environment replaces the built-in folders altogether; an empty value counts
    // as not set.
    if (const char* path = std::getenv("FALDRANE_SNES_JUDGE_CORE"); path && *path) return {path};
    std::vector<std::string> paths;
    for (const char* dir : {FALDRANE_LIBRETRO_DIRS})
        paths.push_back(std::string(dir) + "/" + kCoreFile);
    return paths;
}

// Both outcomes are remembered for the life of the process: a loaded core is handed out again, and
// a failure repeats its first message without another search.
Judge* Judge::open(std::string& error) {
    static Judge judge;
    static std::string openError;
    if (judge.m_core) return &judge;
    if (!openError.empty()) {
        error = openError;
        return nullptr;
    }
    std::string looked;
    void* handle = nullptr;
    for (const std::string& path : corePaths()) {
        looked += (looked.empty() ? "" : ", ") + path;
        // RTLD_NOW resolves the core's symbols here, so a missing one is reported as a load error
        // and does not surface in the middle of a run.
        if (std::filesystem::exists(path) && (handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))) break;
        // dlerror has a message only after a failed dlopen, so its text is added just for files
        // that exist; a missing file is listed by path alone.
        if (std::filesystem::exists(path)) looked += std::string(" (") + dlerror() + ")";
    }
    if (!handle) {
        openError = std::string("the SNES judge, the libretro core ") + kCoreFile +
                    " (package libretro-bsnes-mercury-accuracy), cannot be loaded from " + looked +
                    ": run scripts/install.sh test";
        error = openError;
        return nullptr;
    }
    auto* core = new Core;
    core->handle = handle;
    bool complete = true;
    auto bind = [&](auto& function, const char* name) {
        void* symbol = dlsym(handle, name);
        // Once false it stays false, so a single check after the last bind covers every entry
        // point.
        complete = complete && symbol;
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
    };
    CoreApi& api = core->api;
    bind(api.init, "retro_init");
    bind(api.deinit, "retro_deinit");
    bind(api.setEnvironment, "retro_set_environment");
    bind(api.setVideoRefresh, "retro_set_video_refresh");
    bind(api.setAudioSample, "retro_set_audio_sample");
    bind(api.setAudioSampleBatch, "retro_set_audio_sample_batch");
    bind(api.setInputPoll, "retro_set_input_poll");
    bind(api.setInputState, "retro_set_input_state");
    bind(api.setControllerPortDevice, "retro_set_controller_port_device");
    bind(api.loadGame, "retro_load_game");
    bind(api.unloadGame, "retro_unload_game");
    bind(api.run, "retro_run");
    bind(api.getRegion, "retro_get_region");
    bind(api.getMemoryData, "retro_get_memory_data");
    bind(api.getMemorySize, "retro_get_memory_size");
    if (!complete) {
        openError = std::string("the libretro core ") + kCoreFile + " lacks a libretro entry point";
        error = openError;
        delete core;
        return nullptr;
    }
    judge.m_core = core;
    return &judge;
}

std::optional<JudgeResult> Judge::run(const JudgeRun& run, std::string& error) {
    const CoreApi& api = m_core->api;
    JudgeResult result;
    // Must come before the core is touched, since the callbacks read it without checking for null.
    g_session = Session{&run, &result, 0};

    // libretro wants the environment callback set before init, and the other callbacks before the
    // first frame.
    api.setEnvironment(environment);
    api.init();
    api.setVideoRefresh(videoRefresh);
    api.setAudioSample(audioSample);
    api.setAudioSampleBatch(audioSampleBatch);
    api.setInputPoll(inputPoll);
    api.setInputState(inputState);

    retro_game_info game{};
    // The ROM itself is passed in memory, so the path serves as a name and run.rom has to stay in
    // place during the run.
    game.path = "judged.sfc";
    game.data = run.rom.data();
    game.size = run.rom.size();
    if (!api.loadGame(&game)) {
        // No game was loaded, so there is nothing to unload before deinit.
        api.deinit();
        error = "the judge does not take the ROM";
        return std::nullopt;
    }
    api.setControllerPortDevice(0, RETRO_DEVICE_JOYPAD);
    api.setControllerPortDevice(1, RETRO_DEVICE_JOYPAD);
    result.pal = api.getRegion() == RETRO_REGION_PAL;
    // Fetched once after loading and read again after each frame, so until sees the memory as it
    // is at that moment.
    const auto* wram = static_cast<const uint8_t*>(api.getMemoryData(RETRO_MEMORY_SYSTEM_RAM));
    const size_t wramSize = api.getMemorySize(RETRO_MEMORY_SYSTEM_RAM);
    while (g_session.frame < run.frames) {
        api.run();
        // The callbacks see the first frame as number 0. Counting before until is asked makes the
        // total include the frame that satisfied it: a stop after the first frame gives 1.
        g_session.frame++;
        if (run.until && wram && run.until({wram, wramSize})) break;
    }
    result.frames = g_session.frame;

    // The copies must be taken before unloadGame.
    result.wram = memory(api, RETRO_MEMORY_SYSTEM_RAM);
    result.vram = memory(api, RETRO_MEMORY_VIDEO_RAM);
    result.sram = memory(api, RETRO_MEMORY_SAVE_RAM);
    api.unloadGame();
    api.deinit();
    // Drops the pointers to run and result, which are about to go out of use.
    g_session = Session{};
    return result;
}

} // namespace faldrane::snes
