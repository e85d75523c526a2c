#!/usr/bin/env bash
# Fresh machine to working plug-in: installs what is missing, builds, installs the bundle where Linux
# hosts look for VST 3 plug-ins, and shows it working through the project's own host.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh

bundle="build/DuskBrindle_artefacts/Release/VST3/Dusk Brindle.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Dusk Brindle.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed: $HOME/.vst3/Dusk Brindle.vst3"

host=build/host/brindle-host
if [ -x "$host" ]; then
    "$host" info "$HOME/.vst3/Dusk Brindle.vst3"

    # A few seconds of harsh test signal through the installed bundle, written next to the build.
    mkdir -p build/demo
    echo
    echo "Rendering the demo signal through the plug-in:"
    "$host" render "$HOME/.vst3/Dusk Brindle.vst3" --demo build/demo/demo-out.wav
fi
