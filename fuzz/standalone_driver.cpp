// Runs a libFuzzer-style target without libFuzzer: every file of the seed corpus given on the
// command line, then a bounded stream of random inputs (seeded, so a failure repeats).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path dir(argv[i]);
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    for (const auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());

    std::mt19937 rng(20261212);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<size_t> len(0, 160);
    std::vector<uint8_t> buf;
    for (int round = 0; round < 20000; ++round) {
        if (!seeds.empty() && round % 2 == 0) {
            buf = seeds[round / 2 % seeds.size()];  // mutate a seed: flip, cut or grow
            if (!buf.empty()) buf[len(rng) % buf.size()] = static_cast<uint8_t>(byte(rng));
            if (round % 6 == 0) buf.resize(len(rng) % (buf.size() + 1));
            if (round % 10 == 0) buf.resize(buf.size() + len(rng) % 8, static_cast<uint8_t>(byte(rng)));
        } else {
            buf.resize(len(rng));
            for (auto& b : buf) b = static_cast<uint8_t>(byte(rng));
        }
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::cout << "fuzz: " << seeds.size() << " seeds and 20000 generated inputs, no crash\n";
    return 0;
}
