// The device on the real machine: the terminal screen and keyboard, the
// speaker, the printer and the local clock.
#pragma once

#include <string>

#include "kit/device.h"
#include "platform/terminal/posix_store.h"

class real_device : public kit::device {
   public:
    // The table is kept in the file `table_path` (pfile.dat in the current folder).
    explicit real_device(std::string table_path = "pfile.dat") : table(std::move(table_path)) {}
    // The table is kept in `store` (a class's table through its open files).
    explicit real_device(kit::table_store& store) : in_use(&store) {}
    void present(const kit::console_model& model) override;
    kit::key_stroke read_key() override;
    bool key_waiting() override;
    void tone(int hz) override;
    void beep() override;
    void delay(int ms) override;
    kit::clock_reading now() override;
    std::int64_t monotonic_ms() override;
    kit::table_store& store() override { return *in_use; }
    std::string account_name() override;
    bool printer_open(std::string_view probe) override;
    bool printer_write(std::string_view bytes) override;
    bool printer_close(bool ok) override;

   private:
    posix_table_store table;
    kit::table_store* in_use = &table;
};
