#!/usr/bin/env python3
"""Makes the suite's package folder for `handset install`: the built deliverables, the
signature files and the hash signatures made from harmless test samples, the language file, the installed update
configuration, and package.json naming where each goes, the registry entries and the
shortcuts; the signature files also go beside kvscan in the bin folder. A deliverable the
build did not make is left out and named on the output."""
import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import time

PRODUCT = "%InstallDir%\\Sentrix"
# The product folder's files, in the order they are installed; kvsUi.dll is also the
# package's setup library.
PRODUCT_FILES = [
    "KivCE.exe", "KvLog.dll", "muilng.dat", "KivCE.htm", "KivCE.en.htm", "KivSVC.dll",
    "KivCE.ppc.htm", "KivCE.en.ppc.htm",
    "CallWarden.exe", "callwarden105.png", "callwarden109.png", "callwarden110.png",
    "SmsWarden.exe", "smswarden104.png", "smswarden112.png", "smswarden114.png", "tskvw.exe", "tskvw112.png", "tskvw113.png", "tskvw104.svg",
    "Upgrade.exe", "upgrade105.svg", "Update.dll", "Swapit.exe", "kvsUi.dll",
]
# The two harmless samples the test signatures are made from: the industry's standard
# antivirus test file and a text of ours.
SAMPLES = {
    "EICAR.Test.File": ("eicar.com", "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"),
    "Tarvel.Test.Sample": ("sample2.txt", "Tarvel Sentrix harmless test sample number two."),
}
# Two harmless samples that only the hash signatures know: one listed by its MD5 (a line
# of an .hdb list), one by its SHA-256 (a line of an .hsb list).
HASH_SAMPLES = {
    "Tarvel.Test.Md5": ("sample3.txt", "Tarvel Sentrix harmless test sample three, known by its MD5.", "md5"),
    "Tarvel.Test.Sha256": ("sample4.txt", "Tarvel Sentrix harmless test sample four, known by its SHA-256.", "sha256"),
}
SHORTCUTS = [  # name in the start menu, in the package's language (English), program
    ("Tarvel Antivirus", "KivCE.exe"), ("Call Firewall", "CallWarden.exe"), ("SMS Firewall", "SmsWarden.exe"),
    ("Upgrade", "Upgrade.exe"), ("Task Manager", "tskvw.exe"),
]
# The version of the installed set (its kvcon.inf), which the package also records as the
# installed "Version" with the package's date as "UpdateTime".
VERSION = "1.8"
# The scanner's settings as the scanner itself defaults them.
SCANNER_DEFAULTS = {"FileType": 0, "KillType": 0, "LogSize": 50}
RULE_CLIENT = "{7C3A0F52-9D1E-4b68-A2F7-03C5E8B4D61F}"


