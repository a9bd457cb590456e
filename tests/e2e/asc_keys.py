"""App Store Connect keys for tests: a fresh P-256 key as Apple hands it out."""
import os
import subprocess


def new_p8_key(folder, key_id):
    """Writes AuthKey_<key_id>.p8 (PKCS#8 PEM) into the folder and answers its text."""
    path = os.path.join(folder, f"AuthKey_{key_id}.p8")
    subprocess.run(["openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", path],
                   check=True, capture_output=True)
    with open(path) as f:
        return f.read()
