// Both programs' command lines, any arguments at all (split at zero bytes):
// the reader either starts the program or ends it with a text, and a start
// never comes with a text or an exit code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/common/read_command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words{"prog"};
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    for (const kit::program_command_line* program : {&kit::tutor_command_line, &kit::scoreclean_command_line}) {
        std::vector<std::string> copy = words;
        std::vector<char*> argv;
        for (std::string& w : copy) argv.push_back(w.data());
        argv.push_back(nullptr);
        const kit::command_line_outcome got = read_command_line(*program, static_cast<int>(copy.size()), argv.data());
        if (got.start && (got.exit_code != 0 || !got.out.empty() || !got.err.empty())) std::abort();
        if (!got.start && got.out.empty() && got.err.empty()) std::abort();
    }
    return 0;
}
