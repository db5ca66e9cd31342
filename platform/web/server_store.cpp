#include "platform/web/server_store.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "kit/server_option.h"
#include "platform/common/class_server_files.h"
#include "platform/common/server_table_store.h"
#include "platform/web/web_store.h"

namespace web {

namespace {

// The page's side is window.tutorServer (server_store.js). Each text is freed here.
EM_JS(int, page_has_server, (), { return globalThis.tutorServer ? 1 : 0; });
// "STATUS\nBODY" (status 0: not reached, the body says why).
EM_ASYNC_JS(char*, page_server_send, (const char* method, const char* path, const char* body, const char* csrf), {
    return allocateUTF8(await window.tutorServer.send(UTF8ToString(method), UTF8ToString(path), UTF8ToString(body),
                                                      UTF8ToString(csrf)));
});
// "PUPIL\nCSRF" of the pupil signed in now, or "\n".
EM_JS(char*, page_server_session, (), { return allocateUTF8(window.tutorServer.session()); });
// "LINK\nHOST\nPORT": the class's link and where the page came from.
EM_JS(char*, page_server_place, (), { return allocateUTF8(window.tutorServer.place()); });
EM_JS(void, page_server_say, (const char* text), { window.tutorServer.say(UTF8ToString(text)); });
// The results the page of before kept in localStorage: "ID\nPUPIL\nLINE" each
// (the line with its line end), or ""; and their removal once kept here.
EM_JS(char*, page_server_old_kept, (), { return allocateUTF8(window.tutorServer.oldKept()); });
EM_JS(void, page_server_old_kept_taken, (), { window.tutorServer.oldKeptTaken(); });

// One line under the screen, as a sentence.
void say(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (!text.empty() && text.back() != '.') text += '.';
    page_server_say(text.c_str());
}

std::string taken(char* text) {
    std::string copy = text ? text : "";
    std::free(text);
    return copy;
}

// The part of `text` before its first line end, and `text` after it.
std::string first_line(std::string& text) {
    const std::size_t end = text.find('\n');
    std::string line = text.substr(0, end);
    text = end == std::string::npos ? std::string() : text.substr(end + 1);
    return line;
}

// The browser's fetch, with the page's session cookie; a request made for a
// session that has ended in the bar meanwhile is not sent (401).
class fetch_link : public class_server::link {
   public:
    class_server::link_answer send(const std::string& method, const std::string& path, const std::string& json_body,
                                   const class_server::credentials& who) override {
        std::string text = taken(page_server_send(method.c_str(), path.c_str(), json_body.c_str(), who.csrf.c_str()));
        class_server::link_answer answer;
        answer.status = std::atoi(first_line(text).c_str());
        (answer.status == 0 ? answer.failure : answer.body) = text;
        return answer;
    }
};

// The kept results in the page's folder (IndexedDB), one file a class and
// server, in the text the console editions keep theirs in.
class browser_kept : public class_server::kept_store {
   public:
    explicit browser_kept(std::string path) : path_(std::move(path)) {}

    class_server::kept_results kept() const override {
        std::FILE* file = std::fopen(path_.c_str(), "rb");
        if (!file) return {};
        std::string text;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
        std::fclose(file);
        return class_server::parse_kept_text(text);
    }

    bool save_kept(const class_server::kept_results& kept) const override {
        folder_lock lock;
        bool written = true;
        if (kept.lines.empty()) {
            std::remove(path_.c_str());
        } else {
            const std::string text = class_server::kept_text(kept);
            std::FILE* file = std::fopen(path_.c_str(), "wb");
            written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
            if (file && std::fclose(file) != 0) written = false;
        }
        return written && sync_table_folder(false).empty();
    }

    std::string where() const override { return "this browser's storage"; }
    std::string here() const override { return "in this browser"; }

    // What another tab of the class kept meanwhile.
    void reload() const {
        folder_lock lock;
        sync_table_folder(true);
    }

   private:
    std::string path_;
};

std::string kept_path() {
    std::string text = taken(page_server_place());
    const std::string link = first_line(text);
    kit::server_address address;
    address.host = first_line(text);
    address.port = std::atoi(first_line(text).c_str());
    return std::string(table_path).substr(0, std::string(table_path).rfind('/') + 1) +
           class_server::state_name(address, link) + ".kept";
}

constexpr const char* nobodys = "Nobody is signed in: this result stays in this browser and goes to nobody's record.";

class page_class_table : public class_table {
   public:
    page_class_table() : kept_(kept_path()), store_(link_, kept_, {}) {}

