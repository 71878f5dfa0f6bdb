// Tests of the record file: the cipher against the standard, padding, checksum and damage.
#include "persistence/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "persistence/scores_table.h"
#include "tests/persistence/reference_des.h"
#include "tests/scratch_folder.h"

namespace {

using reference_des::Block;

// Packs v big-endian: the most significant byte goes to b[0], so 0x0123456789ABCDEF becomes {0x01,
// 0x23, ..., 0xEF}, the byte order in which the hex vectors below are written.
Block BlockOf(std::uint64_t v) {
    Block b{};
    for (int i = 7; i >= 0; --i) {
        b[i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
    return b;
}

// The first ciphertext block of an 8-byte text is the block transform of that text itself,
// since the chaining vector is zero.
Block EncipherOneBlock(const Block& key, const Block& plain) {
    // An 8-byte text is a whole block, so EncryptBuffer adds a padding block and needs 16 bytes;
    // only the first block is kept.
    std::uint8_t out[16];
    EXPECT_EQ(EncryptBuffer(plain.data(), 8, out, 16, key.data()), 16);
    Block first{};
    std::copy(out, out + 8, first.begin());
    return first;
}

// One key and plaintext with two expected ciphertexts: textbook DES and the byte-reversed variant
// the record cipher uses.
struct KnownAnswer {
    std::uint64_t key, plain, textbook, variant;
};

// Textbook values are the published ones; the variant values were worked out with the
// bit-by-bit reference (IP, byte reversal of both halves, rounds, reversal, IP^-1).
constexpr KnownAnswer kKnownAnswers[] = {
    {0x133457799BBCDFF1, 0x0123456789ABCDEF, 0x85E813540F0AB405, 0xAAB8408C1EB3AB9E},
    {0x0123456789ABCDEF, 0x4E6F772069732074, 0x3FA40E8A984D4815, 0x8798DA0D2656B553},
    {0x0E329232EA6D0D73, 0x8787878787878787, 0x0000000000000000, 0x0A30FFBD7DAC3BFB},
};

// Checks the reference against the textbook values in both directions before it serves as the
// oracle for the record cipher below.
TEST(RecordCipher, ReferenceReproducesPublishedDesVectors) {
    for (const KnownAnswer& k : kKnownAnswers) {
        EXPECT_EQ(reference_des::Transform(BlockOf(k.key), BlockOf(k.plain), false, false),
                  BlockOf(k.textbook));
        EXPECT_EQ(reference_des::Transform(BlockOf(k.key), BlockOf(k.textbook), true, false),
                  BlockOf(k.plain));
    }
}

// The cipher must equal the variant and differ from textbook DES, and the reference with
// reverseHalves set must give the same variant, tying all three together.
TEST(RecordCipher, BlockTransformIsTheByteReversedVariantNotTextbookDes) {
    for (const KnownAnswer& k : kKnownAnswers) {
        const Block got = EncipherOneBlock(BlockOf(k.key), BlockOf(k.plain));
        EXPECT_EQ(got, BlockOf(k.variant));
        EXPECT_NE(got, BlockOf(k.textbook));
        EXPECT_EQ(reference_des::Transform(BlockOf(k.key), BlockOf(k.plain), false, true),
                  BlockOf(k.variant));
    }
}

TEST(RecordCipher, MatchesReferenceOnRandomKeysAndBlocksInBothDirections) {
    // A fixed seed makes every run use the same 200 keys and blocks, so a failure at index i can
    // be reproduced.
    std::mt19937_64 random(7);
    for (int i = 0; i < 200; ++i) {
        const Block key = BlockOf(random());
        const Block plain = BlockOf(random());
        const Block cipher = EncipherOneBlock(key, plain);
        ASSERT_EQ(cipher, reference_des::Transform(key, plain, false, true)) << i;
        // One block plus the padding block: the padding block deciphers to a count of 0.
        std::uint8_t file[16];
        EncryptBuffer(plain.data(), 8, file, 16, key.data());
        std::uint8_t back[16];
        // 8, not 16: a count of 0 in the padding block means the block before it is whole text.
        ASSERT_EQ(DecryptBuffer(file, 16, back, 16, key.data()), 8);
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back)) << i;
    }
}

// Flipping the lowest bit of each key byte touches only bits that PC-1 never selects (positions 8,
// 16, ..., 64 in the reference's numbering), so the subkeys and the ciphertext stay the same.
TEST(RecordCipher, ParityBitsOfTheKeyAreIgnored) {
    const Block key = BlockOf(0x133457799BBCDFF1);
    Block flipped = key;
    for (auto& b : flipped) b ^= 1;
    const Block plain = BlockOf(0x0123456789ABCDEF);
    EXPECT_EQ(EncipherOneBlock(key, plain), EncipherOneBlock(flipped, plain));
}

// Each of the first seven bytes must lie in printable ASCII, 0x20 to 0x7E, and the eighth must be
// zero.
TEST(RecordCipher, BuildKeyIsSevenPrintableCharactersAndAZero) {
    const RecordKey key = RecordFileKey();
    for (int i = 0; i < 7; ++i) {
        EXPECT_GE(key[i], 0x20) << i;
        EXPECT_LE(key[i], 0x7E) << i;
    }
    EXPECT_EQ(key[7], 0);
}

// Non-reflected CRC-32 one bit at a time: each byte enters the top eight bits, each shift out of a
// set top bit xors in the polynomial, the register starts all ones and the result is complemented;
// it serves as an independent check on the table-driven ComputeCrc32.
std::uint32_t BitwiseCrc(std::string_view s, std::uint32_t polynomial) {
    std::uint32_t r = 0xFFFFFFFF;
    for (const unsigned char c : s) {
        r ^= std::uint32_t{c} << 24;
        for (int i = 0; i < 8; ++i) r = (r & 0x80000000u) ? (r << 1) ^ polynomial : r << 1;
    }
    return ~r;
}

// Adapts a string_view to ComputeCrc32's pointer and signed length, defaulting to the record
// file's polynomial.
std::uint32_t Crc(std::string_view s, std::uint32_t polynomial = kRecordCrcPolynomial) {
    return ComputeCrc32(reinterpret_cast<const std::uint8_t*>(s.data()),
                        static_cast<std::int32_t>(s.size()), polynomial);
}

TEST(RecordChecksum, Crc32Bzip2CheckValueAndEmptyText) {
    EXPECT_EQ(Crc("123456789"), 0xFC891918u);
    // No bytes leave the starting 0xFFFFFFFF, whose complement is 0.
    EXPECT_EQ(Crc(""), 0u);
    // A negative length is expected to act like an empty text and give 0.
    EXPECT_EQ(ComputeCrc32(reinterpret_cast<const std::uint8_t*>("abc"), -5, kRecordCrcPolynomial),
              0u);
}

// Default, other, then default again: the last line fails if a table built for the other
// polynomial were reused. The \xff and \x80 bytes exercise table entries with the top bit set.
TEST(RecordChecksum, TableFollowsThePolynomialItIsCalledWith) {
    const std::string text = "The table is rebuilt \xff\x80 whenever the polynomial changes";
    const std::uint32_t other = 0x1EDC6F41;
    EXPECT_EQ(Crc(text), BitwiseCrc(text, kRecordCrcPolynomial));
    EXPECT_EQ(Crc(text, other), BitwiseCrc(text, other));
    EXPECT_NE(Crc(text, other), Crc(text));
    EXPECT_EQ(Crc(text), BitwiseCrc(text, kRecordCrcPolynomial));
}

// Nine text bytes take two blocks, one whole and one holding the ninth byte and the count byte, so
// both functions report 16 as the size needed.
TEST(RecordBuffers, CapacityAndLengthRules) {
    const std::uint8_t key[8] = {'k', 'e', 'y', 'k', 'e', 'y', 'k', 0};
    std::uint8_t in[24] = {1, 2, 3};
    std::uint8_t out[32];
    std::fill(out, out + 32, 0xAA);
    EXPECT_EQ(EncryptBuffer(in, 9, out, 15, key), 16);  // too small: the size, nothing written
    EXPECT_EQ(out[0], 0xAA);
    // Capacity 17 is enough; the 16 ciphertext bytes now in out are what the decrypt checks below
    // read.
    EXPECT_EQ(EncryptBuffer(in, 9, out, 17, key), 16);
    // A negative length encodes nothing and returns 0.
    EXPECT_EQ(EncryptBuffer(in, -1, out, 32, key), 0);

    std::uint8_t plain[32];
    std::fill(plain, plain + 32, 0x55);
    EXPECT_EQ(DecryptBuffer(out, 7, plain, 32, key), 0);    // no whole block
    EXPECT_EQ(DecryptBuffer(out, 19, plain, 15, key), 16);  // capacity below the blocks
    // Capacity 0 also only reports the 16 needed; plain[0] still at 0x55 shows that neither short
    // call wrote.
    EXPECT_EQ(DecryptBuffer(out, 19, plain, 0, key), 16);
    EXPECT_EQ(plain[0], 0x55);
    EXPECT_EQ(DecryptBuffer(out, 19, plain, 16, key), 9);  // trailing bytes ignored
    // The 9 comes from count byte 1 after one whole block, and the first deciphered byte is the 1
    // of the original text.
    EXPECT_EQ(plain[0], 1);
}

struct PaddingCase {
    int length;
    std::size_t fileSize;
};

// File size is the length rounded down to a multiple of 8, plus one final block holding the
// remainder and the count byte, plus four CRC bytes: 11 gives 8 + 8 + 4 = 20, and 8 also gives 20,
// its final block being pure padding.
TEST(RecordPadding, FileSizesAndTheCountByte) {
    const RecordKey key = RecordFileKey();
    for (const PaddingCase c :
         {PaddingCase{0, 12}, {1, 12}, {3, 12}, {7, 12}, {8, 20}, {11, 20}, {15, 20}, {16, 28}}) {
        const std::string text(static_cast<std::size_t>(c.length), 'x');
        const std::vector<std::uint8_t> file = EncodeRecordFile(text, key);
        ASSERT_EQ(file.size(), c.fileSize) << c.length;
        std::vector<std::uint8_t> plain(file.size());
        // The last four bytes are the CRC, not ciphertext.
        const auto cipherLength = static_cast<std::int32_t>(file.size() - 4);
        ASSERT_EQ(DecryptBuffer(file.data(), cipherLength, plain.data(),
                                static_cast<std::int32_t>(plain.size()), key.data()),
                  c.length);
        // last is the offset of the final block, whose byte 7 is the count: length 11 gives last 8
        // and count 3.
        const std::size_t last = static_cast<std::size_t>(cipherLength) - 8;
        EXPECT_EQ(plain[last + 7], c.length % 8) << c.length;
        // Filler positions are zero at the transform's input, so after deciphering they show
        // the previous ciphertext block (or zeros for the first block).
        for (int i = c.length % 8; c.length % 8 != 0 && i < 7; ++i) {
            // Filler runs from position length % 8 to 6, byte 7 being the count; a whole-block
            // text has no filler and skips the loop, and length 3 checks positions 3 to 6.
            const std::uint8_t previous = last == 0 ? 0 : file[last - 8 + i];
            EXPECT_EQ(plain[last + i], previous) << c.length << " position " << i;
        }
    }
}

// The seven-byte text has no whole block, so its file, CRC included, is identical each time; the
// sixteen-byte texts share their two text blocks but not the padding block after them, and both
// still decode.
TEST(RecordPadding, OnlyWholeBlockTextsGetAFreshRandomLastBlock) {
    const RecordKey key = RecordFileKey();
    const std::string seven = "1234567", sixteen = "0123456789abcdef";
    EXPECT_EQ(EncodeRecordFile(seven, key), EncodeRecordFile(seven, key));
    const auto a = EncodeRecordFile(sixteen, key), b = EncodeRecordFile(sixteen, key);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 16, b.begin()));
    EXPECT_FALSE(std::equal(a.begin() + 16, a.begin() + 24, b.begin() + 16));
    EXPECT_EQ(DecodeRecordFile(a, key).text, sixteen);
    EXPECT_EQ(DecodeRecordFile(b, key).text, sixteen);
}

