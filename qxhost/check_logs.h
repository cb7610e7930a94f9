// Logs as the monitor writes them, for selfcheck's checks: three header lines, then a
// line a reading, each value with its unit as the monitor puts it around it.
#pragma once

#include <string>

namespace qxhost {

std::string Header();

// One reading: the date, the time and a counter, then the four values: a temperature
// ("45,5" written "45,5°C"), a clock ("#1200MH"), a voltage ("#1.35Volt"), a fan speed
// ("#980_rpm").
std::string Reading(int counter, const std::string& temperature, const std::string& clock, const std::string& voltage,
                    const std::string& fan);

// Readings from counter on whose values stay below every value the checks append:
// temperatures 30,5 to 39,5, clocks 1010 to 1099, voltages 1.00 to 1.09, fans 510 to 599.
std::string LowReadings(int counter, int count);

// A log of some 15 KiB (the plug-in may go on from where its last re-read ended): 300
// readings, the temperatures 40,0 to 49,0, but for peak in reading 150 and last in the last.
std::string LongLog(const char* peak, const char* last);

}  // namespace qxhost
