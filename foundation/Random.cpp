/*
 * Runs a linear congruential generator whose state is thread_local, so threads never share draws;
 * randomize() reseeds through a splitmix64 finaliser unless the shared frozen flag is set.
 */
#include "foundation/Random.h"

#include <atomic>
#include <chrono>

namespace {

thread_local std::uint32_t state = 1;
std::atomic<bool> frozen{false};

int draw()
{
    state = state * 214013u + 2531011u;
    // Bits 16 to 30 of the state: from the starting state 1, the next state is 2745024, whose
    // first draw is 41.
    return static_cast<int>((state >> 16) & 0x7FFF);
}

std::uint32_t mix(std::uint64_t x)
{
    // splitmix64 finaliser
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<std::uint32_t>(x ^ (x >> 32));
}

}  // namespace

void randomize()
{
    if (frozen.load(std::memory_order_relaxed))
        return;
    auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    state = mix(static_cast<std::uint64_t>(now) ^ (static_cast<std::uint64_t>(state) << 32));
}

int randomInt(int n)
{
    return draw() % n;
}

double randomReal()
{
    return draw() / 32767.0;
}

namespace zx {

void randomSeed(std::uint32_t seed)
{
    state = seed;
}

void setRandomizeFrozen(bool f)
{
    frozen.store(f);
}

}  // namespace zx
