// The device of scoreclean run without a screen (--list, --yes): the
// machine's clock, delays and table; nothing is shown, no key is read,
// nothing sounds or prints.
#pragma once

#include <string>

#include "platform/windows/console_device.h"

class console_batch_device : public console_device {
   public:
    explicit console_batch_device(std::wstring table_path) : console_device(std::move(table_path)) {}
    void present(const kit::console_model&) override {}
    kit::key_stroke read_key() override { return {27, 0}; }
    bool key_waiting() override { return false; }
    void tone(int) override {}
    void beep() override {}
    bool printer_open(std::string_view) override { return false; }
    bool printer_write(std::string_view) override { return false; }
    bool printer_close(bool) override { return false; }
};
