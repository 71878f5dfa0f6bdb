// The record file every stored file uses: a DES-variant CBC cipher, its padding and a CRC-32.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Eight key bytes: seven printable characters and a zero byte.
using RecordKey = std::array<std::uint8_t, 8>;

// The key every record file of this build is enciphered with (a build setting).
RecordKey RecordFileKey();

// The generator polynomial of every record file's checksum (CRC-32/BZIP2).
inline constexpr std::uint32_t kRecordCrcPolynomial = 0x04C11DB7;

// Enciphers `length` bytes and returns the ciphertext length N = length - length % 8 + 8.
// When `capacity` is smaller than N nothing is written. A negative length, or one whose
// ciphertext would not fit a signed 32-bit count, gives 0 and writes nothing.
std::int32_t EncryptBuffer(const std::uint8_t* input, std::int32_t length, std::uint8_t* output,
                           std::int32_t capacity, const std::uint8_t* key);

// Deciphers the whole 8-byte blocks of `input` (F bytes) and returns the text length the
// final block's count byte gives (F - 8 + count, which a damaged file can make anything).
// Fewer than 8 bytes give 0; a capacity below F, or not positive, gives F; in both cases
// nothing is written.
std::int32_t DecryptBuffer(const std::uint8_t* input, std::int32_t length, std::uint8_t* output,
                           std::int32_t capacity, const std::uint8_t* key);

// The non-reflected CRC-32 with the given generator polynomial (register 0xFFFFFFFF, final
// inversion); a length of 0 or less gives 0.
std::uint32_t ComputeCrc32(const std::uint8_t* data, std::int32_t length, std::uint32_t polynomial);

// The bytes of a record file holding `text`: ciphertext, then the CRC least significant
// byte first.
std::vector<std::uint8_t> EncodeRecordFile(std::string_view text, const RecordKey& key);

enum class RecordStatus {
    kOk,           // the checksum matches
    kCrcMismatch,  // deciphered, but the checksum differs
    kBadLength,    // the final count byte gives a length the file cannot hold
    kTooShort,     // 1 to 3 bytes: not even a checksum
};

struct RecordDecoding {
    RecordStatus status = RecordStatus::kOk;
    // The deciphered text; for kBadLength the raw file bytes, for kTooShort empty.
    std::string text;
    std::uint32_t storedCrc = 0;
    std::uint32_t computedCrc = 0;
};

// Deciphers the bytes of a record file. Any input is safe, however damaged.
RecordDecoding DecodeRecordFile(std::span<const std::uint8_t> file, const RecordKey& key);
