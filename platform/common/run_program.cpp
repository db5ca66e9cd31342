/*
 * Runs a program with the given device set and turns its ending, a plain return or one of three
 * kinds of exception, into an exit status and a report line.
 */
#include "platform/common/run_program.h"

#include <exception>

#include "kit/console.h"

namespace {

// Takes the device away on every way out.
struct installed_device {
    explicit installed_device(kit::device& device) { kit::set_device(&device); }
    ~installed_device() { kit::set_device(nullptr); }
    installed_device(const installed_device&) = delete;
    installed_device& operator=(const installed_device&) = delete;
};

}  // namespace

program_outcome run_program(kit::device& device, const std::function<void()>& program) {
    // Declared outside the try, so the device is still set while a handler builds its report.
    installed_device installed(device);
    try {
        program();
    } catch (const kit::program_end& end) {
        return {end.code, kit::report_line(end)};
    } catch (const machine_lost& lost) {
        return {1, lost.report};
    } catch (const std::exception& failure) {
        return {1, std::string("internal error: ") + failure.what()};
    }
    return {};
}
