#pragma once

#include <string>
#include <string_view>

enum class HashCost {
    kInteractive,  // libsodium's interactive argon2id limits: the production setting
    kMinimal,      // the smallest limits, so tests and benchmarks can log on thousands of users
};

// Salted argon2id hashes in libsodium's self-describing string form. Thread-safe: the hash
// workers call it off the event loop.
class PasswordHasher {
  public:
    explicit PasswordHasher(HashCost cost);

    // Throws std::runtime_error when libsodium cannot hash (out of memory).
    std::string Hash(std::string_view password) const;
    bool Verify(const std::string& storedHash, std::string_view password) const;

  private:
    unsigned long long opsLimit_;
    std::size_t memLimit_;
};
