// The device on Windows: the console's screen and keyboard, waveOut tones,
// the default printer and the local clock.
#pragma once

#include "kit/device.h"

class console_device : public device {
   public:
    void present(const console_model& model) override;
    key_stroke read_key() override;
    bool key_waiting() override;
    void tone(int hz) override;
    void beep() override;
    void delay(int ms) override;
    clock_reading now() override;
    bool printer_open(std::string_view probe) override;
    bool printer_write(std::string_view bytes) override;
    bool printer_close(bool ok) override;
};
