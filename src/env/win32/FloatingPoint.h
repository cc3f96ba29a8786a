// The floating-point units of a Windows process, set as the money rules need
// them.
//
// The money rules compute in x87 extended precision (a 64-bit significand)
// with rounding to nearest, and detect their faults themselves. The control
// word a Windows process starts with is whatever its start-up code left
// (Windows' own default is a 53-bit significand), so each program sets it
// first thing, before anything is computed.
#pragma once

namespace korvu {

// The x87 unit to 64-bit precision, rounding to nearest, every exception
// masked; the SSE unit (doubles) to rounding to nearest, every exception
// masked, subnormals kept (no flush to zero).
void PinFloatingPoint();

}  // namespace korvu
