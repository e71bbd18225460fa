/*
 * Keeps a generation, the duration and the position in one 64-bit atomic word. Reports from the
 * event thread and reads on the main thread therefore never see a mixed pair, and a report whose
 * ticket predates a Reset is refused.
 */
#include "player/video_progress.h"

#include "core/events.h"

#include <cmath>

namespace {

// One word: 8 bits of generation, then the duration (centiseconds + 1, 0 while unknown) and
// the position (centiseconds), 28 bits each.
constexpr int kGenShift = 56;
constexpr int kTotalShift = 28;
// 2^28 - 1 centiseconds, roughly 745 hours, is the largest value a field holds.
constexpr uint64_t kField = (uint64_t(1) << 28) - 1;

uint64_t Centis(double seconds)
{
    // Negative values, zero and NaN all give 0.
    if (!(seconds > 0))
        return 0;
    const double cs = std::round(seconds * 100);
    // The cap is kField - 1, so that the duration's +1 still fits in its field.
    return cs >= double(kField - 1) ? kField - 1 : uint64_t(cs);
}

}  // namespace

void TVideoProgress::Reset()
{
    uint64_t old = m_word.load();
    // Raises the generation and zeroes both fields, so readers see 0 until the next report.
    while (!m_word.compare_exchange_weak(old, ((old >> kGenShift) + 1) << kGenShift)) {
    }
}

bool TVideoProgress::Report(Ticket t, double curSec, double totalSec)
{
    const uint64_t gen = t >> kGenShift;
    // Duration 12.34 s with position 3.5 s stores 1235 and 350, because the +1 leaves 0 free to
    // mean unknown.
    const uint64_t total = totalSec > 0 ? Centis(totalSec) + 1 : 0;
    const uint64_t word = (gen << kGenShift) | (total << kTotalShift) | Centis(curSec);
    uint64_t expected = m_word.load();
    // A failed exchange reloads `expected`. The loop ends with false once a Reset has changed the
    // generation.
    while ((expected >> kGenShift) == gen) {
        if (m_word.compare_exchange_weak(expected, word))
            return true;
    }
    return false;
}

double TVideoProgress::CurSec() const
{
    return double(m_word.load() & kField) / 100.0;
}

double TVideoProgress::TotalSec() const
{
    const uint64_t total = (m_word.load() >> kTotalShift) & kField;
    return total == 0 ? 0.0 : double(total - 1) / 100.0;
}

bool TVideoProgress::FileEnded(double curSec, double totalSec, bool playerAtEnd)
{
    if (playerAtEnd)
        return true;
    // With a total of 10 s, position 9 s counts as ended. A 2 s clip never ends by position. The
    // 1e-9 absorbs rounding.
    return totalSec > 2 && totalSec - curSec <= 1 + 1e-9;
}

TVideoProgressEvent::TVideoProgressEvent(std::shared_ptr<std::atomic<bool>> pending)
    : QEvent(WM_VIDEO_PROGRESS), m_pending(std::move(pending))
{
}

TVideoProgressEvent::~TVideoProgressEvent()
{
    // Handled or dropped: the next report may post again.
    m_pending->store(false);
}
