#pragma once

#include <cstdint>
#include <string>

// Hand-written versions of the interpreter's example workloads: what the
// hardware allows for the same rewriting, to hold the engine against. Plain
// C++ over vectors of vertex and edge records with intrusive adjacency lists
// and per-label vertex buckets, only the attributes the workload uses; each
// step takes a match drawn uniformly at random among the fitting vertices
// (drawn in the bucket of the rule's label until one fits), and the resulting
// graph is written as the same .dg text the engine writes.
namespace zxbaseline {

struct Outcome {
    long steps = 0;     // rewriting steps
    long elements = 0;  // vertices plus edges of the resulting graph
};

// The generations of the Sierpinski triangles (examples/modules/sierpinski).
Outcome sierpinski(int generations, std::uint64_t seed, const std::string& outFile);
// A binary tree grown leaf by leaf to depth d (examples/modules/tree).
Outcome tree(int depth, std::uint64_t seed, const std::string& outFile);
// n isolated vertices labelled a relabelled b one by one (examples/modules/relabel).
Outcome relabel(int n, std::uint64_t seed, const std::string& outFile);

}  // namespace zxbaseline
