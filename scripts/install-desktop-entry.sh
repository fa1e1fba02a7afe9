#!/usr/bin/env bash
# Registers the program for the user as the handler of "corvane:" links: a
# desktop entry in $XDG_DATA_HOME/applications, made the default for the
# scheme. A link opened in a browser then starts the program, or reaches the
# running copy, which takes it over.
# For a program run from the build folder only: the Debian package (see the
# README) installs its own entry and icons, and makes this unnecessary; an
# entry written here would shadow the package's for this user.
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
IFS=: read -ra system_dirs <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for dir in "${system_dirs[@]}"; do
  if [ -f "$dir/applications/com.corvane.desktop.desktop" ]; then
    echo "note: an installed package already provides $dir/applications/com.corvane.desktop.desktop;" \
      "this user entry shadows it (remove $entry to use the package's)" >&2
  fi
done

# The icon the entry names, from the build when it made one (the package
# installs it for everyone).
icons="$here/build/share/icons/hicolor"
if [ -d "$icons" ]; then
  mkdir -p "$data_home/icons"
  cp -R "$icons" "$data_home/icons/"
fi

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
Icon=com.corvane.desktop
Categories=Education;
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
