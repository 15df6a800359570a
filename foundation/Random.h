#pragma once

#include <cstdint>

// Random numbers: one generator state per thread. Every thread starts from the
// same state, so a thread that never calls randomize() draws the same sequence
// in every run. Every draw is a value in 0..32767.

// Seeds the calling thread's generator from a high-resolution clock mixed with
// its current state: two calls, even within one second, start different
// sequences.
void randomize();
// The next value modulo n, n > 0 (for n above 32768 only 0..32767 occur).
int randomInt(int n);
// The next value divided by 32767.0: 0.0 to 1.0, both included.
double randomReal();

namespace zx {
// Test hooks: set the calling thread's state, and make randomize() leave the
// state alone in every thread (so that a test can fix a sequence).
void randomSeed(std::uint32_t seed);
void setRandomizeFrozen(bool frozen);
}
