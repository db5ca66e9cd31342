// The class server's link module: cpp-httplib, with OpenSSL for https.
#include <httplib.h>

#include "platform/terminal/link_module.h"

namespace {

// Short enough that a pupil whose server is away waits only a moment at
// each save; long enough for a busy server on the school's network.
constexpr time_t connect_seconds = 3;
// Bounds each wait on the socket, for reading or for writing, not the whole exchange: an answer
// that keeps arriving in pieces may take longer.
constexpr time_t answer_seconds = 15;

class httplib_link : public class_server::link {
   public:
    // The scheme in `origin` makes the client speak TLS or not; `https` only decides whether the
    // certificate settings are applied.
    httplib_link(const std::string& origin, bool https, const std::string& ca_file) : client_(origin) {
        client_.set_connection_timeout(connect_seconds);
        client_.set_read_timeout(answer_seconds);
        client_.set_write_timeout(answer_seconds);
        // One connection serves successive sends, sparing each save a new TCP and TLS handshake.
        client_.set_keep_alive(true);
        if (https) {
            client_.enable_server_certificate_verification(true);
            // With no file named, the system's certificate authorities stay in use.
            if (!ca_file.empty()) client_.set_ca_cert_path(ca_file.c_str());
        }
    }

    class_server::link_answer send(const std::string& method, const std::string& path, const std::string& json_body,
                                   const class_server::credentials& who) override {
        httplib::Headers headers;
        if (!who.token.empty())
            headers.emplace("Cookie", std::string(class_server::session_cookie_name) + "=" + who.token);
        // A GET goes without the token even when there is one.
        if (!who.csrf.empty() && method != "GET") headers.emplace("X-CSRF-Token", who.csrf);
        // Whatever is neither GET nor PUT goes out as a POST, and a GET leaves `json_body` unsent.
        httplib::Result result = [&] {
            if (method == "GET") return client_.Get(path.c_str(), headers);
            if (method == "PUT") return client_.Put(path.c_str(), headers, json_body, "application/json");
            return client_.Post(path.c_str(), headers, json_body, "application/json");
        }();
        class_server::link_answer answer;
        // False only when no HTTP response came. A 404 or 500 is a response: it passes below with
        // its status, and `failure` stays as constructed.
        if (!result) {
            answer.failure = failure_words(result.error());
            if (result.error() == httplib::Error::SSLServerVerification) {
                // A chain that checked out leaves the name: the certificate is another server's.
                const long verified = client_.get_openssl_verify_result();
                // An expired certificate, for example, reads "the server's certificate is not
                // trusted: certificate has expired".
                answer.failure = verified == X509_V_OK
                                     ? "the server's certificate is for another name"
                                     : answer.failure + ": " + X509_verify_cert_error_string(verified);
            }
            return answer;
        }
        answer.status = result->status;
        answer.body = result->body;
        // Empty when the server sets no cookie; of several such headers only the first is taken.
        answer.set_cookie = result->get_header_value("Set-Cookie");
        return answer;
    }

   private:
    static std::string failure_words(httplib::Error error) {
        switch (error) {
            case httplib::Error::Connection:
                return "no connection";
            case httplib::Error::Read:
                return "no answer";
            case httplib::Error::Write:
                return "the request was not sent";
            case httplib::Error::ConnectionTimeout:
                return "no connection in time";
            case httplib::Error::SSLConnection:
                return "no secure connection";
            case httplib::Error::SSLServerVerification:
                return "the server's certificate is not trusted";
            case httplib::Error::SSLLoadingCerts:
                return "the certificate authorities of --ca-file cannot be read";
            default:
                return httplib::to_string(error);
        }
    }

    httplib::Client client_;
};

}  // namespace

// C linkage keeps the name unmangled, so that dlsym finds it by the text in `link_module_entry`;
// the two must change together.
extern "C" class_server::link* talliveronska_make_link(const char* origin, int https, const char* ca_file) {
    return new httplib_link(origin, https != 0, ca_file);
}
