// Passwords, tokens and codes, through libsodium: the teacher's password as
// an Argon2id hash, session and CSRF tokens of 32 random bytes, and the hash
// a session is kept under, so that the database holds no usable token.
#pragma once

#include <cstdint>
#include <string>

namespace server {

// Starts libsodium; false when it cannot.
bool start_secrets();
std::string hash_password(const std::string& password);
bool password_matches(const std::string& hash, const std::string& password);
std::string random_token();  // 64 hex digits
std::string token_hash(const std::string& token);
std::uint32_t random_below(std::uint32_t bound);
// Compares two texts in time that does not depend on where they differ.
bool same_secret(const std::string& a, const std::string& b);

}  // namespace server
