// The logs of the checks, made by hand from the monitor's line layout.
#include "qxhost/check_logs.h"

#include <cstdio>

namespace qxhost {

std::string Header() {
    return "Quintavo hardware monitor log\r\n"
           "Date Time Counter GPU_temperature GPU_clock GPU_voltage Fan_speed\r\n"
           "----\r\n";
}

std::string Reading(int counter, const std::string& temperature, const std::string& clock, const std::string& voltage,
                    const std::string& fan) {
    char head[40];
    // The time is the counter as minutes and seconds: counter 75 gives "18:01:15 75 ", while the
    // date and hour stay fixed.
    snprintf(head, sizeof head, "13.12.26 18:%02d:%02d %d ", counter / 60 % 60, counter % 60, counter);
    // The unit follows each value with no space, and " #" comes before each following value.
    return head + temperature + "\xB0" "C #" + clock + "MH #" + voltage + "Volt #" + fan + "_rpm\r\n";
}

std::string LowReadings(int counter, int count) {
    std::string readings;
    for (int i = 0; i < count; ++i) {
        // i = 12 gives n "2" and nn "22", so the values are temperature 32,5, clock 1022, voltage
        // 1.02 and fan 522.
        std::string n = std::to_string(i % 10), nn = std::to_string(10 + i % 90);
        readings += Reading(counter + i, "3" + n + ",5", "10" + nn, "1.0" + n, "5" + nn);
    }
    return readings;
}

std::string LongLog(const char* peak, const char* last) {
    std::string log = Header();
    for (int i = 0; i < 300; ++i) {
        // Other readings cycle from 40,0 to 49,0 by i % 10; reading 150 holds peak and reading 299
        // holds last.
        std::string temperature = i == 150 ? peak : i == 299 ? last : "4" + std::to_string(i % 10) + ",0";
        log += Reading(i, temperature, "1200", "1.35", "980");
    }
    return log;
}

}  // namespace qxhost
