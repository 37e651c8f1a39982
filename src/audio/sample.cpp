// The standard header.
#include "audio/sample.h"

std::string standard_header(int frames)
{
    return "[ASCII 44100Hz, Channels: 2, Samples: " + std::to_string(frames) + ", Flags: 0]";
}
