// The record file every stored file uses: a DES-variant CBC cipher, its padding and a CRC-32.
#include "persistence/record_file.h"

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>
#include <optional>
#include <random>

#ifndef BDZ_RECORD_KEY_BYTES
#error "BDZ_RECORD_KEY_BYTES comes from the build setting BDZ_RECORD_KEY"
#endif

namespace {

// The permutation tables of the data encryption standard; entries count bits from 1, bit 1
// being the most significant of the input.
constexpr std::uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};
constexpr std::uint8_t kFinalPermutation[64] = {
    40, 8,  48, 16, 56, 24, 64, 32, 39, 7,  47, 15, 55, 23, 63, 31, 38, 6,  46, 14, 54, 22,
    62, 30, 37, 5,  45, 13, 53, 21, 61, 29, 36, 4,  44, 12, 52, 20, 60, 28, 35, 3,  43, 11,
    51, 19, 59, 27, 34, 2,  42, 10, 50, 18, 58, 26, 33, 1,  41, 9,  49, 17, 57, 25};
constexpr std::uint8_t kPermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
    35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
    46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr std::uint8_t kPermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr std::uint8_t kRotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr std::uint8_t kRoundPermutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23,
                                                26, 5, 18, 31, 10, 2,  8,  24, 14, 32, 27,
                                                3,  9, 19, 13, 30, 6,  22, 11, 4,  25};
// The eight S-boxes, each as four rows of sixteen.
constexpr std::uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Output bit k (of `outBits`) takes input bit table[k - 1] (of `inBits`), bits counted from
// the most significant one.
constexpr std::uint64_t Permute(const std::uint8_t* table, int outBits, std::uint64_t in,
                                int inBits) {
    // Each output bit is read by shifting the wanted input bit to the bottom. With inBits 64,
    // entry 1 reads the top bit (shift 63) and entry 64 the lowest (shift 0).
    std::uint64_t out = 0;
    for (int k = 0; k < outBits; ++k) {
        const std::uint64_t bit = (in >> (inBits - table[k])) & 1;
        out |= bit << (outBits - 1 - k);
    }
    return out;
}

// The lookup tables that make the transform a handful of table reads: the S-boxes merged with
// the round permutation, and the two block permutations a nibble at a time.
struct CipherTables {
    std::uint32_t sp[8][64];
    std::uint64_t initial[16][16];
    std::uint64_t final[16][16];
};

constexpr CipherTables BuildCipherTables() {
    CipherTables t{};
    for (int box = 0; box < 8; ++box) {
        for (int v = 0; v < 64; ++v) {
            // A 6-bit value takes its row from its two outer bits and its column from the middle
            // four. For example, v = 33 (binary 100001) is row 3, column 0.
            const int row = ((v >> 4) & 2) | (v & 1);
            const int column = (v >> 1) & 15;
            const std::uint64_t s = kSBoxes[box][row * 16 + column];
            // The 4-bit output is set at its box's own place in a 32-bit word and permuted alone.
            // The permutation only moves bits, so OR-ing the eight boxes' entries gives the
            // permutation of the whole word.
            t.sp[box][v] =
                static_cast<std::uint32_t>(Permute(kRoundPermutation, 32, s << (28 - 4 * box), 32));
        }
    }
    for (int nibble = 0; nibble < 16; ++nibble) {
        for (int v = 0; v < 16; ++v) {
            // The 64-bit permutations work the same way: each nibble value is permuted alone, and
            // ApplyNibbleTable ORs the sixteen entries together.
            const std::uint64_t in = static_cast<std::uint64_t>(v) << (60 - 4 * nibble);
            t.initial[nibble][v] = Permute(kInitialPermutation, 64, in, 64);
            t.final[nibble][v] = Permute(kFinalPermutation, 64, in, 64);
        }
    }
    return t;
}

// The tables are built at compile time and never change after that.
constexpr CipherTables kTables = BuildCipherTables();

std::uint64_t ApplyNibbleTable(const std::uint64_t (&table)[16][16], std::uint64_t block) {
    std::uint64_t out = 0;
    for (int nibble = 0; nibble < 16; ++nibble) {
        out |= table[nibble][(block >> (60 - 4 * nibble)) & 15];
    }
    return out;
}

