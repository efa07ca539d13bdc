#pragma once

// Memory figures of the running benchmark, from /proc/self/status.

#include <fstream>
#include <string>

// A field of /proc/self/status in KB, e.g. statusKb("VmRSS:"); -1 when the
// field is missing.
inline long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}
