// The device on Windows: the console's screen and keyboard, waveOut tones,
// the default printer, the local and the monotonic clock, and the table's
// file.
#pragma once

#include <string>

#include "kit/device.h"
#include "platform/windows/win_table_store.h"

class console_device : public kit::device {
   public:
    explicit console_device(std::wstring table_path) : table(std::move(table_path)) {}
    // On a table kept elsewhere (the class server's).
    explicit console_device(kit::table_store& elsewhere) : table(L"pfile.dat"), outside(&elsewhere) {}

    void present(const kit::console_model& model) override;
    kit::key_stroke read_key() override;
    bool key_waiting() override;
    void tone(int hz) override;
    void beep() override;
    void delay(int ms) override;
    kit::clock_reading now() override;
    std::int64_t monotonic_ms() override;
    kit::table_store& store() override { return outside ? *outside : table; }
    std::string account_name() override;
    bool printer_open(std::string_view probe) override;
    bool printer_write(std::string_view bytes) override;
    bool printer_close(bool ok) override;

   private:
    win_table_store table;
    kit::table_store* outside = nullptr;
};
