// Small, fast pseudo-random source for noise (xoshiro128+ with a
// Box-Muller normal); each board has its own so boards do not contend.
#pragma once

#include <cmath>
#include <cstdint>

namespace qdx::sim
{

// Holds its state without a lock, so the owner has to serialise the calls.
class Random
{
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }

    // Spreads one seed over the four state words with a SplitMix64 step per word. Setting the
    // lowest bit keeps every word nonzero, since xoshiro would stay stuck on an all-zero state.
    void reseed(uint64_t seed)
    {
        for (uint32_t& word : s_)
        {
            seed += 0x9E3779B97F4A7C15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = static_cast<uint32_t>(z ^ (z >> 31)) | 1u;
        }
        // A spare from the old seed would make the new sequence depend on earlier calls.
        haveSpare_ = false;
    }

    uint32_t next()
    {
        const uint32_t result = s_[0] + s_[3];
        const uint32_t t = s_[1] << 9;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = (s_[3] << 11) | (s_[3] >> 21);
        return result;
    }

    // Uniform in (0, 1).
    float uniform() { return (static_cast<float>(next() >> 8) + 0.5f) * (1.0f / 16777216.0f); }

    // Standard normal.
    float normal()
    {
        if (haveSpare_)
        {
            haveSpare_ = false;
            return spare_;
        }
        // uniform() is at least 0.5 / 2^24, so the logarithm stays finite and r ends near 5.9.
        const float r = std::sqrt(-2.0f * std::log(uniform()));
        const float phi = 6.2831853f * uniform();
        spare_ = r * std::sin(phi);
        haveSpare_ = true;
        return r * std::cos(phi);
    }

private:
    uint32_t s_[4];
    float spare_ = 0.0f;
    bool haveSpare_ = false;
};

} // namespace qdx::sim
