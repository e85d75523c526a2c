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

    # Eight seconds of harsh test signal through the installed bundle, in small blocks so that the
    # cuts, which glide one step per block, have all but arrived by the end; then what it did.
    mkdir -p build/demo
    echo
    echo "Rendering the demo signal through the plug-in:"
    "$host" render "$HOME/.vst3/Dusk Brindle.vst3" --demo build/demo/demo-out.wav --block 32 --report

    # The editor while the demo signal plays, meters up and overload lamp lit.
    run=()
    if [ -z "${DISPLAY:-}" ]; then
        run=(xvfb-run -a -s "-screen 0 1920x1080x24")
    fi
    echo
    echo "Taking a screenshot of the editor while the demo signal plays:"
    "${run[@]}" "$host" screenshot "$HOME/.vst3/Dusk Brindle.vst3" build/demo/editor.png --size 1248x464 --levels -6
fi
