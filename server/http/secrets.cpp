/*
 * Hashes passwords, makes random tokens and compares secrets with libsodium. start_secrets must
 * succeed before the other functions are used. Passwords get a slow, salted hash that can only be
 * verified, while tokens get a quick one that is the same each time and so can be looked up.
 */
#include "server/http/secrets.h"

#include <sodium.h>

#include <stdexcept>

namespace server {

namespace {

// Argon2id with 19 MiB and two passes: the strength usually recommended,
// and small enough for the server's memory.
constexpr unsigned long long password_passes = 2;
constexpr std::size_t password_memory = std::size_t{19} * 1024 * 1024;

std::string hex(const unsigned char* bytes, std::size_t size) {
    // sodium_bin2hex also writes a closing zero, hence the extra byte, removed again below.
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

}  // namespace

bool start_secrets() { return sodium_init() >= 0; }

std::string hash_password(const std::string& password) {
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), password_passes, password_memory,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory for the password's hash");
    return hash;
}

// The salt and the cost are read from the hash itself, so older hashes still match after the
// constants change.
bool password_matches(const std::string& hash, const std::string& password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string random_token() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return hex(bytes, sizeof bytes);
}

std::string token_hash(const std::string& token) {
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return hex(digest, sizeof digest);
}

std::uint32_t random_below(std::uint32_t bound) { return randombytes_uniform(bound); }

// sodium_memcmp needs equal lengths, and its time does not show where the texts differ.
bool same_secret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace server
