/*
 * Reaches the installed device through the pointer in console, and supplies the default, throwing
 * end.
 */
#include "kit/device.h"

#include <stdexcept>

#include "kit/console.h"

namespace kit {

device& current_device() {
    if (!console.dev) throw std::logic_error("no device installed");
    return *console.dev;
}

void set_device(device* d) { console.dev = d; }

void device::end(const program_end& end) { throw end; }

}  // namespace kit
