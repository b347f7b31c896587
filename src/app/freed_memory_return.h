// Gives the memory a flood of bus calls took back to the system. glibc keeps freed pages for
// ever; the answers refused to a flood are freed only as the bus takes them, which goes on for
// a while after the last call, so the pages are handed back each second until ten seconds
// have passed without a refusal.
#pragma once

#include <QObject>
#include <QTimer>

namespace qozvar {

class FreedMemoryReturn {
 public:
  FreedMemoryReturn();

  // A call has been refused.
  void NoteRefusal();

 private:
  void OnTick();

  QTimer ticks_;
  bool refused_since_tick_ = false;
  int quiet_ticks_ = 0;
};

}  // namespace qozvar
