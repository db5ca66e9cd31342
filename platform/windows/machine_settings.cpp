/*
 * Reads the PC-wide settings from the registry in one pass, turning each failure into an empty
 * value so that callers need no error path, and builds the table's path from the folder found.
 */
#include "platform/windows/machine_settings.h"

#include <windows.h>

#include "platform/windows/win_table_store.h"

namespace {

constexpr const wchar_t* settings_key = L"Software\\Talliveronska";

std::wstring value_of(HKEY key, const wchar_t* name) {
    DWORD size = 0;
    // A REG_EXPAND_SZ comes expanded, as REG_SZ.
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS ||
        size < sizeof(wchar_t))
        return {};
    // The size is in bytes and counts the closing null: "AB" gives 6, so three characters.
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, text.data(), &size) != ERROR_SUCCESS) return {};
    // The second call sets the size to what it really wrote, which can be less than the first call
    // announced.
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    // Spaces around a value typed into a policy's field are none of it.
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t')) text.pop_back();
    const std::size_t start = text.find_first_not_of(L" \t");
    // substr would throw on npos, which a blank value gives.
    return start == std::wstring::npos ? std::wstring() : text.substr(start);
}

}  // namespace

machine_settings read_machine_settings() {
    machine_settings settings;
    HKEY key = nullptr;
    // Without the 64-bit flag a 32-bit build would be redirected to another view of the key.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, settings_key, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return settings;
    settings.table_folder = value_of(key, L"TableFolder");
    settings.server = utf8_of(value_of(key, L"Server"));
    settings.class_name = utf8_of(value_of(key, L"Class"));
    RegCloseKey(key);
    return settings;
}

std::wstring machine_table_path(const machine_settings& settings) {
    if (settings.table_folder.empty()) return {};
    std::wstring folder = settings.table_folder;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder + L"pfile.dat";
}
