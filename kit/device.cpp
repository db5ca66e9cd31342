#include "kit/device.h"

#include <stdexcept>

namespace {
device* installed = nullptr;
}

device& current_device() {
    if (!installed) throw std::logic_error("no device installed");
    return *installed;
}

void set_device(device* d) { installed = d; }
