#include "core/rom_intake.h"

#include "core/rom_probe.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace faldrane {

namespace {

namespace fs = std::filesystem;

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return lowerAscii(c); });
    return out;
}

struct KnownExtension {
    std::string_view extension; // lower case, without the dot
    std::string_view kind;
};

// Files that lie beside ROMs in a collection and are something else.
constexpr KnownExtension kNotRoms[] = {
    {"txt", "text file"},      {"nfo", "text file"},      {"diz", "text file"},
    {"md", "text file"},       {"htm", "text file"},      {"html", "text file"},
    {"xml", "text file"},      {"json", "text file"},     {"ini", "text file"},
    {"cfg", "text file"},      {"log", "text file"},      {"csv", "text file"},
    {"png", "picture"},        {"jpg", "picture"},        {"jpeg", "picture"},
    {"gif", "picture"},        {"bmp", "picture"},        {"webp", "picture"},
    {"tif", "picture"},        {"tiff", "picture"},       {"ico", "picture"},
    {"pdf", "document"},       {"doc", "document"},       {"docx", "document"},
    {"odt", "document"},       {"rtf", "document"},       {"srm", "save file"},
    {"sav", "save file"},      {"zst", "save state"},     {"frz", "save state"},
    {"ips", "patch"},          {"bps", "patch"},          {"ups", "patch"},
    {"xdelta", "patch"},       {"sfv", "checksum file"},  {"md5", "checksum file"},
    {"sha1", "checksum file"}, {"7z", "7-Zip archive"},   {"rar", "RAR archive"},
    {"gz", "gzip file"},       {"tar", "tar archive"},    {"xz", "xz file"},
    {"bz2", "bzip2 file"},     {"mp3", "sound file"},     {"ogg", "sound file"},
    {"wav", "sound file"},     {"flac", "sound file"},    {"spc", "sound file"},
    {"mp4", "video"},          {"avi", "video"},          {"mkv", "video"},
    {"exe", "program"},        {"dll", "program"},        {"gba", "GBA cartridge image"},
    {"db", "database"},        {"ds_store", "folder settings"},
    // Until the image writer reads ROMs from archives, a zip archive is refused by name
    // rather than written into the image as its packed bytes.
    {"zip", "zip archive"},
};

// Orders paths by their components, each compared with letters folded to lower case; paths
// that differ only in case keep a fixed order by their bytes.
bool namesBefore(const fs::path& a, const fs::path& b) {
    auto folded = [](const fs::path& p) {
        std::vector<std::string> parts;
        for (const fs::path& part : p)
            parts.push_back(lowerAscii(part.string()));
        return parts;
    };
    std::vector<std::string> fa = folded(a), fb = folded(b);
    if (fa != fb) return fa < fb;
    return a.native() < b.native();
}

void addFolder(const fs::path& folder, std::vector<std::string>& out) {
    std::vector<fs::path> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        uint64_t size = it->file_size(typeError);
        if (typeError) continue;
        if (notRomReason(it->path().filename().string(), size)) continue;
        files.push_back(it->path());
    }
    std::sort(files.begin(), files.end(), [&folder](const fs::path& a, const fs::path& b) {
        return namesBefore(a.lexically_relative(folder), b.lexically_relative(folder));
    });
    for (const fs::path& file : files)
        out.push_back(file.string());
}

} // namespace

std::optional<std::string_view> notRomReason(std::string_view fileName, uint64_t fileSize) {
    size_t dot = fileName.find_last_of('.');
    if (dot != std::string_view::npos) {
        std::string extension = lowerAscii(fileName.substr(dot + 1));
        for (const KnownExtension& known : kNotRoms)
            if (known.extension == extension) return known.kind;
    }
    if (fileSize == 0) return "empty file";
    const uint64_t padded = padTo4(fileSize);
    if (padded - headerSkipFor(padded) == 0) return "nothing behind its copier header";
    return std::nullopt;
}

std::optional<std::string_view> notRomFileReason(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    uint64_t size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return notRomReason(fs::path(path).filename().string(), size);
}

std::vector<std::string> expandRomPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (fs::is_directory(path, ec))
            addFolder(path, out);
        else
            out.push_back(path);
    }
    return out;
}

} // namespace faldrane
