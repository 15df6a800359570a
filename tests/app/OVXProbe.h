#pragma once

#include <string>
#include <vector>

// The calls of OVXinit and OVXexit made so far in this process, each as
// "<name> with <n> windows" (n: top-level windows that existed at the call).
// OVXProbe.cpp stands in front of the scene library's two functions: the
// test program's own definitions take the place of the library's, record the
// call, print it to standard error and then call the library's.
const std::vector<std::string>& ovxCalls();
