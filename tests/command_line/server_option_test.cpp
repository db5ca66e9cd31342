// The class server on the command line: which addresses are taken, and how
// --server, --class, --table, --ca-file and --sign-out go together.
#include "kit/server_option.h"

#include <gtest/gtest.h>

using namespace kit;

TEST(server_option, an_address_is_https_anywhere_or_http_only_nearby) {
    // Exactly one of origin and problem is set in a row; a row with neither would hand a null
    // pointer to find().
    struct row {
        const char* url;
        const char* origin;   // nullptr: refused
        const char* problem;  // part of the refusal
    };
    const row rows[] = {
        {"https://tutor.school.example", "https://tutor.school.example:443", nullptr},
        {"HTTPS://tutor.school.example:8443/", "https://tutor.school.example:8443", nullptr},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080", nullptr},
        {"http://localhost", "http://localhost:80", nullptr},
        {"http://192.168.1.5:8080/", "http://192.168.1.5:8080", nullptr},
        {"http://10.2.3.4", "http://10.2.3.4:80", nullptr},
        {"http://172.16.0.1", "http://172.16.0.1:80", nullptr},
        {"http://172.31.255.255", "http://172.31.255.255:80", nullptr},
        {"http://tutor:8080", "http://tutor:8080", nullptr},
        {"http://tutor.school.lan", "http://tutor.school.lan:80", nullptr},
        {"http://[::1]:8080", "http://[::1]:8080", nullptr},
        {"http://[fe80::1]", "http://[fe80::1]:80", nullptr},
        {"http://[fd12:3456::1]", "http://[fd12:3456::1]:80", nullptr},
        {"http://172.32.0.1", nullptr, "use https://"},
        {"http://8.8.8.8", nullptr, "use https://"},
        {"http://tutor.school.example", nullptr, "use https://"},
        {"http://[2001:db8::1]", nullptr, "use https://"},
        {"http://192.168.1.300", nullptr, "use https://"},
        {"ftp://tutor", nullptr, "starts with https:// or http://"},
        {"tutor:8080", nullptr, "starts with https:// or http://"},
        {"https://tutor.example/c/4b/", nullptr, "without a path"},
        {"https://tutor.example:0", nullptr, "port"},
        {"https://tutor.example:99999", nullptr, "port"},
        {"https://tutor.example:", nullptr, "port"},
        {"https://", nullptr, "no host"},
        {"https://user@tutor.example", nullptr, "no host"},
        {"https://[::1", nullptr, "']'"},
    };
    for (const row& r : rows) {
        std::string problem;
        const std::optional<server_address> address = parse_server_address(r.url, problem);
        if (r.origin) {
            // An ASSERT, because the next line dereferences the optional.
            ASSERT_TRUE(address) << r.url << ": " << problem;
            EXPECT_EQ(address->origin(), r.origin) << r.url;
        } else {
            EXPECT_FALSE(address) << r.url;
            EXPECT_NE(problem.find(r.problem), std::string::npos) << r.url << ": " << problem;
        }
    }
}

