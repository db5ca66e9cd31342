// A system's file calls played in memory, for the table's save: every call
// is logged, any one can be made to fail, and a hook can change the folder
// between two calls as another program would. The folder and every file keep
// two states: what the program sees, and what a crash of the machine would
// leave (a file's bytes as of its last flush, the folder's names as of its
// last flush), so that a test can stop the machine after any call and look.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/table_files.h"

class scripted_calls : public table_files::os_calls {
   public:
    using table_bytes = kit::table_bytes;
    using file_ref = table_files::file_ref;

    struct node {
        table_bytes bytes;    // as the program sees them
        table_bytes flushed;  // as they are on the disk
        bool writable = true;
    };
    using folder = std::map<std::string, std::shared_ptr<node>>;

    folder names;    // as the program sees them
    folder durable;  // as they are on the disk
    std::vector<std::string> log;
    // The nth call (from 1) of this name fails; and what a temporary file
    // says it can do (in_place: it cannot keep the table's owner).
    std::string failing_call;
    int failing_at = 0;
    bool keeps_failing = false;           // and every such call after it
    std::size_t failing_write_keeps = 0;  // a failing write leaves this many of its bytes
    // The nth call that writes (of any kind: a temporary made, written,
    // flushed, put in place; the table reserved, cut, written) fails.
    int failing_step = 0;
    bool temporaries_in_place = false;
    table_files::lock_kind lock_answer = table_files::lock_kind::locked;
    // Called once after each call, with the call's name (another program,
    // or a look at the state).
    std::function<void(const std::string&)> after_call;

    // A file under `name` as if it had been there for long: flushed, and in
    // the folder on the disk too.
    void put_file(const std::string& name, const table_bytes& bytes) {
        auto made = std::make_shared<node>();
        made->bytes = made->flushed = bytes;
        names[name] = made;
        durable[name] = made;
    }
    std::optional<table_bytes> seen(const std::string& name) const {
        const auto found = names.find(name);
        if (found == names.end()) return std::nullopt;
        return found->second->bytes;
    }
    // What a crash would leave under `name`: the name as the disk has it, or
    // as the program saw it (either may be what a crash keeps of a rename),
    // with the bytes flushed.
    std::optional<table_bytes> after_crash(const std::string& name, bool folder_as_seen) const {
        const folder& in = folder_as_seen ? names : durable;
        const auto found = in.find(name);
        if (found == in.end()) return std::nullopt;
        return found->second->flushed;
    }
    int calls_of(const std::string& name) const {
        int n = 0;
        for (const std::string& entry : log)
            if (entry.compare(0, name.size() + 1, name + " ") == 0 || entry == name) ++n;
        return n;
    }
    // Where in the log the first entry that starts with `text` is (-1: none).
    int position_of(const std::string& text) const {
        for (std::size_t k = 0; k < log.size(); ++k)
            if (log[k].compare(0, text.size(), text) == 0) return static_cast<int>(k);
        return -1;
    }

