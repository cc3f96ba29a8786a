#include "env/win32/FloatingPoint.h"

namespace korvu {

void PinFloatingPoint() {
  unsigned short x87 = 0;
  __asm__ volatile("fnstcw %0" : "=m"(x87));
  // Exception masks (bits 0-5) set, precision control (8-9) 11, rounding
  // control (10-11) 00.
  x87 = static_cast<unsigned short>((x87 & ~0x0F3Fu) | 0x0300u | 0x003Fu);
  __asm__ volatile("fldcw %0" : : "m"(x87));

  unsigned int sse = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(sse));
  // Masks (bits 7-12) set; denormals-are-zero (6), rounding (13-14) and
  // flush-to-zero (15) cleared.
  sse = (sse & ~0xFFC0u) | 0x1F80u;
  __asm__ volatile("ldmxcsr %0" : : "m"(sse));
}

}  // namespace korvu
