/*
 * Hashes and checks passwords with libsodium, which must be initialised before use, hence the call
 * in the constructor. The cost chosen there applies to new hashes only: each stored string carries
 * its own salt and limits, so Verify needs neither.
 */
#include "server/password_hasher.h"

#include <sodium.h>

#include <stdexcept>

PasswordHasher::PasswordHasher(HashCost cost)
    : opsLimit_(cost == HashCost::kMinimal ? crypto_pwhash_OPSLIMIT_MIN
                                           : crypto_pwhash_OPSLIMIT_INTERACTIVE),
      memLimit_(cost == HashCost::kMinimal ? crypto_pwhash_MEMLIMIT_MIN
                                           : crypto_pwhash_MEMLIMIT_INTERACTIVE) {
    // Only a negative result is a failure; libsodium returns 1 when it was already initialised.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot start");
    }
}

std::string PasswordHasher::Hash(std::string_view password) const {
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), opsLimit_, memLimit_,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return hash;
}

bool PasswordHasher::Verify(const std::string& storedHash, std::string_view password) const {
    // A malformed stored hash gives false, just as a wrong password does.
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}
