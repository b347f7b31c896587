/*
 * A refusal starts a one-second timer; each tick trims the heap under glibc, and the tenth tick in
 * a row without a new refusal stops the timer.
 */
#include "app/freed_memory_return.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace qozvar {
namespace {

constexpr int kTickMs = 1000;
constexpr int kQuietTicksBeforeStop = 10;

}  // namespace

FreedMemoryReturn::FreedMemoryReturn() {
  ticks_.setInterval(kTickMs);
  QObject::connect(&ticks_, &QTimer::timeout, [this] { OnTick(); });
}

void FreedMemoryReturn::NoteRefusal() {
  refused_since_tick_ = true;
  if (!ticks_.isActive()) ticks_.start();
}

void FreedMemoryReturn::OnTick() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
  if (refused_since_tick_) {
    refused_since_tick_ = false;
    quiet_ticks_ = 0;
  } else if (++quiet_ticks_ >= kQuietTicksBeforeStop) {
    ticks_.stop();
    // NoteRefusal may start the timer again later, and that run needs its full ten ticks.
    quiet_ticks_ = 0;
  }
}

}  // namespace qozvar