std::uint32_t ReverseBytes(std::uint32_t v) {
    // This reverses the byte order: 0x11223344 becomes 0x44332211.
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

class BlockCipher {
public:
    explicit BlockCipher(const std::uint8_t* key) {
        std::uint64_t k = 0;
        // The eight key bytes are read most significant first.
        for (int i = 0; i < 8; ++i) k = (k << 8) | key[i];
        const std::uint64_t cd = Permute(kPermutedChoice1, 56, k, 64);
        // The 56 chosen bits split into two 28-bit halves. Each half is rotated left within 28
        // bits, and the mask drops the bit that moves past bit 27.
        std::uint32_t c = static_cast<std::uint32_t>(cd >> 28);
        std::uint32_t d = static_cast<std::uint32_t>(cd & 0xFFFFFFF);
        for (int round = 0; round < 16; ++round) {
            for (int r = 0; r < kRotations[round]; ++r) {
                c = ((c << 1) | (c >> 27)) & 0xFFFFFFF;
                d = ((d << 1) | (d >> 27)) & 0xFFFFFFF;
            }
            // Each round gets one 48-bit subkey from the rotated halves. The rotations add up, so
            // a round's subkey sees the sum of all rotation counts so far.
            subkeys_[round] = Permute(kPermutedChoice2, 48, (std::uint64_t{c} << 28) | d, 56);
        }
    }

    void Encipher(const std::uint8_t* in, std::uint8_t* out) const { Run(in, out, false); }
    // Deciphering runs the same rounds with the subkeys in reverse order.
    void Decipher(const std::uint8_t* in, std::uint8_t* out) const { Run(in, out, true); }

private:
    static std::uint32_t F(std::uint32_t r, std::uint64_t subkey) {
        // The expansion: eight overlapping 6-bit groups, the first starting at bit 32.
        const std::uint64_t wrapped =
            (std::uint64_t{r & 1} << 33) | (std::uint64_t{r} << 1) | (r >> 31);
        std::uint32_t out = 0;
        for (int box = 0; box < 8; ++box) {
            const unsigned group = static_cast<unsigned>(
                ((wrapped >> (28 - 4 * box)) ^ (subkey >> (42 - 6 * box))) & 63);
            out |= kTables.sp[box][group];
        }
        return out;
    }

    void Run(const std::uint8_t* in, std::uint8_t* out, bool reverse) const {
        std::uint64_t block = 0;
        // Bytes are read most significant first, and the loop at the end writes them back the same
        // way.
        for (int i = 0; i < 8; ++i) block = (block << 8) | in[i];
        block = ApplyNibbleTable(kTables.initial, block);
        // The halves enter the rounds as little-endian numbers of their four bytes; this byte
        // order is what sets the file format apart from a textbook DES.
        std::uint32_t left = ReverseBytes(static_cast<std::uint32_t>(block >> 32));
        std::uint32_t right = ReverseBytes(static_cast<std::uint32_t>(block));
        for (int round = 0; round < 16; ++round) {
            const std::uint64_t subkey = subkeys_[reverse ? 15 - round : round];
            const std::uint32_t next = left ^ F(right, subkey);
            left = right;
            right = next;
        }
        // The halves come back swapped, with right on top, and each is put back in its original
        // byte order before the final permutation.
        block = (std::uint64_t{ReverseBytes(right)} << 32) | ReverseBytes(left);
        block = ApplyNibbleTable(kTables.final, block);
        for (int i = 7; i >= 0; --i) {
            out[i] = static_cast<std::uint8_t>(block);
            block >>= 8;
        }
    }

    std::uint64_t subkeys_[16] = {};
};

// The key schedule is a few thousand single-bit moves, more than enciphering a whole record
// file costs. Every file of the game uses the same key, so each thread keeps the schedule of
// the last key it used.
const BlockCipher& CipherFor(const std::uint8_t* key) {
    thread_local std::array<std::uint8_t, 8> lastKey{};
    // The empty optional forces a build on each thread's first call, whatever key it is given.
    thread_local std::optional<BlockCipher> cipher;
    // A different key rebuilds the schedule in place, so a reference returned earlier on this
    // thread then refers to the new key's cipher. Each caller uses its reference before asking for
    // another key.
    if (!cipher || !std::equal(lastKey.begin(), lastKey.end(), key)) {
        cipher.emplace(key);
        std::copy(key, key + 8, lastKey.begin());
    }
    return *cipher;
}

// The filler of a final block whose text fills whole blocks; the reader ignores it.
std::uint8_t PaddingByte() {
    // Each thread seeds its own generator once, and only the low byte of each output is used.
    thread_local std::minstd_rand generator{std::random_device{}()};
    return static_cast<std::uint8_t>(generator());
}

}  // namespace

