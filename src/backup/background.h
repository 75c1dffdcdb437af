#pragma once

// A backup reads and writes hundreds of megabytes while the cashier works: its thread gives way
// to the window for the processor and the disk.
namespace background {

// Lowers the calling thread (and the threads it starts later) to the idle class: the processor
// only when no other thread wants it (SCHED_IDLE, the lowest nice), the disk only when no
// other reads or writes wait (the idle I/O class, where the disk's scheduler has classes).
// Gives whether the processor's part took; elsewhere than on Linux it does nothing.
bool lowerThisThread();

}  // namespace background
