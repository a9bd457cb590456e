#!/usr/bin/env python3
"""Makes an update for the updater: the zip package of the program files and its latest.json.
The package holds the program `talvoy` and the image module talvoy-images.so, which the program
loads from its own folder and which has to come from the same build, the renderer and the web
process module:

  packaging/make_update.py --version 0.5.0 --url-base https://download.talvoy.app \\
      --signature talvoy-0.5.0-linux-x86_64.zip.minisig --out dist build/release/native/app/talvoy \\
      build/release/native/image_module/talvoy-images.so build/release/renderer/clipwright \\
      build/release/native/gtk/web_extension/talvoy-web-extension.so

Without --signature it writes only the zip and prints the command that signs it:
`minisign -S -s <secret key> -m <zip> -t "version:<v> platform:<p> file:<zip name>"`. The
updater installs a package only when that trusted comment names the offered version and its own
platform. Run the script again with --signature to write latest.json (the zip is made again byte
for byte the same); a signature without the matching trusted comment is refused."""
import argparse
import base64
import datetime
import json
import os
import platform
import stat
import sys
import zipfile

FIXED_TIME = (2020, 1, 1, 0, 0, 0)  # entries carry no build time, so the zip is reproducible
REQUIRED = {"talvoy", "talvoy-images.so"}


def make_zip(path, files):
    with zipfile.ZipFile(path, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for file in files:
            mode = os.stat(file).st_mode
            info = zipfile.ZipInfo(os.path.basename(file), date_time=FIXED_TIME)
            info.create_system = 3  # Unix, so the mode below counts
            info.external_attr = (stat.S_IFREG | (0o755 if mode & stat.S_IXUSR else 0o644)) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(file, "rb") as source:
                archive.writestr(info, source.read())


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--version", required=True)
    parser.add_argument("--url-base", required=True, help="https address of the folder that serves the zip")
    parser.add_argument("--notes", default="")
    parser.add_argument("--signature", help="the minisign signature file of the zip")
    parser.add_argument("--out", default=".")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    if not args.url_base.startswith("https://"):
        sys.exit("make_update: --url-base must be an https address")
    names = [os.path.basename(f) for f in args.files]
    if not REQUIRED <= set(names) or len(set(names)) != len(names):
        sys.exit("make_update: give the talvoy program, its image module talvoy-images.so and each other file once")

    key = "linux-" + {"amd64": "x86_64", "arm64": "aarch64"}.get(platform.machine().lower(), platform.machine())
    os.makedirs(args.out, exist_ok=True)
    zip_name = f"talvoy-{args.version}-{key}.zip"
    zip_path = os.path.join(args.out, zip_name)
    make_zip(zip_path, args.files)
    print(zip_path)
    trusted = f"version:{args.version} platform:{key} file:{zip_name}"
    if not args.signature:
        print(f'sign with: minisign -S -s <secret key> -m {zip_path} -t "{trusted}"')
        return
    with open(args.signature, "rb") as f:
        signature_file = f.read()
    if f"trusted comment: {trusted}\n".encode() not in signature_file:
        sys.exit(f'make_update: the signature\'s trusted comment must be "{trusted}"')
    signature = base64.b64encode(signature_file).decode()
    latest = {
        "version": args.version,
        "notes": args.notes,
        "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
        "platforms": {key: {"signature": signature, "url": args.url_base.rstrip("/") + "/" + zip_name}},
    }
    with open(os.path.join(args.out, "latest.json"), "w") as f:
        json.dump(latest, f, indent=2)
        f.write("\n")
    print(os.path.join(args.out, "latest.json"))


if __name__ == "__main__":
    main()
