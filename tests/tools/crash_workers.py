"""Independent kill-and-resume cases run side by side. Each worker is a private session bus with an
unlocked keyring that runs the cases it is handed one after another, each in its own home with its
own fakes; the workers take cases from one queue, so a slow case does not hold up the rest.

The test script's main is `main_on_workers`: started as "SCRIPT CALL FAKES [N ...]" it hands its
cases to the workers; started as a worker (its argv then begins with "worker") it serves them. A case is a JSON object with at least "name" and "home" (a folder
name under the test's root); the script's `run_case(case)` runs it and answers a JSON value.
"""
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from checks import check, failures, summary  # noqa: E402
from tools_test import private_bus_env, unlock_keyring  # noqa: E402

# Marks a worker's answer to a case among the check lines it prints.
ANSWER = "=answer "


def worker_count():
    """Workers from TALVOY_TEST_THREADS (CTest sets it from the cache), 4 when unset."""
    try:
        return max(1, int(os.environ.get("TALVOY_TEST_THREADS", "4")))
    except ValueError:
        return 4


def serve(root, run_case):
    """The worker's loop: one case per line of stdin, its answer on one line of stdout. A case that
    raises fails by its name and the worker goes on. Answers the exit status."""
    unlock_keyring()
    for line in sys.stdin:
        case = json.loads(line)
        os.makedirs(os.path.join(root, case["home"]))
        answer = None
        try:
            answer = run_case(case)
        except Exception:  # noqa: BLE001 - reported as the case's failure
            check(f"{case['name']}: runs to its end", False, traceback.format_exc())
        print(ANSWER + json.dumps(answer), flush=True)
    return 1 if failures else 0


class _Worker:
    def __init__(self, script, args, root, index, lock):
        # The worker's keyring and bus live in its own home, never in the caller's folders.
        env = private_bus_env(os.path.join(root, f"worker-{index}"))
        self.lock = lock
        self.process = subprocess.Popen(
            ["dbus-run-session", "--", sys.executable, "-u", os.path.abspath(script), "worker", root, *args],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)

    def run(self, case):
        """Hands the worker one case, echoes its check lines and answers (whether it answered, answer)."""
        self.process.stdin.write(json.dumps(case) + "\n")
        self.process.stdin.flush()
        for line in self.process.stdout:
            if line.startswith(ANSWER):
                return True, json.loads(line[len(ANSWER):])
            with self.lock:
                sys.stdout.write(line)
                sys.stdout.flush()
        return False, None

    def close(self):
        self.process.stdin.close()
        for line in self.process.stdout:
            with self.lock:
                sys.stdout.write(line)
        return self.process.wait(timeout=60)


class Workers:
    """`count` workers, each started as `script worker <root> *args` inside its own session bus."""

    def __init__(self, script, args, root, count=None):
        self.lock = threading.Lock()
        self.workers = [_Worker(script, args, root, index, self.lock) for index in range(count or worker_count())]

    def run(self, cases):
        """Runs every case on the first free worker; answers their answers in the cases' order."""
        pending = queue.Queue()
        for index, case in enumerate(cases):
            pending.put((index, case))
        answers = [None] * len(cases)

        def drain(worker):
            while True:
                try:
                    index, case = pending.get_nowait()
                except queue.Empty:
                    return
                answered, answers[index] = worker.run(case)
                if not answered:
                    with self.lock:
                        check(f"{case['name']}: its worker answers", False, "the worker ended")
                    return

        threads = [threading.Thread(target=drain, args=(w,)) for w in self.workers]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        while not pending.empty():
            _, case = pending.get_nowait()
            check(f"{case['name']}: a worker runs it", False, "every worker ended")
        return answers

    def close(self):
        statuses = [worker.close() for worker in self.workers]
        check("the runs on the private buses end cleanly", all(s == 0 for s in statuses), statuses)


def main_on_workers(script, prefix, run_case, run_cases):
    """A crash matrix's main. As a worker ("worker ROOT CALL FAKES") it serves the cases it is handed
    with `run_case(call, fakes_program, root, case)`; otherwise it starts the workers in a fresh
    folder named with `prefix` and calls `run_cases(workers, only)`, where `only` holds the request
    numbers given on the command line (empty for all)."""
    if sys.argv[1] == "worker":
        root, call, fakes_program = sys.argv[2:5]
        return serve(root, lambda case: run_case(call, fakes_program, root, case))
    call, fakes_program = sys.argv[1:3]
    only = [int(n) for n in sys.argv[3:]]
    root = tempfile.mkdtemp(prefix=prefix)
    workers = Workers(script, [call, fakes_program], root)
    try:
        run_cases(workers, only)
    finally:
        workers.close()
        shutil.rmtree(root, ignore_errors=True)
    return summary()
