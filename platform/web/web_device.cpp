#include "platform/web/web_device.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kit/console.h"
#include "kit/cp437.h"
#include "kit/keys.h"
#include "platform/common/posix_clock.h"
#include "platform/web/browser.h"
#include "platform/web/screen_reading.h"
#include "platform/web/server_store.h"

namespace web {

namespace {

web_device* current = nullptr;
// The cells as last presented, kept for the page after the program ends.
screen_frame last_presented;

// The page's side of each call lives in tutor_page.js (Module.page).
// `cells`: the cells drawn, or -1 for a blink step (no present).
EM_JS(void, page_show, (const void* pixels, int x, int y, int width, int height, int cells, int blinking),
      { Module.page.show(pixels, x, y, width, height, cells, blinking); });
EM_ASYNC_JS(void, page_wait_for_key, (), { await Module.page.keyArrived(); });
// Whether the page asked, since the last time, for the results kept for the
// class server to be sent (Module.page.sendKept wakes a wait for a key).
EM_JS(int, page_send_wanted, (), { return Module.page.takeSendWish() ? 1 : 0; });
// The keys the prompt takes, 32 bytes of one bit a code (kit::allowed_keys),
// or null for any key: for the on-screen keys and the screen's text.
EM_JS(void, page_awaiting, (const void* keys), { Module.page.awaiting(keys); });
EM_ASYNC_JS(void, page_delay, (int ms), { await Module.page.delay(ms); });
// The cursor over the screen: its cell, its pixel rows there and its colour
// (a palette index), or colour -1 when it is hidden.
EM_JS(void, page_cursor, (int column, int row, int top, int bottom, int colour),
      { Module.page.cursor(column, row, top, bottom, colour); });
EM_JS(void, page_tone, (int hz), { Module.page.tone(hz); });
EM_JS(void, page_beep, (), { Module.page.beep(); });
EM_JS(double, page_monotonic_ms, (), { return performance.now(); });
EM_JS(int, page_printer_ready, (), { return Module.page.printerReady() ? 1 : 0; });
EM_JS(int, page_print, (const char* utf8), { return Module.page.print(UTF8ToString(utf8)) ? 1 : 0; });

// The printout as text for the print dialog: line ends as "\n", the other
// bytes as their glyphs.
std::string sheet_text(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        if (c == '\r' || c == '\f') continue;
        if (c == '\n')
            text += '\n';
        else
            text += kit::cp437_to_utf8(std::string_view(&c, 1));
    }
    return text;
}

}  // namespace

web_device* page_device() { return current; }
void set_page_device(web_device* device) { current = device; }

void web_device::show(const pixel_rect& changed, bool presented) {
    const long drawn = shown.cells_drawn();
    page_show(shown.pixels(), changed.x, changed.y, changed.width, changed.height,
              presented ? static_cast<int>(drawn - cells_shown) : -1, shown.blinking() ? 1 : 0);
    cells_shown = drawn;
}

void web_device::present(const kit::console_model& model) {
    screen_frame frame = frame_of(model);
    last_presented = frame;
    // The page draws the blinking cursor over the screen, so that its blink
    // leaves the screen's pixels alone (a blink costs no redraw of them).
    const int at = (frame.cursor_row - 1) * text_columns + (frame.cursor_column - 1);
    const bool on_screen = at >= 0 && at < text_columns * text_rows;
    page_cursor(frame.cursor_column, frame.cursor_row, cursor_top(frame.cursor_start), cursor_bottom(frame.cursor_end),
                frame.cursor_hidden || !on_screen ? -1 : frame.cells[static_cast<std::size_t>(at)].attr & 0x0F);
    frame.cursor_hidden = true;
    show(shown.present(frame), true);
}

void web_device::blink_tick() { show(shown.tick(), false); }

bool web_device::take_key(std::string_view dom_key, key_modifiers modifiers) {
    auto key = decode_dom_key(dom_key, modifiers);
    if (!key) return false;
    keys.push_back(*key);
    return true;
}

