// The device of a program run without a screen (scoreclean --list, --yes):
// the machine's clock, delays and table as the edition's own device has
// them; nothing is shown, no key is read, nothing sounds or prints.
#pragma once

#include <string_view>

#include "kit/device.h"

template <typename machine_device>
class screenless_device : public machine_device {
   public:
    using machine_device::machine_device;
    void present(const kit::console_model&) override {}
    kit::key_stroke read_key() override { return {27, 0}; }
    bool key_waiting() override { return false; }
    void tone(int) override {}
    void beep() override {}
    bool printer_open(std::string_view) override { return false; }
    bool printer_write(std::string_view) override { return false; }
    bool printer_close(bool) override { return false; }
};
