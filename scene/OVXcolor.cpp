/*
 * Defines the named colour constants and fills a colour's float copy for GL calls.
 */
#include "scene/OVXcolor.h"

// Constant-initialised: ready before any static constructor of another file.
constinit const OVXcolor OVXcolor::black(0, 0, 0, 1);
constinit const OVXcolor OVXcolor::white(1, 1, 1, 1);
constinit const OVXcolor OVXcolor::red(1, 0, 0, 1);
constinit const OVXcolor OVXcolor::green(0, 1, 0, 1);
constinit const OVXcolor OVXcolor::blue(0, 0, 1, 1);
constinit const OVXcolor OVXcolor::yellow(1, 1, 0, 1);
constinit const OVXcolor OVXcolor::magenta(1, 0, 1, 1);
constinit const OVXcolor OVXcolor::cyan(0, 1, 1, 1);

const float* OVXcolor::data() const
{
    // The array is refilled on every call, so it shows components written directly to r, g, b, a;
    // a later call on the same colour overwrites what an earlier call returned.
    m_data[0] = static_cast<float>(r);
    m_data[1] = static_cast<float>(g);
    m_data[2] = static_cast<float>(b);
    m_data[3] = static_cast<float>(a);
    return m_data;
}
