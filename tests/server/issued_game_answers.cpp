// For the class server's end-to-end tests: the answers of the game drawn
// from a seed, as JSON, right but for the problems named.
//
// usage: issued_game_answers SEED [WRONG...]   (WRONG: problem numbers 1-14)
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/game_answers.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: issued_game_answers SEED [WRONG...]\n";
        return 2;
    }
    std::vector<typed_answer> answers = right_game_answers(static_cast<std::uint32_t>(std::stoul(argv[1])));
    for (int k = 2; k < argc; ++k) {
        typed_answer& wrong = answers.at(static_cast<std::size_t>(std::stoi(argv[k]) - 1));
        // A whole number that no problem of the game has as its answer.
        wrong = typed_answer(wrong.size(), "77");
    }
    std::cout << nlohmann::json{{"answers", answers}}.dump() << "\n";
}
