#!/usr/bin/env bash
# Registers the program for the user as the handler of "corvane:" links: a
# desktop entry in $XDG_DATA_HOME/applications, made the default for the
# scheme. A link opened in a browser then starts the program, or reaches the
# running copy, which takes it over.
# Usage: scripts/install-desktop-entry.sh [PROGRAM]   (default: the build's program)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$here/build/apps/desktop/native/corvane}"
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"

data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
apps="$data_home/applications"
entry="$apps/com.corvane.desktop.desktop"
mkdir -p "$apps"

# The Exec key: the path as it is when it holds no reserved character (some
# link openers cannot read quoted paths), else in double quotes with ", `, $
# and \ escaped; % is doubled, and the file's own escaping doubles \ again.
exec_arg="$program"
if [[ "$exec_arg" =~ [[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`] ]]; then
  exec_arg="${exec_arg//\\/\\\\}"
  exec_arg="${exec_arg//\"/\\\"}"
  exec_arg="${exec_arg//\`/\\\`}"
  exec_arg="${exec_arg//\$/\\\$}"
  exec_arg="\"${exec_arg//\\/\\\\}\""
fi
exec_arg="${exec_arg//%/%%}"

tmp="$(mktemp "$apps/.corvane.XXXXXX")"
trap 'rm -f "$tmp"' EXIT
cat >"$tmp" <<ENTRY
[Desktop Entry]
Type=Application
Name=Corvane
Comment=Record, study and caption lectures
Exec=$exec_arg %u
Terminal=false
Categories=Education;AudioVideo;
MimeType=x-scheme-handler/corvane;
StartupWMClass=Corvane
ENTRY
chmod 0644 "$tmp"
mv -f "$tmp" "$entry"
trap - EXIT

if command -v xdg-mime >/dev/null 2>&1; then
  xdg-mime default "$(basename "$entry")" x-scheme-handler/corvane
fi
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database -q "$apps" || true
fi
echo "corvane: links open $program ($entry)"