RecordKey RecordFileKey() {
    return RecordKey{BDZ_RECORD_KEY_BYTES};
}

std::int32_t EncryptBuffer(const std::uint8_t* input, std::int32_t length, std::uint8_t* output,
                           std::int32_t capacity, const std::uint8_t* key) {
    if (length < 0) return 0;
    // The output size is the next multiple of eight above length, which is a whole extra block
    // when length is already a multiple: 13 gives 16, 16 gives 24, 0 gives 8.
    const std::int64_t size = std::int64_t{length} - length % 8 + 8;
    // A size that cannot be returned as int32 gives 0, as a negative length does.
    if (size > std::numeric_limits<std::int32_t>::max()) return 0;
    // If the capacity is too small, nothing is written and the size needed is returned, so a
    // caller can ask with capacity 0 first.
    if (capacity < size) return static_cast<std::int32_t>(size);

    const BlockCipher& cipher = CipherFor(key);
    // The chain starts at zero, so the first block is enciphered unchanged.
    std::uint8_t chain[8] = {};
    std::uint8_t block[8];
    std::int32_t done = 0;
    for (; length - done >= 8; done += 8) {
        for (int i = 0; i < 8; ++i) block[i] = input[done + i] ^ chain[i];
        cipher.Encipher(block, output + done);
        // Each ciphertext block becomes the chain for the next block.
        std::copy(output + done, output + done + 8, chain);
    }
    const int rest = length - done;
    if (rest > 0) {
        // The filler positions are zero after chaining, as the stored files have them.
        for (int i = 0; i < 8; ++i) block[i] = 0;
        for (int i = 0; i < rest; ++i) block[i] = input[done + i] ^ chain[i];
        // After the reader undoes the chaining, this byte gives the number of text bytes in the
        // block. For example, 13 bytes leave rest 5, and the reader returns 16 - 8 + 5 = 13.
        block[7] = static_cast<std::uint8_t>(rest ^ chain[7]);
    } else {
        // Text that fills whole blocks gets a final block of random filler whose last byte reads
        // back as 0: 16 bytes give 24 - 8 + 0 = 16.
        for (int i = 0; i < 7; ++i) block[i] = PaddingByte() ^ chain[i];
        block[7] = chain[7];
    }
    cipher.Encipher(block, output + done);
    return static_cast<std::int32_t>(size);
}

std::int32_t DecryptBuffer(const std::uint8_t* input, std::int32_t length, std::uint8_t* output,
                           std::int32_t capacity, const std::uint8_t* key) {
    // Bytes past the last whole block are ignored, and less than one whole block gives 0.
    const std::int32_t whole = length - length % 8;
    if (whole < 8) return 0;
    // If the capacity is too small, the deciphered size is returned without writing anything; this
    // is not the text length.
    if (capacity <= 0 || capacity < whole) return whole;

    const BlockCipher& cipher = CipherFor(key);
    const std::uint8_t* chain = nullptr;
    for (std::int32_t done = 0; done < whole; done += 8) {
        cipher.Decipher(input + done, output + done);
        // The first block has no chain to undo, which matches the zero chain the writer starts
        // from.
        if (chain != nullptr) {
            for (int i = 0; i < 8; ++i) output[done + i] ^= chain[i];
        }
        // The chain is the ciphertext just read, so input and output must be different buffers;
        // writing in place would overwrite it first.
        chain = input + done;
    }
    // The last deciphered byte, read as signed, is the number of text bytes in the final block. A
    // value outside 0 to 7 gives a length the caller must check.
    return whole - 8 + static_cast<std::int8_t>(output[whole - 1]);
}

