# Registers the protection service on the created device ($bin and $product, the product's
# folder that KivSVC.dll is pushed to, set by the sourcing script): "InstallDir" and the
# service host's entry for the library. After the boot, wait_for_service waits (up to 10 s)
# until the service's trace shows that it found the shell.
"$bin/handset" reg set 'HKCU\SOFTWARE\Tarvel' InstallDir --sz '\Program Files\Tarvel' >/dev/null
"$bin/handset" reg set 'HKLM\Services\KivSVC' Dll --sz "${product}KivSVC.dll" >/dev/null
"$bin/handset" reg set 'HKLM\Services\KivSVC' Prefix --sz KVS >/dev/null
"$bin/handset" reg set 'HKLM\Services\KivSVC' Index --dword 0 >/dev/null
wait_for_service() {
  local trace="$HANDSET_DEVICE/store/Program Files/Tarvel/Sentrix/KivSvc.log"
  for _ in $(seq 1 100); do grep -q 'MS_SIPBUTTON' "$trace" 2>/dev/null && return 0; sleep 0.1; done
  local message="the service did not find the shell within 10 s"
  if declare -F fail >/dev/null; then fail "$message"; fi
  echo "FAIL: $message" >&2
  exit 1
}
