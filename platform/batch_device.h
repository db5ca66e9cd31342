// The device of a program run without a screen (scoreclean --list, --yes):
// the real machine's clock, delays and table; nothing is shown, no key is
// read, nothing sounds or prints.
#pragma once

#include <string>

#include "platform/real_device.h"

class batch_device : public real_device {
   public:
    explicit batch_device(std::string table_path) : real_device(std::move(table_path)) {}
    void present(const kit::console_model&) override {}
    kit::key_stroke read_key() override { return {27, 0}; }
    bool key_waiting() override { return false; }
    void tone(int) override {}
    void beep() override {}
    bool printer_open(std::string_view) override { return false; }
    bool printer_write(std::string_view) override { return false; }
    bool printer_close(bool) override { return false; }
};
