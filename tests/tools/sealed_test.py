"""scripts/sealed on small commands: a packet to an outside address fails the run and is named,
also when a process the command left behind sends it after the command returned; loopback alone
passes with the command's own status; a process left running that never ends is ended, so the
run still ends.

    sealed_test.py [SEALED]   (scripts/sealed of this tree when not given)
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from checks import check, summary  # noqa: E402
from webdriver import scaled  # noqa: E402

SEALED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "sealed")
LEAK = 97
PYTHON = "/usr/bin/python3"  # the one the tracer uses: Debian's, with nothing of the caller's


def send(address, delay=0.0):
    """A Python line that sends one UDP datagram to `address` after `delay` seconds."""
    family = "socket.AF_INET6" if ":" in address else "socket.AF_INET"
    return (f"import socket, time; time.sleep({delay}); "
            f"socket.socket({family}, socket.SOCK_DGRAM).sendto(b'x', ('{address}', 9))")


def sealed(sealed_program, *command, timeout=60):
    started = time.monotonic()
    run = subprocess.run([sealed_program, *command], capture_output=True, text=True, timeout=scaled(timeout))
    return run.returncode, run.stderr, time.monotonic() - started


def main():
    sealed_program = sys.argv[1] if len(sys.argv) > 1 else SEALED
    if subprocess.run([sealed_program, "--probe"], capture_output=True).returncode != 0:
        print("sealed tests need the right to make network namespaces, which this run does not have")
        required = os.environ.get("CI") == "true" or os.environ.get("TALVOY_REQUIRE_TEST_TOOLS") == "1"
        return 1 if required else 77

    status, err, _ = sealed(sealed_program, PYTHON, "-c", send("192.0.2.10") + "; raise SystemExit(3)")
    check("a packet to an outside address fails the run and is named",
          status == LEAK and "udp 192.0.2.10:9" in err, (status, err))
    status, err, _ = sealed(sealed_program, PYTHON, "-c", send("2001:db8::10"))
    check("an IPv6 packet to an outside address too", status == LEAK and "udp [2001:db8::10]:9" in err, (status, err))

    # The command returns at once; what it started in the background sends a second later.
    background = f"{PYTHON} -c \"{send('192.0.2.11', delay=1)}\" >/dev/null 2>&1 & exit 0"
    status, err, _ = sealed(sealed_program, "sh", "-c", background)
    check("a packet sent after the command returned, by a process it left behind, fails the run",
          status == LEAK and "udp 192.0.2.11:9" in err, (status, err))

    status, err, _ = sealed(sealed_program, PYTHON, "-c", send("127.0.0.1") + "; raise SystemExit(3)")
    check("a packet to loopback alone passes with the command's status",
          status == 3 and "no packet left loopback" in err, (status, err))

    # A process left behind that ignores TERM: ended after the grace and the TERM's wait, and named.
    # (It ends by itself after two minutes, so a run of a sealing that misses it leaves nothing.)
    stubborn = ("sh -c 'trap \"\" TERM; i=0; while [ $i -lt 120 ]; do sleep 1; i=$((i + 1)); done' "
                ">/dev/null 2>&1 & exit 0")
    status, err, took = sealed(sealed_program, "sh", "-c", stubborn)
    check("a process left running that never ends is ended and named, and the run ends",
          status == 0 and "ended what the command left running" in err and "sh (" in err and took < scaled(40),
          (status, err, took))
    return summary()


if __name__ == "__main__":
    sys.exit(main())
