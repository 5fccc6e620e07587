// A one-line progress bar on standard error, drawn only when standard error is a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace faldrane::cli {

bool stderrIsTerminal();

class ProgressBar {
  public:
    ProgressBar(std::string label, bool enabled);
    ~ProgressBar(); // ends the line if anything was drawn
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Redraws when the shown fraction changes; total 0 counts as nothing to do.
    void update(uint64_t done, uint64_t total, const std::string& detail = {});
    void finish();

  private:
    std::string m_label;
    bool m_enabled;
    bool m_drawn = false;
    int m_lastPercent = -1;
    std::string m_lastDetail;
    size_t m_lastLength = 0;
};

} // namespace faldrane::cli
