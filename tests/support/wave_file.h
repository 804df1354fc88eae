#pragma once
// Wave files made up on the spot for the sound tests.

#include <cstdint>
#include <string>

// A PCM wave file of `frames` frames, every sample the same value.
inline std::string waveFile(int rate, int channels, int bits, int frames, int value) {
    const int bytesPerSample = bits / 8;
    const uint32_t dataSize = static_cast<uint32_t>(frames * channels * bytesPerSample);
    std::string w;
    auto u16 = [&](uint32_t v) {
        w += static_cast<char>(v & 0xFF);
        w += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    w += "RIFF";
    u32(36 + dataSize);
    w += "WAVE";
    w += "fmt ";
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * channels * bytesPerSample);
    u16(channels * bytesPerSample);
    u16(bits);
    w += "data";
    u32(dataSize);
    for (int i = 0; i < frames * channels; ++i) {
        if (bits == 8)
            w += static_cast<char>(value);
        else
            u16(static_cast<uint16_t>(value));
    }
    return w;
}
