/*
 * Sends requests to the class server through WinHTTP and gives back the status, body and session
 * cookie, or words for what failed. The link keeps one session, opened with the user's proxy
 * settings, for its whole life, while send opens a connection and a request for each call and
 * closes them on return. When the settings ask for a proxy to be found, the first request looks it
 * up and later ones reuse the result. A call blocks until the answer is read or an error or
 * timeout ends it.
 */
#include "platform/windows/winhttp_link.h"

#include <windows.h>
#include <winhttp.h>

#include <string>
#include <utility>

#include "platform/windows/win_table_store.h"

namespace {

// As in the terminal: a short wait for a server that is away, a longer one
// for the answer of a busy one.
constexpr int resolve_ms = 3000, connect_ms = 3000, send_ms = 15000, answer_ms = 15000;

// GetLastError is to be read directly after the call that failed, since a later system call can
// replace it; send therefore asks for these words before its handles close. An error without words
// of its own is given by its number.
std::string failure_words(DWORD error) {
    switch (error) {
        case ERROR_WINHTTP_CANNOT_CONNECT:
            return "no connection";
        case ERROR_WINHTTP_CONNECTION_ERROR:
            return "the connection broke";
        case ERROR_WINHTTP_TIMEOUT:
            return "no answer in time";
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return "the server's name is not known";
        case ERROR_WINHTTP_SECURE_FAILURE:
            return "the server's certificate is not trusted";
        case ERROR_WINHTTP_SECURE_INVALID_CA:
            return "the server's certificate is not trusted: unknown authority";
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
            return "the server's certificate is for another name";
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
            return "the server's certificate has expired";
        default:
            return "WinHTTP error " + std::to_string(error);
    }
}

// A handle of WinHTTP, closed with it.
struct handle {
    HINTERNET value = nullptr;
    explicit handle(HINTERNET v) : value(v) {}
    ~handle() {
        if (value) WinHttpCloseHandle(value);
    }
    // A copy would close the same handle a second time.
    handle(const handle&) = delete;
    handle& operator=(const handle&) = delete;
};

// The user's proxy settings (Internet Options, as a policy sets them): a
// named proxy with its bypass list, and whether a proxy is to be found
// (WPAD) or read from a configuration script.
struct user_proxy {
    std::wstring proxy, bypass, script;
    bool detect = false;

    user_proxy() {
        WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
        // If the settings can't be read, all stay empty and open_session takes the machine's
        // proxy.
        if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return;
        detect = config.fAutoDetect;
        for (auto [from, to] : {std::pair{config.lpszProxy, &proxy}, std::pair{config.lpszProxyBypass, &bypass},
                                std::pair{config.lpszAutoConfigUrl, &script}}) {
            // The strings were allocated for the caller, so each is copied and then freed; a
            // setting that is not set comes as null.
            if (from) *to = from;
            if (from) GlobalFree(from);
        }
    }
};

// TLS 1.2 (and 1.3 where the system has it), which WinHTTP of Windows 7 and
// 8 leaves off unless told.
void enable_tls_1_2(HINTERNET session) {
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) return;
    // A system that doesn't know TLS 1.3 refuses the whole set, so 1.2 is then asked for alone.
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
}

HINTERNET open_session(const user_proxy& user) {
    // The user's named proxy; else the machine's (netsh winhttp), as before.
    if (!user.proxy.empty())
        return WinHttpOpen(L"Talliveronska tutor", WINHTTP_ACCESS_TYPE_NAMED_PROXY, user.proxy.c_str(),
                           user.bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : user.bypass.c_str(), 0);
    return WinHttpOpen(L"Talliveronska tutor", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                       WINHTTP_NO_PROXY_BYPASS, 0);
}

class winhttp_link : public class_server::link {
   public:
    explicit winhttp_link(const kit::server_address& address) : address_(address), session_(open_session(proxy_)) {
        // Without a session the options are skipped and the constructor still succeeds; send is
        // where the failure is reported.
        if (!session_.value) return;
        WinHttpSetTimeouts(session_.value, resolve_ms, connect_ms, send_ms, answer_ms);
        enable_tls_1_2(session_.value);
    }

