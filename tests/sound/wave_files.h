// Test helpers: wave files written byte by byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace soundtest {

inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The 16-byte format record.
inline void PutFormat(std::vector<std::uint8_t>& out, int bits, int channels, int rate) {
    const int block = channels * bits / 8;
    Put16(out, 1);
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * block);
    Put16(out, block);
    Put16(out, bits);
}

// Sample bytes: 16-bit values as signed little-endian, 8-bit values as unsigned bytes.
inline std::vector<std::uint8_t> SampleBytes(int bits, const std::vector<int>& samples) {
    std::vector<std::uint8_t> out;
    for (int s : samples) {
        if (bits == 8)
            out.push_back(static_cast<std::uint8_t>(s));
        else
            Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(s)));
    }
    return out;
}

// A canonical 44-byte-header wave; `declaredSize` replaces the true data size in the header.
inline std::vector<std::uint8_t> CanonicalWave(int bits, int channels, int rate,
                                               const std::vector<std::uint8_t>& data,
                                               std::optional<std::uint32_t> declaredSize = {}) {
    std::vector<std::uint8_t> out;
    const std::uint32_t size = declaredSize.value_or(static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put32(out, 36 + size);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    PutFormat(out, bits, channels, rate);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, size);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A 16-bit mono wave at the mixer's rate, so that its samples reach the output unchanged.
inline std::vector<std::uint8_t> MonoWave16(const std::vector<int>& samples) {
    return CanonicalWave(16, 1, 44100, SampleBytes(16, samples));
}

inline std::vector<int> Constant(int value, int frames) {
    return std::vector<int>(frames, value);
}

inline std::vector<int> Ramp(int step, int frames) {
    std::vector<int> v(frames);
    for (int i = 0; i < frames; ++i) v[i] = i * step;
    return v;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace soundtest
