/*
 * Draws a progress bar on standard error, on one line that each update overwrites after a carriage
 * return. A repeated state draws nothing, and finish, which the destructor also calls, ends the
 * line.
 */
#include "progress.h"

#include "report.h"

#include <algorithm>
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
    // A total of 0 counts as complete, which also avoids dividing by zero.
    int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    if (percent == m_lastPercent && detail == m_lastDetail) return;
    m_lastPercent = percent;
    m_lastDetail = detail;

    constexpr int kWidth = 30;
    // Rounds down: 99 percent fills 29 of 30 places, so the bar is full only at 100.
    int filled = percent * kWidth / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '-');
    char line[256];
    int n = std::snprintf(line, sizeof line, "%-8s [%s] %3d%% %s", m_label.c_str(), bar.c_str(), percent,
                          visibleText(detail).c_str());
    // snprintf returns the length it wanted, which can exceed the buffer.
    size_t length = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof line - 1);
    // Spaces over what a longer earlier line left behind: no terminal escapes, which not every
    // console understands.
    std::string text(line, length);
    if (length < m_lastLength) text.append(m_lastLength - length, ' ');
    // Kept without the padding, so that the next line covers only visible text.
    m_lastLength = length;
    std::fprintf(stderr, "\r%s", text.c_str());
    std::fflush(stderr);
    m_drawn = true;
}

void ProgressBar::finish() {
    // Makes a second call harmless, such as the destructor's after an explicit finish.
    if (!m_drawn) return;
    std::fputc('\n', stderr);
    std::fflush(stderr);
    m_drawn = false;
}

} // namespace faldrane::cli
