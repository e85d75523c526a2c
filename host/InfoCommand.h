#pragma once

#include <string>

namespace brindle::cli
{
/** brindle-host info <bundle>: the factory, its classes, buses, parameters, units and programs. */
int runInfo (const std::string& bundle);
} // namespace brindle::cli
