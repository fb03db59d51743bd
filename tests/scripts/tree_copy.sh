# Sourced by the source-check tests: copy makes "$tmp/tree" a fresh copy of the
# scripts and source folders of "$src".
copy() {
  rm -rf "$tmp/tree"
  mkdir -p "$tmp/tree"
  for d in scripts platform model text barcode variables database printing document app designer \
           printstation admin quillo; do
    if [ -d "$src/$d" ]; then cp -r "$src/$d" "$tmp/tree/"; fi
  done
}
