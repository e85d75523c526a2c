#pragma once

namespace brindle::cli
{
/** brindle-host render <bundle> <in.wav|--demo> <out.wav> [--rate R] [--block N] [--param ID=VALUE ...] */
int runRender (int argc, char** argv);
} // namespace brindle::cli
