// Password keys: a random salt per user, the Argon2id key of the password with it (derived where
// the password is typed), and the SHA-256 of the key that the database keeps and compares.
#include <sodium.h>

#include <array>
#include <atomic>

#include "AccountParts.h"

namespace engine {

namespace {

constexpr size_t kKeyBytes = 32;

std::atomic<uint64_t> keyDerivations{0};

void InitSodium()
{
    if (sodium_init() < 0) throw Exception("The password library could not start");
}

std::string Hex(const unsigned char* data, size_t size)
{
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

std::vector<unsigned char> FromHex(const std::string& hex)
{
    std::vector<unsigned char> out(hex.size() / 2);
    size_t length = 0;
    if (sodium_hex2bin(out.data(), out.size(), hex.data(), hex.size(), nullptr, &length, nullptr) != 0 ||
        length != out.size())
        throw EDatabaseError("A stored password salt is damaged");
    return out;
}

}  // namespace

std::string Sha256Hex(const std::string& data)
{
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return Hex(digest.data(), digest.size());
}

std::string DerivedKey(const std::string& password, const std::string& saltHex)
{
    InitSodium();
    ++keyDerivations;
    const std::vector<unsigned char> salt = FromHex(saltHex);
    if (salt.size() != crypto_pwhash_SALTBYTES) throw EDatabaseError("A stored password salt is damaged");
    std::array<unsigned char, kKeyBytes> key{};
    if (crypto_pwhash(key.data(), key.size(), password.data(), password.size(), salt.data(),
                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Exception("Not enough memory to hash a password");
    std::string hex = Hex(key.data(), key.size());
    sodium_memzero(key.data(), key.size());
    return hex;
}

std::string HashOfKey(const std::string& keyHex)
{
    const std::vector<unsigned char> key = FromHex(keyHex);
    return Sha256Hex(std::string(key.begin(), key.end()));
}

std::string NewSalt()
{
    InitSodium();
    std::array<unsigned char, crypto_pwhash_SALTBYTES> salt{};
    randombytes_buf(salt.data(), salt.size());
    return Hex(salt.data(), salt.size());
}

StoredPassword MakeStoredPassword(const std::string& password)
{
    const std::string salt = NewSalt();
    return {salt, HashOfKey(DerivedKey(password, salt))};
}

uint64_t PasswordKeyDerivations() { return keyDerivations; }

}  // namespace engine
