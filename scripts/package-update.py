#!/usr/bin/env python3
"""Makes an update package of the program and lists it in a release feed.

The package is a gzip-compressed tar of one version's installed tree (bin/orbisk,
lib/libobkcore.so); the feed is <feed>/<channel>/releases.json with the package beside it,
the layout the program reads from its update address (OBK_UPDATE_FEED_URL). An entry of the
same package id and version is replaced. The channel's signed update policy
(<feed>/<channel>/policy.<channel>.json) must list the package's file name and SHA-256, which
this prints. With --sign-key (an Ed25519 key in PEM, used by openssl and never copied) and
--key-id it also writes that policy for this version; the program trusts it when built with
the key's public half and identifier (OBK_UPDATE_PUBLIC_KEY, OBK_UPDATE_KEY_ID).

  scripts/package-update.py --feed <folder> [--channel linux-stable] [--notes notes.md]
                            [--build <build folder> | --tree <installed tree> --version <version>]
                            [--sign-key key.pem --key-id <8 hex digits> [--critical] [--min-version <version>]]
"""

import argparse
import base64
import datetime
import hashlib
import html
import json
import os
import re
import subprocess
import sys
import tarfile
import tempfile

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VERSION = re.compile(r"^[0-9]+\.[0-9]+\.[0-9]+([-+][0-9A-Za-z.+-]*)?$")


def fail(text):
    print(f"package-update: {text}", file=sys.stderr)
    sys.exit(1)


def built_version(build):
    program = os.path.join(build, "orbisk")
    if not os.access(program, os.X_OK):
        fail(f"no built program at {program} (build it first)")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([program, "--version"], env=env, capture_output=True, text=True, check=True).stdout
    words = out.split()
    return words[-1].removeprefix("v") if words else ""


def notes_html(markdown):
    """Paragraphs and "- " lists of the notes as HTML, everything else as escaped text."""
    parts = []
    for block in re.split(r"\n\s*\n", markdown.strip()):
        lines = [line.strip() for line in block.splitlines() if line.strip()]
        if not lines:
            continue
        if all(line[:2] in ("- ", "* ") for line in lines):
            items = "".join(f"<li>{html.escape(line[2:].strip())}</li>" for line in lines)
            parts.append(f"<ul>{items}</ul>")
        else:
            parts.append(f"<p>{html.escape(' '.join(lines))}</p>")
    return "".join(parts)


def make_package(tree, path):
    # Entries as "./bin/orbisk": the tree itself is the archive's root.
    with tarfile.open(path, "w:gz") as archive:
        for name in sorted(os.listdir(tree)):
            archive.add(os.path.join(tree, name), arcname="./" + name)


def digests(path):
    sha1, sha256 = hashlib.sha1(), hashlib.sha256()
    with open(path, "rb") as package:
        for chunk in iter(lambda: package.read(1 << 20), b""):
            sha1.update(chunk)
            sha256.update(chunk)
    return sha1.hexdigest(), sha256.hexdigest()


