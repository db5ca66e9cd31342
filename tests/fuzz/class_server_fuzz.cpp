// What comes from a class server or from the pupil's state folder, as the
// console editions read it: the server's answers (any bytes, JSON or not),
// a Set-Cookie header, the kept session and results, and the address of
// --server. Nothing fails; a table taken is a whole one; a reason has no
// control character; kept results written again read back the same; an
// address taken gives an origin that is taken as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/high_score_file.h"
#include "kit/server_option.h"
#include "platform/common/class_server_answers.h"
#include "platform/common/class_server_files.h"

using namespace class_server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto table = parse_table_answer(text);
        table && table->bytes.size() != static_cast<std::size_t>(high_score_file_size))
        std::abort();
    parse_pupil_answer(text);
    if (const auto result = parse_result_answer(text); result && (result->place < 0 || result->place > 10))
        std::abort();
    roster_name(parse_pupil_names(text), text.substr(0, 40));
    const std::string token = session_token_of(text);
    if (token.find_first_of("; \r\n") != std::string::npos) std::abort();
    for (const char c : answer_reason(text, "fallback"))
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();

    const kept_results kept = parse_kept_text(text);
    const kept_results again = parse_kept_text(kept_text(kept));
    // Read from a file, every pupil's name is one line: what is read back is what was written.
    if (again.lines.size() != kept.lines.size()) std::abort();
    for (std::size_t k = 0; k < kept.lines.size(); ++k)
        if (again.lines[k].id != kept.lines[k].id || again.lines[k].text != kept.lines[k].text ||
            again.lines[k].pupil != kept.lines[k].pupil)
            std::abort();
    if (const auto session = parse_session_text(text)) parse_session_text(session_text(*session));

    std::string problem;
    if (const auto address = kit::parse_server_address(text, problem)) {
        std::string again_problem;
        const auto same = kit::parse_server_address(address->origin(), again_problem);
        if (!same || same->origin() != address->origin()) std::abort();
    }
    return 0;
}
