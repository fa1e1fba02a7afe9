#!/bin/sh
# The program starts without the libraries it opens on first use: none of them
# is among what the loader maps at start, and its stubs stay out of the
# symbols it exports (a library's own calls must not land in them).
prog="$1"
status=0
needed="$(readelf -d "$prog" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
[ -n "$needed" ] || { echo "FAIL cannot read the libraries of $prog"; exit 1; }
for lib in libcurl libzip libpulse libturbojpeg; do
  if printf '%s\n' "$needed" | grep -q "^$lib\.so"; then
    echo "FAIL $prog is linked to $lib"
    status=1
  else
    echo "ok not linked to $lib"
  fi
done
exported="$(nm -D --defined-only "$prog" | awk '{print $3}' | grep -E '^(curl_|zip_|pa_|tj[A-Z])' || true)"
if [ -n "$exported" ]; then
  echo "FAIL exports stubs: $(echo $exported)"
  status=1
else
  echo "ok no stub exported"
fi
exit $status