def write_policy(path, key, key_id, payload):
    """The policy envelope: the payload's bytes and their Ed25519 signature, both in Base64."""
    body = json.dumps(payload, separators=(",", ":")).encode()
    with tempfile.TemporaryDirectory() as work:
        signed, signature = os.path.join(work, "payload"), os.path.join(work, "signature")
        with open(signed, "wb") as out:
            out.write(body)
        subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", key, "-in", signed, "-out", signature],
                       check=True)
        with open(signature, "rb") as sig:
            signature_bytes = sig.read()
    envelope = {"schema": 1, "key_id": key_id, "payload": base64.b64encode(body).decode(),
                "signature": base64.b64encode(signature_bytes).decode()}
    with open(path + ".partial", "w", encoding="utf-8") as out:
        json.dump(envelope, out)
        out.write("\n")
    os.replace(path + ".partial", path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--feed", required=True, help="the feed folder (holds one folder per channel)")
    parser.add_argument("--channel", default="linux-stable", choices=["linux-stable", "linux-dev"])
    parser.add_argument("--build", default=os.path.join(HERE, "build"), help="the build folder to package")
    parser.add_argument("--tree", help="an installed tree to package instead of the build")
    parser.add_argument("--version", help="the version of --tree")
    parser.add_argument("--package-id", default="orbisk")
    parser.add_argument("--notes", help="release notes, Markdown")
    parser.add_argument("--sign-key", help="Ed25519 private key (PEM) that signs the channel's policy")
    parser.add_argument("--key-id", help="identifier of the signing key, 8 lower-case hex digits")
    parser.add_argument("--critical", action="store_true", help="the policy marks the release critical")
    parser.add_argument("--min-version", default="", help="the policy's minimum version")
    args = parser.parse_args()
    if bool(args.tree) != bool(args.version):
        fail("--tree and --version go together")
    if bool(args.sign_key) != bool(args.key_id) or (args.key_id and not re.match(r"^[0-9a-f]{8}$", args.key_id)):
        fail("--sign-key goes with --key-id, 8 lower-case hex digits")
    if args.min_version and not VERSION.match(args.min_version):
        fail(f"{args.min_version!r} is not a version like 1.2.3")
    version = args.version or built_version(args.build)
    if not VERSION.match(version):
        fail(f"{version!r} is not a version like 1.2.3")
    if not re.match(r"^[0-9A-Za-z._-]+$", args.package_id) or args.package_id in (".", ".."):
        fail(f"{args.package_id!r} cannot name a package")
    markdown = ""
    if args.notes:
        with open(args.notes, encoding="utf-8") as notes:
            markdown = notes.read()

    channel_dir = os.path.join(args.feed, args.channel)
    os.makedirs(channel_dir, exist_ok=True)
    file_name = f"{args.package_id}-{version}.tar.gz"
    package = os.path.join(channel_dir, file_name)
    with tempfile.TemporaryDirectory() as staging:
        tree = args.tree
        if not tree:
            tree = os.path.join(staging, "tree")
            subprocess.run(["cmake", "--install", args.build, "--prefix", tree], check=True, stdout=subprocess.DEVNULL)
        if not os.path.isdir(tree):
            fail(f"no installed tree at {tree}")
        partial = package + ".partial"
        make_package(tree, partial)
        os.replace(partial, package)
    sha1, sha256 = digests(package)

    feed_path = os.path.join(channel_dir, "releases.json")
    releases = []
    if os.path.exists(feed_path):
        with open(feed_path, encoding="utf-8") as feed:
            releases = json.load(feed).get("releases", [])
    releases = [r for r in releases if (r.get("packageId"), r.get("version")) != (args.package_id, version)]
    releases.append({
        "packageId": args.package_id,
        "version": version,
        "type": "Full",
        "fileName": file_name,
        "sha1": sha1,
        "sha256": sha256,
        "size": os.path.getsize(package),
        "notesMarkdown": markdown,
        "notesHtml": notes_html(markdown),
    })
    with open(feed_path + ".partial", "w", encoding="utf-8") as feed:
        json.dump({"releases": releases}, feed, indent=4)
        feed.write("\n")
    os.replace(feed_path + ".partial", feed_path)

    print(f"{package}\nsha256 {sha256}")
    artifact = {"name": file_name, "sha256": sha256}
    if not args.sign_key:
        print("the channel's policy lists it as: " + json.dumps(artifact))
        return
    published = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    payload = {"channel": args.channel, "version": version, "min_version": args.min_version, "notes": markdown,
               "published_at": published.strftime("%Y-%m-%dT%H:%M:%SZ"), "critical": args.critical,
               "artifacts": [artifact]}
    policy = os.path.join(channel_dir, f"policy.{args.channel}.json")
    write_policy(policy, args.sign_key, args.key_id, payload)
    print(policy)


if __name__ == "__main__":
    main()
