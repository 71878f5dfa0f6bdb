// A slow bit-by-bit DES from the standard's tables: textbook and byte-reversed, to check against.
#pragma once

#include <array>
#include <cstdint>

namespace reference_des {

using Block = std::array<std::uint8_t, 8>;
using Bits = std::array<int, 64>;

// Entries are 1-based bit positions counted from the top bit of byte 0, hence the - 1 at each use.
inline constexpr int kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// Expansion table: 48 positions drawn from the 32-bit right half, some of them twice, six per
// S-box.
inline constexpr int kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                               12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                               22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
// Permutation applied to the 32 S-box output bits before they are xored into the left half.
inline constexpr int kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                               2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// 56 entries: the first 28 fill register C, the rest register D.
inline constexpr int kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                 10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                 63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// Chooses 48 of the 56 C-then-D bits; values 1 to 28 index C and 29 to 56 index D.
inline constexpr int kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                 26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The shifts add up to 28, so after sixteen rounds C and D are back at their starting positions.
inline constexpr int kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// Indexed [box][row][column]; each entry is a 4-bit output.
inline constexpr int kS[8][4][16] = {{{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
                                      {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
                                      {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
                                      {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
                                     {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
                                      {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
                                      {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
                                      {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
                                     {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
                                      {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
                                      {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
                                      {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
                                     {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
                                      {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
                                      {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
                                      {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
                                     {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
                                      {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
                                      {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
                                      {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
                                     {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
                                      {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
                                      {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
                                      {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
                                     {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
                                      {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
                                      {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
                                      {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
                                     {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
                                      {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
                                      {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
                                      {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Bit 0 is the top bit of byte 0: b[0] = 0x80 sets only bits[0].
inline Bits ToBits(const Block& b) {
    Bits bits{};
    for (int i = 0; i < 64; ++i) bits[i] = (b[i / 8] >> (7 - i % 8)) & 1;
    return bits;
}

// Inverse of ToBits; b starts zeroed so the ors build each byte from its eight bits.
inline Block FromBits(const Bits& bits) {
    Block b{};
    for (int i = 0; i < 64; ++i) b[i / 8] |= static_cast<std::uint8_t>(bits[i] << (7 - i % 8));
    return b;
}

// The sixteen 48-bit subkeys, one bit per entry.
inline std::array<std::array<int, 48>, 16> Subkeys(const Block& key) {
    // PC-1 splits the key into two 28-bit registers, C and D.
    const Bits k = ToBits(key);
    std::array<int, 28> c{}, d{};
    for (int i = 0; i < 28; ++i) {
        c[i] = k[kPc1[i] - 1];
        d[i] = k[kPc1[i + 28] - 1];
    }
    std::array<std::array<int, 48>, 16> out{};
    for (int round = 0; round < 16; ++round) {
        // A left rotation by one position, repeated kShifts[round] times; the first bit is saved
        // before the others move down.
        for (int s = 0; s < kShifts[round]; ++s) {
            const int c0 = c[0], d0 = d[0];
            for (int i = 0; i < 27; ++i) {
                c[i] = c[i + 1];
                d[i] = d[i + 1];
            }
            c[27] = c0;
            d[27] = d0;
        }
        for (int i = 0; i < 48; ++i) {
            const int source = kPc2[i] - 1;
            // Source indexes below 28 come from C, the rest from D with 28 subtracted.
            out[round][i] = source < 28 ? c[source] : d[source - 28];
        }
    }
    return out;
}

// IP, the sixteen rounds with the final exchange, and IP^-1; with `reverseHalves` the four
// bytes of each 32-bit half are reversed on both sides of the rounds.
inline Block Transform(const Block& key, const Block& in, bool decipher, bool reverseHalves) {
    const auto subkeys = Subkeys(key);
    const Bits x = ToBits(in);
    Bits permuted{};
    for (int i = 0; i < 64; ++i) permuted[i] = x[kIp[i] - 1];
    // Swaps the four bytes within each 32-bit half and keeps the bit order inside each byte; the
    // copy is needed because the loop would otherwise read bytes it has already overwritten.
    auto reverse = [](Bits& bits) {
        Bits copy = bits;
        for (int half = 0; half < 2; ++half) {
            for (int byte = 0; byte < 4; ++byte) {
                for (int bit = 0; bit < 8; ++bit) {
                    bits[half * 32 + byte * 8 + bit] = copy[half * 32 + (3 - byte) * 8 + bit];
                }
            }
        }
    };
    if (reverseHalves) reverse(permuted);
    std::array<int, 32> l{}, r{};
    for (int i = 0; i < 32; ++i) {
        l[i] = permuted[i];
        r[i] = permuted[32 + i];
    }
    for (int round = 0; round < 16; ++round) {
        // Deciphering runs the same network with the subkeys in reverse order.
        const auto& k = subkeys[decipher ? 15 - round : round];
        std::array<int, 32> sOut{};
        for (int box = 0; box < 8; ++box) {
            int six[6];
            // Six bits of R, chosen by the expansion table, are xored with six subkey bits to
            // select one S-box entry.
            for (int j = 0; j < 6; ++j) six[j] = r[kE[box * 6 + j] - 1] ^ k[box * 6 + j];
            // The outer two bits pick the row and the middle four the column: bits 1,0,1,1,0,1
            // give row 3 and column 6.
            const int row = six[0] * 2 + six[5];
            const int column = six[1] * 8 + six[2] * 4 + six[3] * 2 + six[4];
            const int v = kS[box][row][column];
            // The 4-bit entry is spread most significant bit first.
            for (int j = 0; j < 4; ++j) sOut[box * 4 + j] = (v >> (3 - j)) & 1;
        }
        std::array<int, 32> next{};
        // The new right half is L xor the permuted S-box output, and the old right half becomes
        // the new left half.
        for (int i = 0; i < 32; ++i) next[i] = l[i] ^ sOut[kP[i] - 1];
        l = r;
        r = next;
    }
    // The sixteenth round ends with a swap like the others, so R is written before L to undo it.
    Bits joined{};
    for (int i = 0; i < 32; ++i) {
        joined[i] = r[i];  // the final exchange
        joined[32 + i] = l[i];
    }
    // Reversing again mirrors the reversal after IP, so the variant stays its own inverse when
    // deciphering.
    if (reverseHalves) reverse(joined);
    Bits out{};
    // IP^-1: output bit kIp[i] takes bit i.
    for (int i = 0; i < 64; ++i) out[kIp[i] - 1] = joined[i];
    return FromBits(out);
}

}  // namespace reference_des