    std::string name() const override { return store_.name(); }
    kit::store_capabilities capabilities() const override { return store_.capabilities(); }

    kit::store_result update(const change_fn& change, const kit::update_request& request) override {
        const bool signed_in = begin(true);
        const std::size_t kept_before = store_.kept_count();
        kit::store_result result = store_.update(change, request);
        if (!request.record_line.empty())
            told(signed_in, kept_before, request.record_line, request.record_header, result.reason);
        return result;
    }

    kit::store_result append_record(const std::string& line, const std::string& header) override {
        // A problem's answer goes on in the game at once: what other tabs
        // kept is read at the next result.
        const bool result = class_server::is_result(line);
        const bool signed_in = begin(result);
        const std::size_t kept_before = store_.kept_count();
        kit::store_result appended = store_.append_record(line, header);
        if (result)
            told(signed_in, kept_before, line, header, appended.record_failure);
        else if (!signed_in)
            web_store().append_record(line, header);
        return appended;
    }

    // A game begins: the server issues it to the pupil signed in now, as to
    // the console's; nobody's game, or one the server cannot be asked for,
    // is played away from it.
    std::optional<kit::issued_game> issue_game() override {
        if (!begin(false)) return std::nullopt;
        return store_.issue_game();
    }

    std::size_t kept_for(const std::string& pupil) const override {
        return class_server::results_kept_for(kept_.kept(), pupil);
    }

    void send_kept() override {
        if (!begin(true) || store_.kept_count() == 0) return;
        const std::string refused_before = store_.last_refusal();
        const std::optional<std::size_t> sent = store_.send_kept();
        if (store_.kept_count() > 0)
            say(store_.notice());
        else if (store_.last_refusal() != refused_before)
            say(store_.last_refusal());
        else if (sent && *sent > 0)
            say("The results kept in this browser are with the class server now.");
    }

   private:
    // The pupil signed in now, and what other tabs kept (`reload`); whether one is.
    bool begin(bool reload) {
        class_server::saved_session session = session_now();
        const bool signed_in = !session.pupil.empty();
        store_.sign_in_as(std::move(session));
        if (reload) {
            kept_.reload();
            if (!old_taken_) take_old_kept();
        }
        return signed_in;
    }

    // The results that the page of before kept in localStorage join these,
    // each with its id and pupil, once; those of nobody were never to be sent.
    void take_old_kept() {
        old_taken_ = true;
        std::string text = taken(page_server_old_kept());
        if (text.empty()) return;
        class_server::kept_results kept = kept_.kept();
        while (!text.empty()) {
            class_server::record_line line;
            line.id = first_line(text);
            line.pupil = first_line(text);
            line.text = first_line(text) + "\n";
            bool known = line.id.empty() || line.pupil.empty();
            for (const class_server::record_line& old : kept.lines) known = known || old.id == line.id;
            if (!known) kept.lines.push_back(std::move(line));
        }
        if (kept_.save_kept(kept)) page_server_old_kept_taken();
    }

    // The line under the screen after a result: kept, refused (`refusal`),
    // or nobody's (then in this browser's own record alone).
    void told(bool signed_in, std::size_t kept_before, const std::string& line, const std::string& header,
              const std::string& refusal) {
        if (!signed_in) {
            web_store().append_record(line, header);
            say(nobodys);
        } else if (store_.kept_count() > kept_before) {
            say(store_.notice());
        } else {
            say(refusal);
        }
    }

    fetch_link link_;
    browser_kept kept_;
    class_server::server_table_store store_;
    bool old_taken_ = false;
};

}  // namespace

class_server::saved_session session_now() {
    std::string text = taken(page_server_session());
    class_server::saved_session session;
    session.pupil = first_line(text);
    session.csrf = first_line(text);
    return session;
}

class_table* served_class_table() {
    if (!page_has_server()) return nullptr;
    static page_class_table table;
    return &table;
}

}  // namespace web

// For the page (window.tutorServer.queued): how many results this browser
// keeps for the pupil signed in now.
extern "C" EMSCRIPTEN_KEEPALIVE int web_kept_count() {
    web::class_table* table = web::served_class_table();
    return table ? static_cast<int>(table->kept_for(web::session_now().pupil)) : 0;
}