class RecordFileOnDisk : public ::testing::Test {
protected:
    std::string PathOf(const std::string& leaf) const { return (dir_ / leaf).string(); }

    // trunc drops the old contents, so a shorter write leaves no stale bytes at the end.
    void WriteRaw(const std::string& path, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    std::vector<std::uint8_t> ReadRaw(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // ReadText with what it prints on stderr; nothing may go to stdout, which is the output
    // of the tools that read record files.
    bool Read(const std::string& path, std::string& text, std::string& printed) const {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // Both captures are started before and fetched after the read, so anything ReadText prints
        // on either stream is caught.
        const bool ok = table_.ReadText(path, text);
        printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        return ok;
    }

    ScratchFolder scratch_{"record"};
    // dir_ must stay declared after scratch_: members are initialised in declaration order, so the
    // other order would call Path() on an unconstructed object.
    const std::filesystem::path dir_ = scratch_.Path();
    TScoresTable table_;
};

TEST_F(RecordFileOnDisk, APipeADeviceOrAFolderReadsLikeAMissingFile) {
    // None of them may block the reader or fill its memory: false, and the text unchanged.
    ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
    // /dev/zero never reaches end of file, so a reader that read until end of file would not stop.
    std::filesystem::create_symlink("/dev/zero", dir_ / "endless");
    std::filesystem::create_directory(dir_ / "folder");
    for (const char* leaf : {"pipe", "endless", "folder", "missing"}) {
        std::string text = "kept", printed;
        EXPECT_FALSE(Read(PathOf(leaf), text, printed)) << leaf;
        EXPECT_EQ(text, "kept") << leaf;
        EXPECT_EQ(printed, "") << leaf;
    }
}

// Lengths 0 to 100 cover every remainder mod 8 many times, and the random bytes include NUL, so
// the text must not be handled as a C string.
TEST_F(RecordFileOnDisk, RandomTextsOfEveryLengthUpTo100RoundTrip) {
    std::mt19937 random(11);
    const std::string path = PathOf("text.dat");
    for (int length = 0; length <= 100; ++length) {
        std::string text(static_cast<std::size_t>(length), '\0');
        for (char& c : text) c = static_cast<char>(random());
        ASSERT_TRUE(table_.WriteText(path, text));
        // Length 21 gives 21 - 5 + 12 = 28: two whole blocks, the final block and the CRC.
        EXPECT_EQ(std::filesystem::file_size(path),
                  static_cast<std::uintmax_t>(length - length % 8 + 12));
        std::string back, printed;
        ASSERT_TRUE(Read(path, back, printed)) << length;
        EXPECT_EQ(back, text) << length;
        EXPECT_EQ(printed, "");
    }
}

TEST_F(RecordFileOnDisk, MissingFileLeavesTheTextAlone) {
    std::string text = "kept", printed;
    EXPECT_FALSE(Read(PathOf("missing.dat"), text, printed));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(printed, "");
}

TEST_F(RecordFileOnDisk, FlippedCrcByteGivesTheDiagnosticLineAndKeepsTheText) {
    const std::string path = PathOf("crc.dat");
    // A tab-separated line; its CRC is computed below with the same default polynomial the file
    // uses.
    const std::string text = "-1\t1\t1\t1\t0\t";
    table_.WriteText(path, text);
    auto bytes = ReadRaw(path);
    const std::uint32_t crc = Crc(text);
    bytes[bytes.size() - 1] ^= 0x80;  // the most significant byte: the stored value turns negative
    WriteRaw(path, bytes);
    std::string back, printed;
    EXPECT_FALSE(Read(path, back, printed));
    // The deciphered text is still handed back although the read reports failure.
    EXPECT_EQ(back, text);
    // The line prints both values as signed 32-bit numbers, the stored one first and the computed
    // one second.
    const auto stored = static_cast<std::int32_t>(crc ^ 0x80000000u);
    EXPECT_EQ(printed, "CRC error! " + std::to_string(stored) +
                           " != " + std::to_string(static_cast<std::int32_t>(crc)) + "\n");
    // Once per file: the game looks at a file more than once (to read it, and before it
    // writes over it), and says so once.
    for (int again = 0; again < 2; ++again) {
        EXPECT_FALSE(Read(path, back, printed));
        EXPECT_EQ(printed, "");
    }
    // Another damaged file has its own line.
    const std::string other = PathOf("crc2.dat");
    // The same damaged bytes under a new name still get a line, so what is remembered is the file,
    // not the damage.
    WriteRaw(other, bytes);
    EXPECT_FALSE(Read(other, back, printed));
    EXPECT_EQ(printed.rfind("CRC error! ", 0), 0u);
}

TEST_F(RecordFileOnDisk, EveryFlippedCiphertextByteFailsWithoutHarm) {
    const std::string text = "2003-7-15\tAnn\t12\t4210\n";  // 22 bytes: three blocks
    table_.WriteText(PathOf("flip.dat"), text);
    const auto good = ReadRaw(PathOf("flip.dat"));
    // Only ciphertext bytes are flipped: i + 4 < size stops before the four CRC bytes, so i runs
    // over 0 to 23 of the 28-byte file.
    for (std::size_t i = 0; i + 4 < good.size(); ++i) {
        // A file of its own each, as a mismatch is told once per file.
        const std::string path = PathOf("flip" + std::to_string(i) + ".dat");
        auto bytes = good;
        bytes[i] ^= 0x01;
        WriteRaw(path, bytes);
        std::string back, printed;
        EXPECT_FALSE(Read(path, back, printed)) << i;
        // Damage before the last two blocks cannot reach the count byte: the CRC must catch it.
        if (i < 8) {
            EXPECT_EQ(printed.rfind("CRC error! ", 0), 0u) << i;
            // A flip in the first block leaves the count byte, and so the text length, intact.
            EXPECT_EQ(back.size(), text.size()) << i;
        }
        // A read refused without a diagnostic line, as when the count byte is spoiled, is expected
        // to hand back the raw file bytes instead of a text.
        if (printed.empty()) {
            EXPECT_EQ(back, std::string(bytes.begin(), bytes.end())) << i;
        }
    }
}

TEST_F(RecordFileOnDisk, CountByteBeyondTheDecipheredBlocksIsRefused) {
    const RecordKey key = RecordFileKey();
    // A final block whose count byte claims 12 text bytes: more than the blocks hold but
    // still within the file size plus eight.
    std::uint8_t plain[16] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 1, 2, 3, 4, 5, 6, 7, 12};
    std::uint8_t cipher[24];
    // Enciphering 16 bytes of whole text adds a padding block; only the first 16 ciphertext bytes
    // are kept, so the crafted block becomes the file's last.
    EncryptBuffer(plain, 16, cipher, 24, key.data());
    std::vector<std::uint8_t> bytes(cipher, cipher + 16);
    // Four zero bytes stand where the CRC would be; the count check has to refuse the file without
    // printing a line.
    bytes.insert(bytes.end(), {0, 0, 0, 0});
    const std::string path = PathOf("count.dat");
    WriteRaw(path, bytes);
    std::string back, printed;
    EXPECT_FALSE(Read(path, back, printed));
    EXPECT_EQ(printed, "");
    // As with other refusals, the text returned is the raw file bytes.
    EXPECT_EQ(back, std::string(bytes.begin(), bytes.end()));
}

struct ShortFileCase {
    std::vector<std::uint8_t> bytes;
    bool ok;
    bool diagnostic;
};

// No bytes is an empty text; three bytes are too few for a CRC and fail; four zero bytes are a CRC
// of 0, the CRC of the empty text; seven bytes before a zero CRC form no whole block and also
// pass; the same with a CRC of 1 mismatches and prints a line.
TEST_F(RecordFileOnDisk, FilesWithoutAWholeBlockGiveAnEmptyText) {
    const ShortFileCase cases[] = {
        {{}, true, false},
        {{1, 2, 3}, false, false},
        {{0, 0, 0, 0}, true, false},
        {{9, 9, 9, 9, 9, 9, 9, 0, 0, 0, 0}, true, false},
        {{9, 9, 9, 9, 9, 9, 9, 1, 0, 0, 0}, false, true},
    };
    const std::string path = PathOf("short.dat");
    for (const ShortFileCase& c : cases) {
        WriteRaw(path, c.bytes);
        std::string back, printed;
        // The file size is streamed to name the failing case.
        EXPECT_EQ(Read(path, back, printed), c.ok) << c.bytes.size();
        EXPECT_EQ(back, "") << c.bytes.size();
        EXPECT_EQ(!printed.empty(), c.diagnostic) << c.bytes.size();
    }
}

// Each cut from 1 byte to one short of the full file must fail and must not yield the original
// text.
TEST_F(RecordFileOnDisk, TruncatedFilesNeverReadAsGood) {
    const std::string path = PathOf("cut.dat");
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
    table_.WriteText(path, text);
    const auto good = ReadRaw(path);
    for (std::size_t size = 1; size < good.size(); ++size) {
        WriteRaw(path, std::vector<std::uint8_t>(good.begin(), good.begin() + size));
        std::string back, printed;
        EXPECT_FALSE(Read(path, back, printed)) << size;
        EXPECT_NE(back, text) << size;
    }
}

// Deciphering with a different key garbles the blocks, so the count or CRC check is expected to
// reject the file.
TEST_F(RecordFileOnDisk, AnotherKeyCannotReadTheFile) {
    const std::string path = PathOf("key.dat");
    table_.WriteText(path, "a text long enough for two blocks");
    const RecordKey other = {'O', 't', 'h', 'e', 'r', 'K', 'y', 0};
    const RecordDecoding decoded = DecodeRecordFile(ReadRaw(path), other);
    EXPECT_NE(decoded.status, RecordStatus::kOk);
}

// The write must fail and leave the missing folders uncreated.
TEST_F(RecordFileOnDisk, UnwritablePathWritesNothing) {
    EXPECT_FALSE(table_.WriteText(PathOf("no/such/folder/x.dat"), "text"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no"));
}

}  // namespace