TEST(server_option, a_server_names_its_own_class_and_goes_with_no_table) {
    // A row has one of three outcomes: a class_name means the server is used; no class_name and an
    // empty problem means no server was asked for, which is no error; no class_name and a text
    // means the choice is refused.
    struct row {
        std::vector<chosen_option> chosen;
        // nullptr stands for a variable that is not set and "" for one set to nothing; the rows
        // expect the same of both.
        const char* environment_server;
        const char* environment_class;
        const char* class_name;  // nullptr: no server
        const char* problem;     // "" when none
    };
    const std::string url = "http://127.0.0.1:8080";
    // Options win over the environment: with --class 4d-k3m9x2q4p7 and 4c-k3m9x2q4p7 in the
    // environment, 4d is taken. A server from the environment clashes with --table just as
    // --server does. The name before the key may hold a hyphen itself, as in year-7-k3m9x2q4p7,
    // while a key one character short or followed by a dot is refused.
    const row rows[] = {
        {{{option_server, url}, {option_class, "4b-k3m9x2q4p7"}}, nullptr, nullptr, "4b-k3m9x2q4p7", ""},
        {{{option_server, url}}, nullptr, "4c-k3m9x2q4p7", "4c-k3m9x2q4p7", ""},
        {{{option_class, "4d-k3m9x2q4p7"}}, "http://tutor:8080", "4c-k3m9x2q4p7", "4d-k3m9x2q4p7", ""},
        {{}, "http://tutor:8080", "4c-k3m9x2q4p7", "4c-k3m9x2q4p7", ""},
        {{{option_class, "4b-k3m9x2q4p7"}}, nullptr, nullptr, nullptr, ""},
        {{{option_class, "4b-k3m9x2q4p7"}}, "", nullptr, nullptr, ""},
        {{{option_server, url}}, nullptr, nullptr, nullptr, "needs the class"},
        {{{option_server, url}, {option_class, "../x"}}, nullptr, nullptr, nullptr, "not '../x'"},
        // The class's link names it with its key.
        {{{option_server, url}, {option_class, "4b"}}, nullptr, nullptr, nullptr, "(NAME-KEY), not '4b'"},
        {{{option_server, url}, {option_class, "4b-k3m9x2q4p"}}, nullptr, nullptr, nullptr, "not '4b-k3m9x2q4p'"},
        {{{option_server, url}, {option_class, "4b-k3m9x2q4p7."}}, nullptr, nullptr, nullptr, "(NAME-KEY)"},
        {{{option_server, url}, {option_class, "year-7-k3m9x2q4p7"}}, nullptr, nullptr, "year-7-k3m9x2q4p7", ""},
        {{{option_server, url}, {option_class, "4b-k3m9x2q4p7"}, {option_table, "t.dat"}},
         nullptr,
         nullptr,
         nullptr,
         "'--server' or '--table'"},
        {{{option_table, "t.dat"}}, "http://tutor:8080", "4c-k3m9x2q4p7", nullptr, "'--server' or '--table'"},
        {{{option_server, "http://8.8.8.8"}, {option_class, "4b-k3m9x2q4p7"}},
         nullptr,
         nullptr,
         nullptr,
         "use https://"},
        {{{option_sign_out, ""}}, nullptr, "4b-k3m9x2q4p7", nullptr, "'--sign-out' goes with '--server'"},
        {{{option_ca_file, "ca.pem"}}, nullptr, nullptr, nullptr, "'--ca-file' goes with"},
        {{{option_server, url}, {option_class, "4b-k3m9x2q4p7"}, {option_ca_file, "ca.pem"}},
         nullptr,
         nullptr,
         nullptr,
         "'--ca-file' goes with an https://"},
        {{{option_server, "https://tutor.example"}, {option_class, "4b-k3m9x2q4p7"}, {option_ca_file, "ca.pem"}},
         nullptr,
         nullptr,
         "4b-k3m9x2q4p7",
         ""},
        {{{option_server, url}, {option_class, "4b-k3m9x2q4p7"}, {option_sign_out, ""}},
         nullptr,
         nullptr,
         "4b-k3m9x2q4p7",
         ""},
    };
    for (const row& r : rows) {
        std::string problem;
        // Both environment values are passed in as arguments, so the rows do not depend on the
        // variables of the process running the test.
        const std::optional<server_command_line> line =
            server_choice(r.chosen, r.environment_server, r.environment_class, problem);
        // The row's index, used to name it in a failure. The subtraction needs r to be a reference
        // into rows; a copy would not point into the array.
        const std::string shown = std::to_string(&r - rows);
        if (r.class_name) {
            ASSERT_TRUE(line) << shown << ": " << problem;
            EXPECT_EQ(line->class_name, r.class_name) << shown;
            EXPECT_EQ(problem, "") << shown;
        } else {
            EXPECT_FALSE(line) << shown;
            // The empty case is compared for equality, since find("") succeeds at position 0 of
            // every string and would let an unexpected message through.
            if (*r.problem == 0)
                EXPECT_EQ(problem, "") << shown;
            else
                EXPECT_NE(problem.find(r.problem), std::string::npos) << shown << ": " << problem;
        }
    }
    // Four options together, over https because --ca-file is refused with an http address. The
    // title is the class name without its key.
    std::string problem;
    const auto line = server_choice({{option_server, "https://tutor.example"},
                                     {option_class, "4b-k3m9x2q4p7"},
                                     {option_ca_file, "school.pem"},
                                     {option_sign_out, ""}},
                                    nullptr, nullptr, problem);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->class_title, "4b");  // what the pupil is told
    EXPECT_EQ(line->ca_file, "school.pem");
    EXPECT_TRUE(line->sign_out);
    EXPECT_TRUE(line->address.https);
}