    // Each failure returns early with words in answer.failure. The status is set at the very end,
    // so those paths leave it untouched. The handles close in reverse order, the request before
    // its connection.
    class_server::link_answer send(const std::string& method, const std::string& path, const std::string& json_body,
                                   const class_server::credentials& who) override {
        class_server::link_answer answer;
        if (!session_.value) {
            answer.failure = failure_words(GetLastError());
            return answer;
        }
        handle connection(WinHttpConnect(session_.value, wide_of(address_.host).c_str(),
                                         static_cast<INTERNET_PORT>(address_.port), 0));
        if (!connection.value) {
            answer.failure = failure_words(GetLastError());
            return answer;
        }
        handle request(WinHttpOpenRequest(connection.value, wide_of(method).c_str(), wide_of(path).c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                          address_.https ? WINHTTP_FLAG_SECURE : 0));
        if (!request.value) {
            answer.failure = failure_words(GetLastError());
            return answer;
        }
        use_found_proxy(request.value, path);
        // The session's cookie is ours to send, not WinHTTP's to keep.
        DWORD no_cookies = WINHTTP_DISABLE_COOKIES;
        WinHttpSetOption(request.value, WINHTTP_OPTION_DISABLE_FEATURE, &no_cookies, sizeof no_cookies);
        std::string headers;
        if (!json_body.empty()) headers += "Content-Type: application/json\r\n";
        if (!who.token.empty())
            headers += "Cookie: " + std::string(class_server::session_cookie_name) + "=" + who.token + "\r\n";
        if (!who.csrf.empty() && method != "GET") headers += "X-CSRF-Token: " + who.csrf + "\r\n";
        const std::wstring wide_headers = wide_of(headers);
        // The length -1 lets WinHTTP measure the zero-terminated headers. The body's size is given
        // twice, as the part sent now and as the total, so the whole body goes out with this call.
        // If sending fails, no response is waited for, and GetLastError still belongs to the
        // sending.
        if (!WinHttpSendRequest(request.value,
                                wide_headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : wide_headers.c_str(),
                                static_cast<DWORD>(-1L), const_cast<char*>(json_body.data()),
                                static_cast<DWORD>(json_body.size()), static_cast<DWORD>(json_body.size()), 0) ||
            !WinHttpReceiveResponse(request.value, nullptr)) {
            answer.failure = failure_words(GetLastError());
            return answer;
        }
        DWORD status = 0, size = sizeof status;
        WinHttpQueryHeaders(request.value, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        answer.set_cookie = set_cookie(request.value);
        for (;;) {
            DWORD available = 0;
            if (!WinHttpQueryDataAvailable(request.value, &available)) {
                answer.failure = failure_words(GetLastError());
                return answer;
            }
            if (available == 0) break;
            std::string part(available, '\0');
            DWORD read = 0;
            if (!WinHttpReadData(request.value, part.data(), available, &read)) {
                answer.failure = failure_words(GetLastError());
                return answer;
            }
            // A read can give fewer bytes than were announced, so read and not available says how
            // many count.
            answer.body.append(part, 0, read);
            // A body far larger than any answer of the server is none of its.
            if (answer.body.size() > (1u << 20)) break;
        }
        answer.status = static_cast<int>(status);
        return answer;
    }

   private:
    // With a proxy to be found or scripted: the one it gives for the server
    // (looked up once, since every request goes to the one server), else
    // the session's.
    void use_found_proxy(HINTERNET request, const std::string& path) {
        if (!proxy_.detect && proxy_.script.empty()) return;
        if (!looked_up_) {
            // Set before the lookup, so that one that fails is not repeated with each request; the
            // link then stays with the session's proxy.
            looked_up_ = true;
            WINHTTP_AUTOPROXY_OPTIONS options{};
            options.fAutoLogonIfChallenged = TRUE;
            if (!proxy_.script.empty()) {
                options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
                options.lpszAutoConfigUrl = proxy_.script.c_str();
            }
            if (proxy_.detect) {
                options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
                options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
            }
            // Zeroed, so that the pointers tested after the call are null if it filled nothing in.
            WINHTTP_PROXY_INFO info{};
            const std::wstring url = wide_of(address_.origin() + path);
            if (WinHttpGetProxyForUrl(session_.value, url.c_str(), &options, &info)) {
                // Copied, since WinHTTP's strings are freed below while later requests still need
                // the result.
                found_access_ = info.dwAccessType;
                if (info.lpszProxy) found_proxy_ = info.lpszProxy;
                if (info.lpszProxyBypass) found_bypass_ = info.lpszProxyBypass;
                found_ = true;
            }
            if (info.lpszProxy) GlobalFree(info.lpszProxy);
            if (info.lpszProxyBypass) GlobalFree(info.lpszProxyBypass);
        }
        if (!found_) return;
        WINHTTP_PROXY_INFO info{};
        info.dwAccessType = found_access_;
        info.lpszProxy = found_proxy_.empty() ? nullptr : found_proxy_.data();
        info.lpszProxyBypass = found_bypass_.empty() ? nullptr : found_bypass_.data();
        WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &info, sizeof info);
    }

    // The Set-Cookie header of the session, when the answer has one.
    static std::string set_cookie(HINTERNET request) {
        // No increment here: a query that succeeds moves index on to the next Set-Cookie header.
        // At most eight are looked at.
        for (DWORD index = 0; index < 8;) {
            const DWORD asked = index;
            DWORD size = 0;
            // Called without a buffer to learn the size in bytes, so it is expected to fail; an
            // error other than the missing room means that there is no further header.
            WinHttpQueryHeaders(request, WINHTTP_QUERY_SET_COOKIE, WINHTTP_HEADER_NAME_BY_INDEX,
                                WINHTTP_NO_OUTPUT_BUFFER, &size, &index);
            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
            std::wstring value(size / sizeof(wchar_t), L'\0');
            index = asked;
            if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_SET_COOKIE, WINHTTP_HEADER_NAME_BY_INDEX, value.data(),
                                     &size, &index))
                return {};
            // The size now leaves out the closing zero: a value of 19 characters asks for 40
            // bytes, gets room for 20 characters, and is cut back to 38 / 2 = 19.
            value.resize(size / sizeof(wchar_t));
            const std::string text = utf8_of(value);
            // Searching backwards from position 0 tests just the start, so a cookie whose name
            // merely contains the session's is not taken. The attributes after the value are
            // returned with it.
            if (text.rfind(std::string(class_server::session_cookie_name) + "=", 0) == 0) return text;
        }
        return {};
    }

    kit::server_address address_;
    // Must stand before session_: members are initialised in the order declared, and
    // open_session(proxy_) reads this one.
    user_proxy proxy_;
    handle session_;
    bool looked_up_ = false, found_ = false;
    DWORD found_access_ = 0;
    std::wstring found_proxy_, found_bypass_;
};

}  // namespace

std::unique_ptr<class_server::link> make_winhttp_link(const kit::server_address& address) {
    return std::make_unique<winhttp_link>(address);
}
