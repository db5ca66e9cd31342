// The real tutor-server for the console editions' tests: a process on a
// free port of 127.0.0.1 with its data (SQLite) in a folder of its own,
// the teacher signed in through its API, classes made from lists of names.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

struct table_entry {
    std::string name;
    int score = 0;
    std::string account;
};

class running_server {
   public:
    // `tls_cert` and `tls_key` (PEM files) make it serve https.
    explicit running_server(std::string tls_cert = {}, std::string tls_key = {});
    ~running_server();
    running_server(const running_server&) = delete;
    running_server& operator=(const running_server&) = delete;

    // Starts it (again, on the same port and data after stop()); false when
    // it does not listen.
    bool start();
    void stop();

    int port() const { return port_; }
    // http://127.0.0.1:PORT, or https://localhost:PORT
    std::string url() const;
    const std::string& folder() const { return folder_; }

    // A class of these pupils: their codes by name.
    std::map<std::string, std::string> make_class(const std::string& name, const std::vector<std::string>& pupils);
    // Lets the class's table take games the server did not issue (made-up lines).
    void allow_away_results(const std::string& class_name);
    // The class as its link names it (NAME-KEY), as a pupil's --class takes it.
    std::string link(const std::string& class_name) const;
    // The class's table as the teacher sees it, and its record.
    std::vector<table_entry> table(const std::string& class_name);
    std::string records(const std::string& class_name);

   private:
    void teacher_sign_in();
    std::string folder_, tls_cert_, tls_key_;
    int port_ = 0;
    pid_t pid_ = -1;
    std::string cookie_, csrf_;
};
