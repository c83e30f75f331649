#pragma once
// Resident memory of this process, from /proc/self.

#include <fstream>
#include <string>

namespace lumikko::bench {

// A line of /proc/self/status in MiB: VmRSS (now) or VmHWM (peak).
inline double status_mib(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

// Sets the peak (VmHWM) back to what is resident now; false where the kernel
// does not allow it.
inline bool reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

} // namespace lumikko::bench
