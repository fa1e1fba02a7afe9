#!/bin/sh
# Only framework/ may include GTK, GDK or WebKit headers: everything above it
# builds and is tested without a display.
native="$1"
found="$(cd "$native" && grep -rnE '#[[:space:]]*include[[:space:]]*[<"](gtk|gdk|webkit2?|JavaScriptCore|jsc|libsoup)/' \
  --include='*.cpp' --include='*.hpp' --include='*.h' --include='*.cc' . | grep -v '^\./framework/')"
if [ -n "$found" ]; then
  echo "GTK or WebKit headers outside framework/:"
  echo "$found"
  exit 1
fi
echo "no GTK or WebKit header outside framework/"
