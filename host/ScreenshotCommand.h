#pragma once

namespace brindle::cli
{
/** brindle-host screenshot <bundle> <out.png> [--size WxH] [--param ID=VALUE ...] [--levels DBFS] */
int runScreenshot (int argc, char** argv);
} // namespace brindle::cli