std::uint32_t ComputeCrc32(const std::uint8_t* data, std::int32_t length,
                           std::uint32_t polynomial) {
    // An empty or negative length gives 0, the same value an empty run of the loop would give.
    if (length <= 0) return 0;
    static std::mutex tableMutex;
    static std::uint32_t table[256];
    static std::uint32_t tablePolynomial = 0;
    static bool tableBuilt = false;

    // One table is shared by all threads and rebuilt when another polynomial is asked for, so the
    // whole computation runs under the lock.
    const std::lock_guard<std::mutex> hold(tableMutex);
    if (!tableBuilt || tablePolynomial != polynomial) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit) {
                // Bits are processed most significant first: each entry is its byte value shifted
                // through eight steps of the polynomial.
                r = (r & 0x80000000u) ? (r << 1) ^ polynomial : r << 1;
            }
            table[i] = r;
        }
        tablePolynomial = polynomial;
        tableBuilt = true;
    }
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::int32_t i = 0; i < length; ++i) {
        // The top byte of the running value, combined with the next data byte, picks the table
        // entry.
        crc = (crc << 8) ^ table[(crc >> 24) ^ data[i]];
    }
    return ~crc;
}

std::vector<std::uint8_t> EncodeRecordFile(std::string_view text, const RecordKey& key) {
    // The limit leaves room for the extra block, so the cipher size fits in int32. A larger text
    // gives an empty file.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 8)) {
        return {};
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    // The checksum covers the plain text, not the cipher bytes.
    const std::uint32_t crc = ComputeCrc32(bytes, length, kRecordCrcPolynomial);
    // A buffer of length + 8 always holds the cipher output, which is at most one block longer
    // than the text.
    std::vector<std::uint8_t> file(text.size() + 8);
    const std::int32_t size = EncryptBuffer(bytes, length, file.data(),
                                            static_cast<std::int32_t>(file.size()), key.data());
    file.resize(static_cast<std::size_t>(size));
    // The checksum follows the cipher bytes, lowest byte first. A 13-byte text makes 16 cipher
    // bytes and a 20-byte file.
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return file;
}

RecordDecoding DecodeRecordFile(std::span<const std::uint8_t> file, const RecordKey& key) {
    RecordDecoding result;
    if (file.size() < 4) {
        // An empty file decodes as an empty text with no error. One to three bytes cannot hold the
        // checksum.
        result.status = file.empty() ? RecordStatus::kOk : RecordStatus::kTooShort;
        return result;
    }
    if (file.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 8)) {
        result.status = RecordStatus::kBadLength;
        // On a length failure, the raw file bytes are returned as the text.
        result.text.assign(file.begin(), file.end());
        return result;
    }
    const auto size = static_cast<std::int32_t>(file.size());
    const std::int32_t cipherLength = size - 4;
    // Only whole blocks of the cipher part are deciphered. A cipher part shorter than one block
    // gives length 0 and an empty text.
    const std::int32_t deciphered = cipherLength - cipherLength % 8;
    // The buffer is larger than any deciphered size, so DecryptBuffer never takes the size-only
    // path here.
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(size) + 8);
    const std::int32_t length =
        DecryptBuffer(file.data(), cipherLength, plain.data(), size + 8, key.data());
    // A count byte may claim more text than was deciphered; those bytes were never written, so
    // such a length is refused along with negative ones.
    if (length < 0 || length > (deciphered < 8 ? 0 : deciphered)) {
        result.status = RecordStatus::kBadLength;
        result.text.assign(file.begin(), file.end());
        return result;
    }
    for (int i = 0; i < 4; ++i) {
        // The four checksum bytes are the file's last four, lowest first, as EncodeRecordFile
        // writes them. Any bytes between the last whole block and the checksum are skipped.
        result.storedCrc |= std::uint32_t{file[static_cast<std::size_t>(cipherLength + i)]}
                            << (8 * i);
    }
    result.text.assign(plain.begin(), plain.begin() + length);
    // A text of length 0 gives checksum 0, so such a file is kOk only if its stored checksum is 0.
    result.computedCrc = ComputeCrc32(plain.data(), length, kRecordCrcPolynomial);
    result.status =
        result.storedCrc == result.computedCrc ? RecordStatus::kOk : RecordStatus::kCrcMismatch;
    return result;
}
