#include "progress.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace faldrane::cli {

bool stderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

ProgressBar::ProgressBar(std::string label, bool enabled) : m_label(std::move(label)), m_enabled(enabled) {}

ProgressBar::~ProgressBar() {
    finish();
}

void ProgressBar::update(uint64_t done, uint64_t total, const std::string& detail) {
    if (!m_enabled) return;
    if (done > total) done = total;
    int permille = total == 0 ? 1000 : static_cast<int>(done * 1000 / total);
    if (permille == m_lastPermille && detail == m_lastDetail) return;
    m_lastPermille = permille;
    m_lastDetail = detail;

    constexpr int kWidth = 30;
    int filled = permille * kWidth / 1000;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '-');
    // "\033[K" clears what a longer earlier line left behind.
    std::fprintf(stderr, "\r%-8s [%s] %3d%% %s\033[K", m_label.c_str(), bar.c_str(), permille / 10,
                 detail.c_str());
    std::fflush(stderr);
    m_drawn = true;
}

void ProgressBar::finish() {
    if (!m_drawn) return;
    std::fputc('\n', stderr);
    std::fflush(stderr);
    m_drawn = false;
}

} // namespace faldrane::cli
