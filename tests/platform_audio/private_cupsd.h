// A CUPS scheduler of the test's own.
//
// Configuration, spool and logs live in a temporary folder; the scheduler
// listens on a socket there and nowhere else, and the test process talks to
// it alone (cupsSetServer). Two backends stand in for printers: "capture"
// appends each job's bytes to a file of the queue's own, "failing" takes
// the job and reports failure. (A raw queue on a file: device would throw
// the job away.) The scheduler is stopped and the folder removed when the
// object goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class private_cupsd {
   public:
    private_cupsd();
    ~private_cupsd();
    private_cupsd(const private_cupsd&) = delete;
    private_cupsd& operator=(const private_cupsd&) = delete;

    // Whether the scheduler answers on its socket; when not, why.
    bool running() const { return pid_ > 0 && ready_; }
    std::string why_not() const;
    const std::string& socket_path() const { return socket_; }

    // A queue on the named backend ("capture" or "failing"), enabled and
    // accepting jobs, with the given error policy (stop-printer, abort-job).
    bool add_queue(const std::string& name, const std::string& backend,
                   const std::string& error_policy = "stop-printer");
    bool make_default(const std::string& name);
    bool stop_queue(const std::string& name);
    bool start_queue(const std::string& name);
    bool reject_jobs(const std::string& name);
    // Ends the scheduler now, as a machine that goes down does.
    void stop();
    // The bytes the capture backend got for the queue so far.
    std::string captured(const std::string& name) const;

   private:
    bool admin(const std::vector<std::string>& args) const;
    void write_files() const;
    std::string in_folder(const char* text) const;
    std::string folder_;
    std::string socket_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// The jobs the scheduler knows of, in any state.
int jobs_on_server();