    table_files::place locate(const std::string& name) override {
        note("locate");
        return {name, false};
    }
    table_files::opened open_table(const table_files::place& where, bool may_read_only) override {
        table_files::opened result;
        if (fails("open_table")) {
            result.why = {kit::store_fault::other, "scripted failure"};
            return done("open_table", result);
        }
        const auto found = names.find(where.path);
        if (found == names.end()) {
            result.kind = table_files::opened::missing;
            return done("open_table", result);
        }
        if (!found->second->writable && !may_read_only) {
            result.why = {kit::store_fault::access_denied, "Permission denied"};
            return done("open_table", result);
        }
        result.kind = table_files::opened::file;
        result.writable = found->second->writable;
        if (!result.writable) result.why = {kit::store_fault::access_denied, "Permission denied"};
        result.ref = open(found->second, "table");
        return done("open_table", result);
    }
    table_files::lock_kind lock(file_ref file, bool, bool, table_files::failure& why) override {
        if (fails("lock")) {
            why = {kit::store_fault::other, "scripted failure"};
            return done("lock " + label(file), table_files::lock_kind::failed);
        }
        return done("lock " + label(file), lock_answer);
    }
    bool same_file(const table_files::place& where, file_ref file) override {
        const auto found = names.find(where.path);
        return done("same_file", found != names.end() && found->second == handles_.at(file).file);
    }
    table_files::maybe_failure read_all(file_ref file, kit::found_table& found) override {
        if (fails("read_all")) return done("read_all", scripted_failure());
        found.bytes = handles_.at(file).file->bytes;
        found.size = found.bytes.size();
        return done("read_all", table_files::maybe_failure{});
    }
    table_files::maybe_failure read_whole(file_ref file, std::string& text) override {
        if (fails("read_whole")) return done("read_whole", scripted_failure());
        const auto& bytes = handles_.at(file).file->bytes;
        text.assign(bytes.begin(), bytes.end());
        return done("read_whole", table_files::maybe_failure{});
    }
    table_files::put create_temporary(const table_files::place&, file_ref, bool same_owner,
                                      file_ref& temporary) override {
        if (fails("create_temporary"))
            return done("create_temporary", table_files::put{table_files::put::failed, scripted_failure()});
        if (temporaries_in_place && same_owner)
            return done("create_temporary", table_files::put{table_files::put::in_place, {}});
        temporary = open(std::make_shared<node>(), "tmp" + std::to_string(++temporaries_made_));
        return done("create_temporary " + label(temporary), table_files::put{table_files::put::done, {}});
    }
    table_files::maybe_failure write(file_ref file, const table_bytes& bytes) override {
        const std::string call = "write " + label(file);
        table_bytes& into = handles_.at(file).file->bytes;
        if (fails("write")) {
            // A full disk takes what fits before it fails.
            into.insert(into.end(), bytes.begin(), bytes.begin() + std::min(bytes.size(), failing_write_keeps));
            return done(call, scripted_failure());
        }
        into.insert(into.end(), bytes.begin(), bytes.end());
        return done(call, table_files::maybe_failure{});
    }
    table_files::maybe_failure flush(file_ref file) override {
        const std::string call = "flush " + label(file);
        if (fails("flush")) return done(call, scripted_failure());
        handles_.at(file).file->flushed = handles_.at(file).file->bytes;
        return done(call, table_files::maybe_failure{});
    }
    table_files::put replace(file_ref temporary, const std::string& path) override {
        const std::string call = "replace " + label(temporary) + " " + path;
        const std::shared_ptr<node> file = handles_.at(temporary).file;
        handles_.erase(temporary);
        if (fails("replace")) return done(call, table_files::put{table_files::put::failed, scripted_failure()});
        names[path] = file;
        return done(call, table_files::put{table_files::put::done, {}});
    }
    table_files::put put_first(file_ref temporary, const table_files::place& where) override {
        const std::string call = "put_first " + label(temporary);
        const std::shared_ptr<node> file = handles_.at(temporary).file;
        handles_.erase(temporary);
        if (fails("put_first")) return done(call, table_files::put{table_files::put::failed, scripted_failure()});
        if (names.count(where.path)) return done(call, table_files::put{table_files::put::taken, {}});
        names[where.path] = file;
        return done(call, table_files::put{table_files::put::done, {}});
    }
    void flush_folder(const table_files::place&) override {
        durable = names;
        note("flush_folder");
    }
    void discard(file_ref temporary) override {
        note("discard " + label(temporary));
        handles_.erase(temporary);
    }
    void close(file_ref file) override {
        note("close " + label(file));
        handles_.erase(file);
    }
    table_files::maybe_failure reserve(file_ref file, std::uint64_t) override {
        return done("reserve " + label(file), fails("reserve") ? scripted_failure() : table_files::maybe_failure{});
    }
    table_files::maybe_failure cut(file_ref file, std::uint64_t size) override {
        const std::string call = "cut " + label(file);
        if (fails("cut")) return done(call, scripted_failure());
        handles_.at(file).file->bytes.resize(size);
        return done(call, table_files::maybe_failure{});
    }
    table_files::maybe_failure write_at_start(file_ref file, const table_bytes& bytes) override {
        const std::string call = "write_at_start " + label(file);
        if (fails("write_at_start")) return done(call, scripted_failure());
        table_bytes& into = handles_.at(file).file->bytes;
        if (into.size() < bytes.size()) into.resize(bytes.size());
        std::copy(bytes.begin(), bytes.end(), into.begin());
        return done(call, table_files::maybe_failure{});
    }
    file_ref open_record(const table_files::place& where, file_ref, table_files::failure& why) override {
        if (fails("open_record")) {
            why = {kit::store_fault::access_denied, "Permission denied"};
            return done("open_record", table_files::no_file);
        }
        const std::string path = where.path.substr(0, where.path.rfind('.')) + ".csv";
        auto& file = names[path];
        if (!file) file = std::make_shared<node>();
        return done("open_record", open(file, "record"));
    }
    std::uint64_t size_of(file_ref file) override { return handles_.at(file).file->bytes.size(); }
    int last_byte(file_ref file) override {
        const table_bytes& bytes = handles_.at(file).file->bytes;
        return bytes.empty() ? -1 : bytes.back();
    }
    std::vector<std::string> names_beside(const table_files::place& where, const std::string& between) override {
        std::vector<std::string> found;
        for (const auto& [name, file] : names)
            if (name.compare(0, where.path.size() + between.size(), where.path + between) == 0) found.push_back(name);
        return found;
    }
    void remove(const std::string& path) override {
        note("remove " + path);
        names.erase(path);
    }
    void tidy(const table_files::place&) override {}
    void pause(int) override {}

   private:
    struct open_file {
        std::shared_ptr<node> file;
        std::string label;
    };
    std::map<file_ref, open_file> handles_;
    file_ref next_ = 3;
    int temporaries_made_ = 0;
    std::map<std::string, int> counts_;

    file_ref open(std::shared_ptr<node> file, const std::string& name) {
        handles_[next_] = {std::move(file), name};
        return next_++;
    }
    std::string label(file_ref file) const {
        const auto found = handles_.find(file);
        return found == handles_.end() ? "?" : found->second.label;
    }
    int writing_calls_ = 0;

    bool fails(const std::string& call) {
        static const std::vector<std::string> writing = {"create_temporary", "write",   "flush", "replace",
                                                         "put_first",        "reserve", "cut",   "write_at_start"};
        if (failing_step > 0 && std::find(writing.begin(), writing.end(), call) != writing.end() &&
            ++writing_calls_ == failing_step)
            return true;
        if (call != failing_call) return false;
        const int n = ++counts_[call];
        return n == failing_at || (keeps_failing && n > failing_at);
    }
    static table_files::failure scripted_failure() { return {kit::store_fault::other, "scripted failure"}; }
    void note(const std::string& call) {
        log.push_back(call);
        if (after_call) after_call(call);
    }
    template <typename T>
    T done(const std::string& call, T result) {
        note(call);
        return result;
    }
};
