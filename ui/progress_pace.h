// When the window of a long command is brought up to date, the same for every backend: the first
// step and then at most twenty times a second, often enough to look alive and cheap next to
// reading files; the progress window shows once the command has lasted half a second.
#pragma once

#include <chrono>

namespace faldrane::ui {

inline constexpr int kProgressWindowDelayMs = 500;
inline constexpr int kProgressStepMs = 50;

class ProgressPace {
  public:
    using Clock = std::chrono::steady_clock;

    void begin() {
        m_start = Clock::now();
        m_shown = false;
    }
    // Whether this step brings the window up to date.
    bool stepDue() {
        const Clock::time_point now = Clock::now();
        if (m_shown && now - m_last < std::chrono::milliseconds(kProgressStepMs)) return false;
        m_shown = true;
        m_last = now;
        return true;
    }
    // Whether the command has lasted long enough for its progress window.
    bool windowDue() const {
        return Clock::now() - m_start >= std::chrono::milliseconds(kProgressWindowDelayMs);
    }

  private:
    Clock::time_point m_start{};
    Clock::time_point m_last{};
    bool m_shown = false;
};

} // namespace faldrane::ui
