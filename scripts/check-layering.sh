#!/usr/bin/env bash
# Holds the libraries of src/ to the order of layers written once in src/CMakeLists.txt
# (QX_LAYERS, lowest first): a folder may use its own headers and those of lower layers only,
# never a folder of its own layer (payables and receivables are peers) nor one above it. Checks
# every #include "folder/..." in src/ and every qx_ dependency in the folders' CMakeLists.txt.
# Prints each breach; exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# The layers, one line each, folders separated by blanks.
mapfile -t layers < <(sed -n '/^set(QX_LAYERS/,/)/p' src/CMakeLists.txt | grep -o '"[^"]*"' | tr -d '"')
declare -A layer_of
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do layer_of[$folder]=$i; done
done

breaches=0
breach() {
  echo "$1"
  breaches=$((breaches + 1))
}

# allowed FROM TO: true when folder FROM may use folder TO.
allowed() {
  [[ $1 == "$2" ]] && return 0
  [[ -n ${layer_of[$2]:-} ]] || return 0  # not a library of src/ (system or test headers)
  ((${layer_of[$2]} < ${layer_of[$1]}))
}

for dir in src/*/; do
  folder=$(basename "$dir")
  if [[ -z ${layer_of[$folder]:-} ]]; then
    breach "src/$folder is not in QX_LAYERS (src/CMakeLists.txt)"
    continue
  fi
  while IFS=: read -r file line used; do
    allowed "$folder" "$used" || breach "$file:$line: src/$folder may not include $used/"
  done < <(grep -Hno '^#include "[a-z_]*/' "$dir"*.h "$dir"*.cc 2>/dev/null |
           sed 's/#include "\([a-z_]*\)\//\1/')
  if [[ -f $dir/CMakeLists.txt ]]; then
    for dep in $(grep -o 'qx_[a-z_]*' "$dir/CMakeLists.txt" | sed 's/^qx_//' | sort -u); do
      [[ $dep == library ]] && continue
      allowed "$folder" "$dep" || breach "$dir""CMakeLists.txt: qx_$folder may not depend on qx_$dep"
    done
  fi
done

if ((breaches)); then
  echo "$breaches layering breach(es); the order is QX_LAYERS in src/CMakeLists.txt" >&2
  exit 1
fi
echo "Layering holds: ${#layers[@]} layers, no include or dependency upwards or sideways."