def run(*argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bin", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--keys", required=True, help="folder of the update signing key pair (made once)")
    p.add_argument("--base", required=True, help="address of the update sets")
    a = p.parse_args()

    staging = a.out + ".new"
    shutil.rmtree(staging, ignore_errors=True)
    os.makedirs(staging)
    files, missing = [], []

    def add(name, folder, subfolder=""):
        src = os.path.join(a.bin, subfolder, name)
        if not os.path.isfile(src):
            missing.append(name)
            return
        os.makedirs(os.path.join(staging, subfolder), exist_ok=True)
        shutil.copy2(src, os.path.join(staging, subfolder, name))
        files.append({"source": f"{subfolder}/{name}" if subfolder else name, "folder": folder})

    for name in PRODUCT_FILES:
        add(name, PRODUCT)
    pictures = os.path.join(a.bin, "pictures")
    for name in sorted(os.listdir(pictures)) if os.path.isdir(pictures) else []:
        add(name, PRODUCT + "\\pictures", "pictures")
    add("SmsTrap.dll", "\\Windows")

    # Signature files from the samples; the samples stay in build/samples for planting.
    samples = os.path.join(os.path.dirname(os.path.abspath(a.out)), "samples")
    os.makedirs(samples, exist_ok=True)
    pairs = []
    for virus, (file_name, text) in SAMPLES.items():
        with open(os.path.join(samples, file_name), "w", newline="") as f:
            f.write(text)
        pairs.append(f"{virus}={os.path.join(samples, file_name)}")
    run(os.path.join(a.bin, "kvsig"), "build", "--out", staging, *pairs)
    lists = []
    for virus, (file_name, text, kind) in HASH_SAMPLES.items():
        data = text.encode()
        with open(os.path.join(samples, file_name), "wb") as f:
            f.write(data)
        digest = hashlib.new(kind, data).hexdigest()
        lists.append(os.path.join(samples, file_name + (".hdb" if kind == "md5" else ".hsb")))
        with open(lists[-1], "w") as f:
            f.write(f"{digest}:{len(data)}:{virus}\n")
    run(os.path.join(a.bin, "kvsig"), "import", "--out", staging, *lists)
    run(os.path.join(a.bin, "kvsig"), "verify", staging)
    files += [{"source": n, "folder": PRODUCT} for n in ("TarvelDb.dat", "TarvelDbInfo.dat", "TarvelDbHash.dat")]

    # The update key pair is made once and kept outside the package: only the public key
    # and the signed configuration of the installed set go on the handset.
    if not os.path.isfile(os.path.join(a.keys, "update.pub")):
        os.makedirs(os.path.dirname(os.path.abspath(a.keys)), exist_ok=True)
        run(os.path.join(a.bin, "kvpack"), "keygen", a.keys)
    with open(os.path.join(a.keys, "update.pub")) as f:
        update_key = f.read().strip()
    conf = os.path.join(staging, "conf")
    run(os.path.join(a.bin, "kvpack"), "build", "--key", os.path.join(a.keys, "update.key"),
        "--version", VERSION, "--base", a.base, "--out", conf)
    shutil.move(os.path.join(conf, "kvcon.inf"), os.path.join(staging, "kvcon.inf"))
    shutil.rmtree(conf)
    files.append({"source": "kvcon.inf", "folder": PRODUCT})

    registry = [
        {"key": "HKEY_LOCAL_MACHINE\\Services\\KivSVC", "value": "Dll", "sz": PRODUCT + "\\KivSVC.dll"},
        {"key": "HKEY_LOCAL_MACHINE\\Services\\KivSVC", "value": "Prefix", "sz": "KVS"},
        {"key": "HKEY_LOCAL_MACHINE\\Services\\KivSVC", "value": "Index", "dword": 0},
        {"key": "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvel", "value": "UpdateKey", "sz": update_key},
    ]
    # What the about box shows: the version this package installs and the date its signatures
    # were made, as an update records them ("%d.%d", "%d-%d-%d"). Written by every
    # installation, so a reinstall never shows the version an earlier update left.
    made = time.localtime()
    registry += [
        {"key": "HKEY_CURRENT_USER\\SOFTWARE\\Tarvel", "value": "Version", "sz": VERSION},
        {"key": "HKEY_CURRENT_USER\\SOFTWARE\\Tarvel", "value": "UpdateTime",
         "sz": f"{made.tm_year}-{made.tm_mon}-{made.tm_mday}"},
    ]
    # The default settings are the user's once installed: kept by a new installation and
    # by the removal.
    for option in ("RealTimeMon", "RealTimeScanOption", "CardScanOption"):
        registry.append({"key": "HKEY_CURRENT_USER\\SOFTWARE\\Tarvel", "value": option, "dword": 1, "keep": True})
    # The scanner's settings with the scanner's own defaults (all files, clean, a log of 50
    # entries), so the monitor acts on what it finds before the scanner has ever run.
    for option, value in SCANNER_DEFAULTS.items():
        registry.append({"key": "HKEY_CURRENT_USER\\SOFTWARE\\Tarvel\\KivCE", "value": option, "dword": value,
                         "keep": True})
    if "SmsTrap.dll" not in missing:
        registry += [
            {"key": f"HKEY_CLASSES_ROOT\\CLSID\\{RULE_CLIENT}\\InprocServer32", "value": "", "sz": "SmsTrap.dll"},
            {"key": "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Inbox\\Svc\\SMS\\Rules", "value": RULE_CLIENT, "dword": 1},
        ]
    if "KivSVC.dll" in missing:
        registry = [r for r in registry if "Services\\KivSVC" not in r["key"]]
    shortcuts = [{"name": name, "folder": "\\Windows\\Start Menu\\Programs", "target": PRODUCT + "\\" + program}
                 for name, program in SHORTCUTS if program not in missing]

    manifest = {"name": "Tarvel Sentrix", "installDir": "\\Program Files\\Tarvel", "files": files,
                "registry": registry, "shortcuts": shortcuts}
    if "kvsUi.dll" not in missing:
        manifest["setup"] = "kvsUi.dll"
    with open(os.path.join(staging, "package.json"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, ensure_ascii=False, indent=1)
        f.write("\n")
    with open(os.path.join(staging, "MISSING.txt"), "w") as f:
        f.write("".join(name + "\n" for name in missing))
    shutil.rmtree(a.out, ignore_errors=True)
    os.rename(staging, a.out)
    # The same test databases beside kvscan, which uses the ones in its own folder when it
    # is given no --db.
    for name in ("TarvelDb.dat", "TarvelDbInfo.dat", "TarvelDbHash.dat"):
        shutil.copy2(os.path.join(a.out, name), os.path.join(a.bin, name + ".new"))
        os.replace(os.path.join(a.bin, name + ".new"), os.path.join(a.bin, name))
    for name in missing:
        print(f"package: {name} is not built yet and left out", file=sys.stderr)


if __name__ == "__main__":
    main()
