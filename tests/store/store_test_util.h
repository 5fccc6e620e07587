// Scratch folders and whole-file helpers for the store tests.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace faldrane::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(std::string_view name) const { return (m_path / std::string(name)).string(); }
    // Names of the entries in the folder, sorted, for checks that nothing was left behind.
    std::string listing() const;

  private:
    std::filesystem::path m_path;
};

void writeFile(const std::string& path, std::string_view bytes);
std::string readFile(const std::string& path); // "" when missing

} // namespace faldrane::test
