// Loads the link module from beside the program (the build tree) or from
// ../lib/talliveronska beside it (as installed), never from a place the
// environment names: the tutor may run set-group-id.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "platform/terminal/httplib_link.h"
#include "platform/terminal/link_module.h"

namespace {

using make_link_fn = class_server::link* (*)(const char*, int, const char*);

class missing_link : public class_server::link {
   public:
    explicit missing_link(std::string why) : why_(std::move(why)) {}
    class_server::link_answer send(const std::string&, const std::string&, const std::string&,
                                   const class_server::credentials&) override {
        class_server::link_answer answer;
        answer.failure = why_;
        return answer;
    }

   private:
    std::string why_;
};

std::filesystem::path program_folder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

// The module's entry, loaded once; nullptr with `why` when it cannot be.
make_link_fn link_entry(std::string& why) {
    static std::string failure;
    static make_link_fn entry = []() -> make_link_fn {
        const std::filesystem::path folder = program_folder();
        if (folder.empty()) {
            failure = "the program's folder is not known";
            return nullptr;
        }
        for (const std::filesystem::path& path :
             {folder / link_module_file, folder.parent_path() / "lib" / "talliveronska" / link_module_file}) {
            std::error_code error;
            if (!std::filesystem::is_regular_file(path, error)) continue;
            void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                failure = dlerror();
                return nullptr;
            }
            // Kept loaded for the rest of the run: the links it makes live in it.
            if (void* found = dlsym(module, link_module_entry)) return reinterpret_cast<make_link_fn>(found);
            failure = std::string(link_module_file) + " has no " + link_module_entry;
            return nullptr;
        }
        failure = std::string(link_module_file) + " is not installed beside the tutor";
        return nullptr;
    }();
    why = failure;
    return entry;
}

}  // namespace

std::unique_ptr<class_server::link> make_httplib_link(const kit::server_address& address, const std::string& ca_file) {
    std::string why;
    const make_link_fn entry = link_entry(why);
    if (!entry) return std::make_unique<missing_link>("the class server's link cannot be loaded: " + why);
    return std::unique_ptr<class_server::link>(entry(address.origin().c_str(), address.https ? 1 : 0, ca_file.c_str()));
}