// Kept results go while the program waits for a key or looks for one (the
// title, the quiz's pages), on its own stack: the page cannot call into the
// program while it sleeps. Keys pressed meanwhile wait in line; nothing is
// asked of the server unless results are kept for the pupil signed in.
void web_device::send_if_wished() {
    if (page_send_wanted())
        if (class_table* served = served_class_table()) served->send_kept();
}

kit::key_stroke web_device::read_key() {
    while (keys.empty()) {
        send_if_wished();
        if (!keys.empty()) break;
        const kit::allowed_keys* awaited = kit::console.awaited_keys;
        page_awaiting(awaited ? awaited->bits.data() : nullptr);
        page_wait_for_key();
    }
    kit::key_stroke key = keys.front();
    keys.pop_front();
    return key;
}

bool web_device::key_waiting() {
    send_if_wished();
    return !keys.empty();
}
void web_device::tone(int hz) { page_tone(hz); }
void web_device::beep() { page_beep(); }
void web_device::delay(int ms) { page_delay(ms); }

kit::clock_reading web_device::now() { return posix_local_time(); }

std::int64_t web_device::monotonic_ms() { return static_cast<std::int64_t>(page_monotonic_ms()); }

kit::table_store& web_device::store() {
    static class_table* const served = served_class_table();
    if (served) return *served;
    return table;
}

// The single file has no class server's table: only the served page links
// server_store.cpp, whose definition takes the place of this one.
__attribute__((weak)) class_table* served_class_table() { return nullptr; }

// The pupil signed in to the class server that served the page
// (Module.page.account); a page opened on its own names nobody.
// clang-format off
EM_JS(char*, page_account, (), {
    const account = Module.page && Module.page.account ? String(Module.page.account) : "";
    return account ? allocateUTF8(account) : 0;
});
// clang-format on

std::string web_device::account_name() {
    char* account = page_account();
    if (!account) return {};
    std::string text = account;
    std::free(account);
    return text;
}

bool web_device::printer_open(std::string_view probe) {
    printing = page_printer_ready() != 0;
    sheet = printing ? std::string(probe) : std::string();
    return printing;
}

bool web_device::printer_write(std::string_view bytes) {
    if (!printing) return false;
    sheet += bytes;
    return true;
}

bool web_device::printer_close(bool ok) {
    const bool was_printing = printing;
    printing = false;
    if (!was_printing || !ok) return false;
    return page_print(sheet_text(sheet).c_str()) != 0;
}

void web_device::end(const kit::program_end& end) { end_in_browser(end); }

}  // namespace web

// Called by the page.
extern "C" {

EMSCRIPTEN_KEEPALIVE int web_key_down(const char* dom_key, int modifiers) {
    web::web_device* device = web::page_device();
    if (!device) return 0;
    const web::key_modifiers m{(modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0, (modifiers & 8) != 0,
                               (modifiers & 16) != 0};
    return device->take_key(dom_key, m) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void web_blink_tick() {
    if (web::web_device* device = web::page_device()) device->blink_tick();
}

// The screen as last presented: character and attribute of each cell.
EMSCRIPTEN_KEEPALIVE int web_cell(int index) {
    if (index < 0 || index >= web::text_columns * web::text_rows) return 0;
    const frame_cell cell = web::last_presented.cells[static_cast<std::size_t>(index)];
    return cell.ch | (cell.attr << 8);
}

// The screen as last presented in words for a screen reader, its lines
// apart by newlines (platform/web/screen_reading.h); the page frees it.
EMSCRIPTEN_KEEPALIVE char* web_reading() {
    std::string text;
    for (const std::string& line : web::spoken_lines(web::last_presented)) text += line + '\n';
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

EMSCRIPTEN_KEEPALIVE int web_code_point(int code) { return static_cast<int>(kit::cp437_to_unicode(code & 0xFF)); }
}
