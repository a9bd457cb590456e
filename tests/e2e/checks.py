"""The end-to-end scripts' checks: each prints one line, "ok   <name>" or "FAIL <name>: <detail>"
(CTest fails a test whose output holds "FAIL "), and the failures are counted for the exit status."""

failures = []


def check(name, condition, detail=""):
    print(("ok   " if condition else "FAIL ") + name + ("" if condition else f": {detail}"))
    if not condition:
        failures.append(name)


def summary():
    """Prints how many checks failed and answers the exit status: 1 when any did, else 0."""
    print(f"{len(failures)} failed")
    return 1 if failures else 0
