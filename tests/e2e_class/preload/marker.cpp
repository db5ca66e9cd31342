// A library a hostile pupil would put in LD_PRELOAD: loaded into the tutor,
// it leaves a file saying so (MARKER names it). The dynamic loader must
// never load it into a program installed set-group-id.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

__attribute__((constructor)) void leave_mark() {
    const char* marker = std::getenv("MARKER");
    if (!marker || std::strcmp(program_invocation_short_name, "tutor") != 0) return;
    if (std::FILE* out = std::fopen(marker, "w")) {
        std::fputs("loaded into the tutor\n", out);
        std::fclose(out);
    }
}

}  // namespace
